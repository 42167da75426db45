#include "ui/RememberedPath.h"

#include <algorithm>
#include <optional>

#include "core/IniFile.h"
#include "platform/Text.h"

namespace trelvik {

namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";

std::string PercentEncode(std::string_view bytes) {
    std::string out;
    for (char c : bytes) {
        // Without the unsigned cast, a byte from 0x80 up could be negative and give a wrong index
        // into the digits.
        const auto byte = static_cast<unsigned char>(c);
        // The space is escaped too, as %20, and '%' becomes %25, so that each '%' in the output
        // starts an escape.
        if (byte > 0x20 && byte < 0x7F && byte != '%') {
            out += c;
        } else {
            out += '%';
            out += kHexDigits[byte >> 4];
            out += kHexDigits[byte & 0x0F];
        }
    }
    return out;
}

std::optional<int> HexValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    return std::nullopt;
}

std::optional<std::string> PercentDecode(std::string_view text) {
    std::string out;
    for (size_t at = 0; at < text.size(); ++at) {
        if (text[at] != '%') {
            out += text[at];
            continue;
        }
        // For "%4" at position 0, 2 >= 2 refuses it; for "%41", 2 >= 3 is false and both digits
        // can be read.
        if (at + 2 >= text.size()) {
            return std::nullopt;  // a '%' without its two digits
        }
        const std::optional<int> high = HexValue(text[at + 1]);
        const std::optional<int> low = HexValue(text[at + 2]);
        if (!high || !low) {
            return std::nullopt;
        }
        out += static_cast<char>(*high * 16 + *low);
        // Skips the two digits; the loop's own step passes the '%'.
        at += 2;
    }
    return out;
}

}  // namespace

RememberedPathSetting EncodeRememberedPath(const std::wstring& path) {
    std::string ansi = platform::WideToAnsi(path);
    // A control character would end the line or be cut from its end when config.ini is read.
    const bool plainLine =
        std::none_of(path.begin(), path.end(), [](wchar_t c) { return c < L' ' || c == 0x7F; });
    if (plainLine && platform::AnsiToWide(ansi) == path) {
        return {std::move(ansi), ""};
    }
    return {"", PercentEncode(platform::WideToNative(path))};
}

std::wstring DecodeRememberedPath(std::string_view ansi, std::string_view escaped) {
    if (!escaped.empty()) {
        if (std::optional<std::string> bytes = PercentDecode(escaped)) {
            return platform::NativeToWide(*bytes);
        }
    }
    return platform::AnsiToWide(ansi);
}

std::wstring ReadRememberedPath(const CIniFile& file, std::string_view section,
                                std::string_view key, std::string_view escapedKey) {
    return DecodeRememberedPath(file.GetEntry(section, key, ""),
                                file.GetEntry(section, escapedKey, ""));
}

void WriteRememberedPath(CIniFile& file, std::string_view section, std::string_view key,
                         std::string_view escapedKey, const std::wstring& path) {
    const RememberedPathSetting setting = EncodeRememberedPath(path);
    file.SetEntry(section, key, setting.ansi, true);
    if (!setting.escaped.empty() || !file.GetEntry(section, escapedKey, "").empty()) {
        file.SetEntry(section, escapedKey, setting.escaped, true);
    }
}

}  // namespace trelvik
