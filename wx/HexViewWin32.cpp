// MSW: the rich edit lays its text out as it is set, so the view scrolls at once, by the edit
// control's own line messages (the listing never wraps, so a text line is a view line).
#include <windows.h>

#include "wx/BinaryEditCtrl.h"

CBinaryEditCtrl::~CBinaryEditCtrl() = default;

void CBinaryEditCtrl::ShowTopLine() {
    ScrollToTopLineNow();
}

void CBinaryEditCtrl::ScrollToTopLineNow() {
    pendingScroll_ = 0;
    const auto window = static_cast<HWND>(GetHWND());
    const auto first = static_cast<int>(SendMessageW(window, EM_GETFIRSTVISIBLELINE, 0, 0));
    SendMessageW(window, EM_LINESCROLL, 0, static_cast<LPARAM>(topLine_ - first));
}

int CBinaryEditCtrl::FirstVisibleLine() {
    return static_cast<int>(
        SendMessageW(static_cast<HWND>(GetHWND()), EM_GETFIRSTVISIBLELINE, 0, 0));
}
