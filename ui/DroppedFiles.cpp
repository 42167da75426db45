#include "ui/DroppedFiles.h"

#include <cwctype>

#include "ui/OperatorTexts.h"

namespace trelvik {

namespace {

// Compares the last four characters in lower case, so "C:\fw\A.BIN" passes and "a.bin.txt" does
// not.
bool HasBinExtension(const std::wstring& path) {
    if (path.size() < 4) {
        return false;
    }
    std::wstring extension = path.substr(path.size() - 4);
    for (wchar_t& c : extension) {
        c = static_cast<wchar_t>(std::towlower(static_cast<wint_t>(c)));
    }
    return extension == L".bin";
}

// Takes either slash as separator; a path without one is returned whole.
std::wstring FileName(const std::wstring& path) {
    const size_t slash = path.find_last_of(L"/\\");
    return slash == std::wstring::npos ? path : path.substr(slash + 1);
}

}  // namespace

DropChoice ChooseDroppedFile(const std::vector<std::wstring>& paths) {
    if (paths.empty()) {
        return {std::nullopt, std::wstring(kNothingDroppedText)};
    }
    if (paths.size() > 1) {
        return {std::nullopt, TooManyDroppedText(paths.size())};
    }
    if (!HasBinExtension(paths.front())) {
        return {std::nullopt, NotBinFileText(FileName(paths.front()), paths.front())};
    }
    return {paths.front(), {}};
}

}  // namespace trelvik
