// POSIX paths, the executable's location and code-page conversion.
#include <iconv.h>
#include <limits.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <vector>

#include "platform/Platform.h"

namespace platform {

namespace {

std::mutex g_folderMutex;
std::optional<std::wstring> g_folderOverride;

// Runs one iconv conversion over the whole input. Input that the target cannot hold is replaced
// by `replacement` (already in the target encoding), one per input character of `unitSize` bytes.
std::string Convert(const char* to, const char* from, const char* input, size_t inputSize,
                    size_t unitSize, std::string_view replacement) {
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        return {};
    }
    std::string out;
    std::vector<char> chunk(4096);
    char* in = const_cast<char*>(input);
    size_t inLeft = inputSize;
    while (inLeft > 0) {
        char* outPtr = chunk.data();
        size_t outLeft = chunk.size();
        size_t rc = iconv(cd, &in, &inLeft, &outPtr, &outLeft);
        out.append(chunk.data(), chunk.size() - outLeft);
        if (rc == static_cast<size_t>(-1)) {
            if (errno == E2BIG) {
                continue;
            }
            // EILSEQ or EINVAL: one character the target cannot hold, or a broken input unit.
            out.append(replacement);
            size_t skip = inLeft < unitSize ? inLeft : unitSize;
            in += skip;
            inLeft -= skip;
        }
    }
    iconv_close(cd);
    return out;
}

std::wstring BytesToWide(const std::string& bytes) {
    std::wstring out(bytes.size() / sizeof(wchar_t), L'\0');
    std::memcpy(out.data(), bytes.data(), out.size() * sizeof(wchar_t));
    return out;
}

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

std::wstring AnsiToWide(std::string_view text) {
    return BytesToWide(
        Convert("WCHAR_T", "WINDOWS-1252", text.data(), text.size(), 1,
                std::string_view(reinterpret_cast<const char*>(L"?"), sizeof(wchar_t))));
}

std::string WideToAnsi(std::wstring_view text) {
    return Convert("WINDOWS-1252", "WCHAR_T", reinterpret_cast<const char*>(text.data()),
                   text.size() * sizeof(wchar_t), sizeof(wchar_t), "?");
}

std::string WideToNative(std::wstring_view text) {
    return Convert("UTF-8", "WCHAR_T", reinterpret_cast<const char*>(text.data()),
                   text.size() * sizeof(wchar_t), sizeof(wchar_t), "?");
}

std::wstring NativeToWide(std::string_view text) {
    return BytesToWide(
        Convert("WCHAR_T", "UTF-8", text.data(), text.size(), 1,
                std::string_view(reinterpret_cast<const char*>(L"?"), sizeof(wchar_t))));
}

}  // namespace platform
