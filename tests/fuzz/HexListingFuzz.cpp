// The detail dialog's hex listing and scroll arithmetic on arbitrary images: the input's first
// bytes choose a record offset (or none), a scroll parameter and a record length byte, the rest
// is the image, copied into a buffer of exactly its size so that AddressSanitizer sees any byte
// read outside it. Properties: the header names the size; the window starts 16 bytes before a
// record inside the image (at 0 when that would be before the image's start); there are at most
// 64 lines, each with its offset, the image's own bytes in hexadecimal and as characters, and
// nothing past the image's end; no scroll message asks for more steps than the listing has lines.
#include <algorithm>
#include <cstdint>
#include <cwchar>
#include <optional>
#include <string>
#include <vector>

#include "core/Messages.h"
#include "tests/fuzz/FuzzCheck.h"
#include "ui/HexListing.h"
#include "ui/HexScroll.h"

namespace {

using trelvik::fuzz::Check;
using trelvik::fuzz::Reader;

constexpr size_t kHeadBytes = 8;

int HexValue(wchar_t digit) {
    if (digit >= L'0' && digit <= L'9') {
        return digit - L'0';
    }
    if (digit >= L'A' && digit <= L'F') {
        return digit - L'A' + 10;
    }
    return -1;
}

std::vector<std::wstring> Lines(const std::wstring& text) {
    std::vector<std::wstring> lines;
    size_t start = 0;
    for (;;) {
        const size_t end = text.find(L'\n', start);
        lines.push_back(text.substr(start, end == std::wstring::npos ? end : end - start));
        if (end == std::wstring::npos) {
            return lines;
        }
        start = end + 1;
    }
}

// One listing line against the image bytes it claims to show.
void CheckLine(const std::wstring& line, uint32_t offset, const std::vector<uint8_t>& image) {
    wchar_t expected[16];
    std::swprintf(expected, 16, L"%04Xh:  ", offset);
    Check(line.starts_with(expected), "each line starts with its offset");
    Check(offset < image.size(), "a line starts inside the image");
    const size_t count = std::min<size_t>(8, image.size() - offset);
    const size_t hexStart = std::wcslen(expected);
    Check(line.size() == hexStart + 8 * 3 + 2 + count, "a line holds its columns and no more");
    for (size_t i = 0; i < 8; ++i) {
        const std::wstring column = line.substr(hexStart + 3 * i, 3);
        if (i < count) {
            const int high = HexValue(column[0]);
            const int low = HexValue(column[1]);
            Check(high >= 0 && low >= 0 && column[2] == L' ',
                  "a byte is two hex digits and a blank");
            Check(high * 16 + low == image[offset + i], "the hex column shows the image's byte");
        } else {
            Check(column == L"   ", "a byte past the image's end is blank");
        }
    }
    Check(line.compare(hexStart + 24, 2, L"; ") == 0, "the characters follow \"; \"");
    for (size_t i = 0; i < count; ++i) {
        const uint8_t byte = image[offset + i];
        const wchar_t shown = line[hexStart + 26 + i];
        Check(byte >= 0x21 && byte <= 0x7E ? shown == byte : shown == L'.',
              "a character shows its byte, or a dot");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < kHeadBytes) {
        return 0;
    }
    Reader input(data, size);
    const uint8_t flags = input.Byte();
    const uint32_t low = input.Number(2);
    std::optional<uint32_t> record;
    if ((flags & 1) != 0) {
        record = low | static_cast<uint32_t>(flags & 0x0E) << 15;
    }
    const uint32_t n = input.Number(4);
    const uint8_t length = input.Byte();
    const std::vector<uint8_t> image = input.Rest();
    const auto imageSize = static_cast<uint32_t>(image.size());

    const std::wstring text = trelvik::HexListing(image, record);
    const std::vector<std::wstring> lines = Lines(text);
    Check(lines.front() == L"---- :  BINARY DATA (" + std::to_wstring(imageSize) + L" BYTES)",
          "the header names the image's size");

    const trelvik::HexWindow window = trelvik::HexListingWindow(imageSize, record);
    const bool recordInside = record && *record < imageSize;
    const uint32_t first = recordInside && *record >= 16 ? *record - 16 : 0;
    Check(window.firstOffset == first, "the listing starts 16 bytes before the record, or at 0");
    const uint32_t expectedLines =
        imageSize > first ? std::min<uint32_t>((imageSize - first - 1) / 8 + 1, 64) : 0;
    Check(window.lines == expectedLines && lines.size() == expectedLines + 1,
          "at most 64 lines, as many as the bytes from the start need");
    for (uint32_t i = 0; i < window.lines; ++i) {
        CheckLine(lines[i + 1], first + 8 * i, image);
    }

    for (uint32_t message :
         {WM_HEX_SCROLL_TO, WM_HEX_SCROLL_BELOW_BASE, WM_HEX_SCROLL_ABOVE_BASE}) {
        Check(trelvik::HexScrollSteps(message, n, length) <= trelvik::kHexMostScrollSteps,
              "no scroll asks for more steps than the listing has lines");
    }
    Check(trelvik::HexScrollSteps(WM_HEX_SCROLL_BELOW_BASE, n, length) == 0 || n <= length,
          "below the base, beyond the record length scrolls nothing");
    return 0;
}
