// POSIX paths, the executable's location and the user's folders.
#include <limits.h>
#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

#include "platform/Paths.h"
#include "platform/Text.h"

namespace trelvik::platform {

wchar_t PathSeparator() {
    return L'/';
}

// A backslash is an ordinary character in a POSIX name, so nothing may be replaced.
void NormalizeSeparators(std::wstring&) {}

bool IsAbsolutePath(const std::wstring& path) {
    return !path.empty() && path.front() == L'/';
}

std::wstring ExecutablePath() {
    std::vector<char> buffer(PATH_MAX);
    for (;;) {
        ssize_t n = readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (n < 0) {
            return {};
        }
        // readlink cuts a long result silently and adds no terminator, so a full buffer may mean a
        // cut path. With 4,096 bytes, an answer of 4,095 is accepted and 4,096 tries again with
        // 8,192.
        if (static_cast<size_t>(n) < buffer.size()) {
            return NativeToWide(std::string_view(buffer.data(), static_cast<size_t>(n)));
        }
        buffer.resize(buffer.size() * 2);
    }
}

std::wstring CurrentFolder() {
    std::vector<char> buffer(PATH_MAX);
    while (getcwd(buffer.data(), buffer.size()) == nullptr) {
        // ERANGE means the buffer is too small; other errors, such as a deleted folder, end with
        // an empty path.
        if (errno != ERANGE) {
            return {};
        }
        buffer.resize(buffer.size() * 2);
    }
    return NativeToWide(buffer.data());
}

// A variable set to nothing gives an empty string, not nullopt.
std::optional<std::wstring> EnvironmentVariable(const std::wstring& name) {
    const char* value = getenv(WideToNative(name).c_str());
    if (value == nullptr) {
        return std::nullopt;
    }
    return NativeToWide(value);
}

UserFolderConvention UserFolderConventionFor(UserFiles kind) {
    if (kind == UserFiles::Configuration) {
        return {L"XDG_CONFIG_HOME", {L".config"}};
    }
    return {L"XDG_STATE_HOME", {L".local", L"state"}};
}

std::wstring HomeFolder() {
    // A relative $HOME is passed over like a missing one, and the account entry of the effective
    // user is tried.
    if (const char* home = getenv("HOME"); home != nullptr && home[0] == '/') {
        return NativeToWide(home);
    }
    // A service or a user switched without a login shell may have no $HOME.
    std::vector<char> buffer(16384);
    // The strings of the entry lie in the buffer, which must live until pw_dir is converted.
    passwd entry{};
    passwd* found = nullptr;
    if (getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &found) != 0 ||
        found == nullptr || found->pw_dir == nullptr || found->pw_dir[0] != '/') {
        return {};
    }
    return NativeToWide(found->pw_dir);
}

}  // namespace trelvik::platform
