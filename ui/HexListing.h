// The hex listing of the detail dialog's hex view: a header, then up to 64 lines of eight bytes,
// each with its offset, the bytes in hexadecimal and the bytes as characters. For an image with
// a located configuration record the listing starts 16 bytes before the record, since the record
// lies near the end of a large flash image. Pure: bytes in, text out.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace trelvik {

inline constexpr uint32_t kHexBytesPerLine = 8;
inline constexpr uint32_t kHexMaxLines = 64;
// How far before the record the listing starts.
inline constexpr uint32_t kHexLeadBeforeRecord = 16;

// Which bytes the listing shows: `lines` lines from image offset `firstOffset` on.
struct HexWindow {
    uint32_t firstOffset = 0;
    uint32_t lines = 0;
    bool operator==(const HexWindow&) const = default;
};

// The window for an image of `size` bytes whose record (if any) starts at `record`. Nothing is
// ever outside the image: a record within the first 16 bytes starts the listing at offset 0,
// a record offset that is not inside the image counts as no record, and the last line may hold
// fewer than eight bytes.
HexWindow HexListingWindow(uint32_t size, std::optional<uint32_t> record);

// Appends one listing line: "\n%0*Xh:  " with the offset in at least `offsetDigits` digits, a
// "%02X " for each of the (at most eight) bytes and three blanks for each missing one, "; " and
// the bytes as characters (0x21 to 0x7E as themselves, every other byte as ".").
void AppendHexLine(std::wstring& text, uint32_t offset, std::span<const uint8_t> bytes,
                   int offsetDigits = 4);

// The whole text: "---- :  BINARY DATA (%d BYTES)", then for each line "\n%04Xh:  ", eight
// "%02X " (three blanks for each byte past the image's end), "; " and the bytes as characters
// (0x21 to 0x7E as themselves, every other byte as ".", none past the image's end).
std::wstring HexListing(std::span<const uint8_t> image, std::optional<uint32_t> record);

}  // namespace trelvik
