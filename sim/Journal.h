// One journal line per library call: "<entry> key=value ... -> <result>". Buffers appear only
// as "<length>:<digest>" so lines stay short and still show whether two buffers match.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace trelvik::sim {

// FNV-1a over the bytes, as eight hex digits behind the length: "4096:1a2b3c4d".
std::string Digest(std::span<const uint8_t> bytes);

// Percent-escapes the characters that would break a journal line: blank, '=', '%', control.
std::string EscapeValue(std::string_view text);

class JournalLine {
  public:
    explicit JournalLine(std::string_view entry) : text_(entry) {}

    void Add(std::string_view key, std::string_view value);
    void AddHex(std::string_view key, uint64_t value);
    void AddDecimal(std::string_view key, uint64_t value);
    void AddDigest(std::string_view key, std::span<const uint8_t> bytes);

    std::string Finish(std::string_view result) const {
        return text_ + " -> " + std::string(result);
    }

  private:
    std::string text_;
};

std::string HexText(uint64_t value);

}  // namespace trelvik::sim
