// POSIX paths, the executable's location and code-page conversion.
#include <limits.h>
#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <vector>

#include "platform/Platform.h"

namespace trelvik::platform {

namespace {

std::mutex g_folderMutex;
std::optional<std::wstring> g_folderOverride;

// Windows-1252 bytes 0x80 to 0x9F; every other byte is the Latin-1 character of the same value.
// The five bytes the code page leaves undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) stand for the C1
// controls of the same value, as the Windows conversion has it, so that every byte of a record
// survives a decode and an encode. A table rather than a converter: nothing to open, nothing
// that can fail at run time.
// clang-format off
constexpr std::array<char32_t, 32> kAnsiHighRow{
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 0x80
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,  // 0x88
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 0x90
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,  // 0x98
};
// clang-format on
constexpr uint8_t kAnsiHighRowStart = 0x80;
constexpr char kUnrepresentable = '?';

}  // namespace

wchar_t PathSeparator() {
    return L'/';
}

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
        if (static_cast<size_t>(n) < buffer.size()) {
            return NativeToWide(std::string_view(buffer.data(), static_cast<size_t>(n)));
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
    size_t slash = path.rfind(L'/');
    return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash + 1);
}

void SetExecutableFolderForTesting(std::optional<std::wstring> folder) {
    std::lock_guard lock(g_folderMutex);
    g_folderOverride = std::move(folder);
}

std::wstring CurrentFolder() {
    std::vector<char> buffer(PATH_MAX);
    while (getcwd(buffer.data(), buffer.size()) == nullptr) {
        if (errno != ERANGE) {
            return {};
        }
        buffer.resize(buffer.size() * 2);
    }
    return NativeToWide(buffer.data());
}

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
    if (const char* home = getenv("HOME"); home != nullptr && home[0] == '/') {
        return NativeToWide(home);
    }
    // A service or a user switched without a login shell may have no $HOME.
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    if (getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &found) != 0 ||
        found == nullptr || found->pw_dir == nullptr || found->pw_dir[0] != '/') {
        return {};
    }
    return NativeToWide(found->pw_dir);
}

std::wstring AnsiToWide(std::string_view text) {
    std::wstring out;
    out.reserve(text.size());
    for (char c : text) {
        const auto byte = static_cast<uint8_t>(c);
        const bool inRow =
            byte >= kAnsiHighRowStart && byte < kAnsiHighRowStart + kAnsiHighRow.size();
        out += static_cast<wchar_t>(inRow ? kAnsiHighRow[byte - kAnsiHighRowStart] : byte);
    }
    return out;
}

std::string WideToAnsi(std::wstring_view text) {
    std::string out;
    out.reserve(text.size());
    for (wchar_t wide : text) {
        const auto c = static_cast<char32_t>(wide);
        if (c < kAnsiHighRowStart || (c >= 0xA0 && c <= 0xFF)) {
            out += static_cast<char>(c);
            continue;
        }
        const auto* found = std::find(kAnsiHighRow.begin(), kAnsiHighRow.end(), c);
        out += found != kAnsiHighRow.end()
                   ? static_cast<char>(kAnsiHighRowStart + (found - kAnsiHighRow.begin()))
                   : kUnrepresentable;
    }
    return out;
}

}  // namespace trelvik::platform
