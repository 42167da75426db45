// POSIX paths, the executable's location and code-page conversion.
#include <iconv.h>
#include <limits.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <vector>

#include "platform/Platform.h"
#include "platform/posix/NativeText.h"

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

// A byte that is not part of valid UTF-8 is carried as U+DC80 to U+DCFF (U+DC00 + the byte) and
// given back on the way out, so a file name keeps every byte it had on disk.
constexpr char32_t kEscapeBase = 0xDC00;
static_assert(sizeof(wchar_t) == 4, "one wide character holds any code point on this host");
constexpr char32_t kFirstEscape = 0xDC80;
constexpr char32_t kLastEscape = 0xDCFF;

bool IsSurrogate(char32_t c) {
    return c >= 0xD800 && c <= 0xDFFF;
}

bool IsContinuation(uint8_t byte) {
    return (byte & 0xC0) == 0x80;
}

// The length of the well-formed UTF-8 sequence at `at` and its character; 0 when there is none
// (a stray or missing continuation, an overlong form, a surrogate, beyond U+10FFFF).
size_t DecodeUtf8(std::string_view text, size_t at, char32_t& character) {
    const auto lead = static_cast<uint8_t>(text[at]);
    size_t length = 0;
    char32_t value = 0;
    char32_t smallest = 0;
    if (lead < 0x80) {
        character = lead;
        return 1;
    }
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        value = lead & 0x1F;
        smallest = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        value = lead & 0x0F;
        smallest = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        value = lead & 0x07;
        smallest = 0x10000;
    } else {
        return 0;
    }
    if (text.size() - at < length) {
        return 0;
    }
    for (size_t i = 1; i < length; ++i) {
        const auto byte = static_cast<uint8_t>(text[at + i]);
        if (!IsContinuation(byte)) {
            return 0;
        }
        value = (value << 6) | (byte & 0x3F);
    }
    if (value < smallest || value > 0x10FFFF || IsSurrogate(value)) {
        return 0;
    }
    character = value;
    return length;
}

void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// The native bytes of the text; nullopt at the first character they cannot carry, unless a
// replacement is given for such characters.
std::optional<std::string> ToNative(std::wstring_view text, std::optional<char> replacement) {
    std::string out;
    out.reserve(text.size());
    for (wchar_t wide : text) {
        const auto c = static_cast<char32_t>(wide);
        if (c >= kFirstEscape && c <= kLastEscape) {
            out += static_cast<char>(c - kEscapeBase);
        } else if (!IsSurrogate(c) && c <= 0x10FFFF) {
            AppendUtf8(out, c);
        } else if (replacement) {
            out += *replacement;
        } else {
            return std::nullopt;
        }
    }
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
    return *ToNative(text, '?');
}

std::optional<std::string> NativeFileName(std::wstring_view name) {
    return ToNative(name, std::nullopt);
}

std::wstring NativeToWide(std::string_view text) {
    std::wstring out;
    out.reserve(text.size());
    for (size_t at = 0; at < text.size();) {
        char32_t character = 0;
        if (size_t length = DecodeUtf8(text, at, character); length != 0) {
            out += static_cast<wchar_t>(character);
            at += length;
        } else {
            // Only this byte is escaped: the next one may start a well-formed sequence.
            out += static_cast<wchar_t>(kEscapeBase + static_cast<uint8_t>(text[at]));
            ++at;
        }
    }
    return out;
}

}  // namespace platform
