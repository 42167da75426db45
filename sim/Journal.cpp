/*
 * Builds the text of journal lines: numbers and buffers are first turned into short text, then
 * appended through Add in call order. Add writes its value as given, so free text has to pass
 * through EscapeValue beforehand.
 */
#include "sim/Journal.h"

#include <cstdio>

namespace trelvik::sim {

std::string HexText(uint64_t value) {
    char text[24];
    std::snprintf(text, sizeof text, "0x%llX", static_cast<unsigned long long>(value));
    return text;
}

std::string Digest(std::span<const uint8_t> bytes) {
    // An empty buffer leaves this start value, giving "0:811c9dc5".
    uint32_t hash = 2166136261u;
    for (uint8_t byte : bytes) {
        hash = (hash ^ byte) * 16777619u;
    }
    char text[16];
    std::snprintf(text, sizeof text, "%08x", hash);
    return std::to_string(bytes.size()) + ":" + text;
}

std::string EscapeValue(std::string_view text) {
    std::string escaped;
    for (char c : text) {
        // Unsigned, so bytes from 0x80 up, such as UTF-8 text, are not taken for control
        // characters. "a b=c" becomes "a%20b%3Dc".
        const auto byte = static_cast<unsigned char>(c);
        if (byte <= 0x20 || byte == 0x7F || c == '=' || c == '%') {
            char code[4];
            std::snprintf(code, sizeof code, "%%%02X", byte);
            escaped += code;
        } else {
            escaped += c;
        }
    }
    return escaped;
}

void JournalLine::Add(std::string_view key, std::string_view value) {
    text_ += ' ';
    text_ += key;
    text_ += '=';
    text_ += value;
}

void JournalLine::AddHex(std::string_view key, uint64_t value) {
    Add(key, HexText(value));
}

void JournalLine::AddDecimal(std::string_view key, uint64_t value) {
    Add(key, std::to_string(value));
}

void JournalLine::AddDigest(std::string_view key, std::span<const uint8_t> bytes) {
    Add(key, Digest(bytes));
}

}  // namespace trelvik::sim
