// Paths, the executable's location, the user's folders and the environment.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace trelvik::platform {

// The host's path separator ('/' on POSIX, '\\' on Windows).
wchar_t PathSeparator();

// True when the path is absolute on this host ('/' first on POSIX, a drive colon on Windows).
bool IsAbsolutePath(const std::wstring& path);

// Turns the other separator into the host's (Windows: '/' becomes '\\'; POSIX: no change).
void NormalizeSeparators(std::wstring& path);

// Full path of the running executable.
std::wstring ExecutablePath();

// Folder of the running executable, with its trailing separator. Tests may replace it
// (SetExecutableFolderForTesting).
std::wstring ExecutableFolder();

// The process's current folder, without a trailing separator.
std::wstring CurrentFolder();

// The value of an environment variable; nullopt when it is not set (an empty value is empty).
std::optional<std::wstring> EnvironmentVariable(const std::wstring& name);

// The calling user's home folder, without a trailing separator; empty when it cannot be told.
// POSIX: $HOME when set and absolute, else the user database's entry. Windows: the profile
// folder (%USERPROFILE%).
std::wstring HomeFolder();

// Where this host keeps a user's own files of one kind: the environment variable that names the
// base folder, and the folders below the home folder that stand for it when the variable is
// unset, empty or not absolute. POSIX: XDG_CONFIG_HOME (.config) and XDG_STATE_HOME
// (.local/state). Windows: APPDATA (AppData\Roaming) and LOCALAPPDATA (AppData\Local).
enum class UserFiles { Configuration, State };
struct UserFolderConvention {
    const wchar_t* variable;
    std::vector<const wchar_t*> belowHome;
};
UserFolderConvention UserFolderConventionFor(UserFiles kind);

}  // namespace trelvik::platform
