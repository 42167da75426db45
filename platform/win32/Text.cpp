// Windows code-page conversion: the ANSI side in the system's code page (CP_ACP).
#include <windows.h>

#include "platform/Text.h"

namespace trelvik::platform {

namespace {

std::wstring MultiByteToWide(UINT codePage, std::string_view text) {
    if (text.empty()) {
        return {};
    }
    const int inputSize = static_cast<int>(text.size());
    const int size = MultiByteToWideChar(codePage, 0, text.data(), inputSize, nullptr, 0);
    std::wstring out(static_cast<size_t>(size), L'\0');
    if (size > 0) {
        MultiByteToWideChar(codePage, 0, text.data(), inputSize, out.data(), size);
    }
    return out;
}

std::string WideToMultiByte(UINT codePage, DWORD flags, std::wstring_view text) {
    if (text.empty()) {
        return {};
    }
    const int inputSize = static_cast<int>(text.size());
    const int size =
        WideCharToMultiByte(codePage, flags, text.data(), inputSize, nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<size_t>(size), '\0');
    if (size > 0) {
        WideCharToMultiByte(codePage, flags, text.data(), inputSize, out.data(), size, nullptr,
                            nullptr);
    }
    return out;
}

}  // namespace

std::wstring AnsiToWide(std::string_view text) {
    return MultiByteToWide(CP_ACP, text);
}

std::string WideToAnsi(std::wstring_view text) {
    // No best-fit mapping: a character the code page cannot hold becomes the default '?', never a
    // look-alike that would name another file. A UTF-8 system code page accepts no flags.
    const DWORD flags = GetACP() == CP_UTF8 ? 0 : WC_NO_BEST_FIT_CHARS;
    return WideToMultiByte(CP_ACP, flags, text);
}

}  // namespace trelvik::platform
