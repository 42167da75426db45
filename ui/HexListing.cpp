/*
 * Renders part of an image as text for a hex view. HexListingWindow first settles the start offset
 * and the line count, then HexListing writes the header and has AppendHexLine add one line at a
 * time. The window arithmetic keeps each slice inside the image, so the loop needs no further
 * bounds check.
 */
#include "ui/HexListing.h"

#include <algorithm>
#include <string>

namespace trelvik {

namespace {

constexpr wchar_t kHexDigits[] = L"0123456789ABCDEF";

void AppendHexByte(std::wstring& text, uint8_t byte) {
    text.push_back(kHexDigits[byte >> 4]);
    text.push_back(kHexDigits[byte & 0x0F]);
}

// "%0*X": upper-case hex, at least `minimum` digits.
void AppendOffset(std::wstring& text, uint32_t offset, int minimum) {
    // Eight digits hold any 32-bit offset. They are collected lowest first and written out
    // backwards.
    wchar_t digits[8];
    int count = 0;
    // The body runs at least once, so offset 0 still gives a digit.
    do {
        digits[count++] = kHexDigits[offset & 0x0F];
        offset >>= 4;
    } while (offset != 0);
    for (int i = count; i < minimum; ++i) {
        text.push_back(L'0');
    }
    while (count > 0) {
        text.push_back(digits[--count]);
    }
}

bool IsShownAsItself(uint8_t byte) {
    return byte >= 0x21 && byte <= 0x7E;
}

// Characters of one line: the newline, "XXXXh:  ", 8 x "XX ", "; ", 8 characters.
constexpr size_t kLineLength = 1 + 8 + 8 * 3 + 2 + 8;

}  // namespace

HexWindow HexListingWindow(uint32_t size, std::optional<uint32_t> record) {
    HexWindow window;
    // The second test keeps the subtraction from wrapping below 0; a record at offset 10 leaves
    // the start at 0.
    if (record && *record < size && *record >= kHexLeadBeforeRecord) {
        window.firstOffset = *record - kHexLeadBeforeRecord;
    }
    if (size > window.firstOffset) {
        // Rounds up to whole lines. With size 1000 and the record at 900 the start is 884, and 115
        // / 8 + 1 gives 15 lines, the last with four bytes. The test above keeps the - 1 from
        // wrapping for an empty image.
        const uint32_t lines = (size - window.firstOffset - 1) / kHexBytesPerLine + 1;
        window.lines = std::min(lines, kHexMaxLines);
    }
    return window;
}

std::wstring HexListing(std::span<const uint8_t> image, std::optional<uint32_t> record) {
    const auto size = static_cast<uint32_t>(image.size());
    const HexWindow window = HexListingWindow(size, record);
    std::wstring text =
        L"---- :  BINARY DATA (" + std::to_wstring(static_cast<int32_t>(size)) + L" BYTES)";
    text.reserve(text.size() + window.lines * kLineLength);
    for (uint32_t line = 0; line < window.lines; ++line) {
        const uint32_t offset = window.firstOffset + line * kHexBytesPerLine;
        const uint32_t count = std::min(kHexBytesPerLine, size - offset);
        AppendHexLine(text, offset, image.subspan(offset, count));
    }
    return text;
}

void AppendHexLine(std::wstring& text, uint32_t offset, std::span<const uint8_t> bytes,
                   int offsetDigits) {
    bytes = bytes.first(std::min<size_t>(bytes.size(), kHexBytesPerLine));
    text.push_back(L'\n');
    AppendOffset(text, offset, offsetDigits);
    text.append(L"h:  ");
    for (uint8_t byte : bytes) {
        AppendHexByte(text, byte);
        text.push_back(L' ');
    }
    // Fills the columns of missing bytes so that the character part lines up: three bytes leave 5
    // * 3 = 15 blanks.
    text.append((kHexBytesPerLine - bytes.size()) * 3, L' ');
    text.append(L"; ");
    for (uint8_t byte : bytes) {
        text.push_back(IsShownAsItself(byte) ? static_cast<wchar_t>(byte) : L'.');
    }
}

}  // namespace trelvik
