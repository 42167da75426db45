// Wide text and its narrow native form, UTF-8 on every host, without losing a byte. The same code
// serves 32-bit wide characters (POSIX: one per code point) and 16-bit ones (Windows: UTF-16,
// where a character beyond U+FFFF takes a surrogate pair).
#include "platform/Text.h"

#include <cstdint>
#include <type_traits>

namespace trelvik::platform {

namespace {

// A byte that is not part of valid UTF-8 is carried as U+DC80 to U+DCFF (U+DC00 + the byte) and
// given back on the way out, so a file name keeps every byte it had on disk. On Windows these are
// unpaired low surrogates, which a name read from the system may hold as well; they too come back
// as they were.
constexpr char32_t kEscapeBase = 0xDC00;
constexpr char32_t kFirstEscape = 0xDC80;
constexpr char32_t kLastEscape = 0xDCFF;
constexpr char kUnrepresentable = '?';
constexpr bool kUtf16 = sizeof(wchar_t) == 2;
static_assert(sizeof(wchar_t) == 2 || sizeof(wchar_t) == 4);

bool IsSurrogate(char32_t c) {
    return c >= 0xD800 && c <= 0xDFFF;
}

bool IsHighSurrogate(char32_t c) {
    return c >= 0xD800 && c <= 0xDBFF;
}

bool IsLowSurrogate(char32_t c) {
    return c >= 0xDC00 && c <= 0xDFFF;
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

void AppendWide(std::wstring& out, char32_t c) {
    if (kUtf16 && c >= 0x10000) {
        c -= 0x10000;
        out += static_cast<wchar_t>(0xD800 + (c >> 10));
        out += static_cast<wchar_t>(0xDC00 + (c & 0x3FF));
        return;
    }
    out += static_cast<wchar_t>(c);
}

// The native bytes of the text; nullopt at the first character they cannot carry, unless a
// replacement is given for such characters.
std::optional<std::string> ToNative(std::wstring_view text, std::optional<char> replacement) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        auto c = static_cast<char32_t>(static_cast<std::make_unsigned_t<wchar_t>>(text[i]));
        if (kUtf16 && IsHighSurrogate(c) && i + 1 < text.size()) {
            const auto next =
                static_cast<char32_t>(static_cast<std::make_unsigned_t<wchar_t>>(text[i + 1]));
            if (IsLowSurrogate(next)) {
                AppendUtf8(out, 0x10000 + ((c - 0xD800) << 10) + (next - 0xDC00));
                ++i;
                continue;
            }
        }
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

std::string WideToNative(std::wstring_view text) {
    return *ToNative(text, kUnrepresentable);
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
            AppendWide(out, character);
            at += length;
        } else {
            // Only this byte is escaped: the next one may start a well-formed sequence.
            out += static_cast<wchar_t>(kEscapeBase + static_cast<uint8_t>(text[at]));
            ++at;
        }
    }
    return out;
}

}  // namespace trelvik::platform
