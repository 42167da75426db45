// Windows paths, the executable's location and the user's folders: wide calls throughout.
#include <windows.h>

#include <vector>

#include "platform/Paths.h"

namespace trelvik::platform {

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
