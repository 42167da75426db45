// Windows paths, the executable's location and code-page conversion: wide calls throughout, the
// ANSI side in the system's code page (CP_ACP).
#include <windows.h>

#include <mutex>
#include <vector>

#include "platform/Platform.h"

namespace trelvik::platform {

namespace {

std::mutex g_folderMutex;
std::optional<std::wstring> g_folderOverride;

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

wchar_t PathSeparator() {
    return L'\\';
}

void NormalizeSeparators(std::wstring& path) {
    for (wchar_t& c : path) {
        if (c == L'/') {
            c = L'\\';
        }
    }
}

bool IsAbsolutePath(const std::wstring& path) {
    // A drive colon anywhere makes a path absolute; one that begins with '\' is taken relative
    // to a folder, so that the paths stored in config.ini files and production scripts written
    // that way keep naming the same files.
    return path.find(L':') != std::wstring::npos;
}

std::wstring ExecutablePath() {
    std::vector<wchar_t> buffer(MAX_PATH);
    for (;;) {
        const DWORD size =
            GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (size == 0) {
            return {};
        }
        // A name that filled the buffer may have been cut.
        if (size < buffer.size()) {
            return std::wstring(buffer.data(), size);
        }
        buffer.resize(buffer.size() * 2);
    }
}

std::wstring ExecutableFolder() {
    {
        std::lock_guard lock(g_folderMutex);
        if (g_folderOverride) {
            return *g_folderOverride;
        }
    }
    std::wstring path = ExecutablePath();
    const size_t backslash = path.rfind(L'\\');
    return backslash == std::wstring::npos ? std::wstring() : path.substr(0, backslash + 1);
}

void SetExecutableFolderForTesting(std::optional<std::wstring> folder) {
    std::lock_guard lock(g_folderMutex);
    g_folderOverride = std::move(folder);
}

std::wstring CurrentFolder() {
    const DWORD size = GetCurrentDirectoryW(0, nullptr);
    if (size == 0) {
        return {};
    }
    std::wstring folder(size, L'\0');
    const DWORD written = GetCurrentDirectoryW(size, folder.data());
    folder.resize(written < size ? written : 0);
    // The root of a drive comes with its separator ("C:\"); callers add their own.
    if (!folder.empty() && folder.back() == L'\\') {
        folder.pop_back();
    }
    return folder;
}

std::wstring AnsiToWide(std::string_view text) {
    return MultiByteToWide(CP_ACP, text);
}

std::string WideToAnsi(std::wstring_view text) {
    // No best-fit mapping: a character the code page cannot hold becomes the default '?', never a
    // look-alike that would name another file. A UTF-8 system code page accepts no flags.
    const DWORD flags = GetACP() == CP_UTF8 ? 0 : WC_NO_BEST_FIT_CHARS;
    return WideToMultiByte(CP_ACP, flags, text);
}

std::optional<std::wstring> EnvironmentVariable(const std::wstring& name) {
    SetLastError(ERROR_SUCCESS);
    DWORD size = GetEnvironmentVariableW(name.c_str(), nullptr, 0);
    if (size == 0) {
        // An empty value answers 0 too, without an error.
        if (GetLastError() == ERROR_ENVVAR_NOT_FOUND) {
            return std::nullopt;
        }
        return std::wstring();
    }
    std::wstring value(size, L'\0');
    DWORD length = GetEnvironmentVariableW(name.c_str(), value.data(), size);
    value.resize(length < size ? length : 0);
    return value;
}

UserFolderConvention UserFolderConventionFor(UserFiles kind) {
    // The roaming folder follows the user from machine to machine, as settings should; the log
    // belongs to this machine.
    if (kind == UserFiles::Configuration) {
        return {L"APPDATA", {L"AppData", L"Roaming"}};
    }
    return {L"LOCALAPPDATA", {L"AppData", L"Local"}};
}

std::wstring HomeFolder() {
    std::optional<std::wstring> profile = EnvironmentVariable(L"USERPROFILE");
    if (!profile || profile->empty() || !IsAbsolutePath(*profile)) {
        return {};
    }
    while (profile->size() > 1 && profile->back() == L'\\') {
        profile->pop_back();
    }
    return *profile;
}

}  // namespace trelvik::platform
