// The card-reader library's file name, the same on every host but for the ending of its shared
// libraries.
#include "platform/Library.h"

namespace trelvik::platform {

const wchar_t* CardReaderLibraryName() {
    return L"VsCRLib" TRELVIK_SHARED_LIBRARY_SUFFIX;
}

}  // namespace trelvik::platform
