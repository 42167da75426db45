/*
 * Puts the fixed product prefix before the text that `VersionText` returns.
 */
#include "ui/AboutText.h"

#include "ui/WindowLayout.h"

namespace trelvik {

std::wstring AboutVersionLine() {
    return L"Trelvik Version " + VersionText();
}

}  // namespace trelvik
