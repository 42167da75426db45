// The detail dialog's hex listing and the scroll arithmetic of its three scroll messages, without
// a display.
#include <gtest/gtest.h>

#include <cwchar>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "core/Messages.h"
#include "ui/HexListing.h"
#include "ui/HexScroll.h"

namespace trelvik {
namespace {

// Checks the hex dump text and the step counts that bring a byte of it into view, both with tables
// of cases. Each listing case builds an image with Counting or WithBytes, has HexListing turn it
// into one text, and splits that text with Lines to compare the header, the first and the last
// line. HexListingWindow must then agree with the text about the line count and the offsets. The
// scroll cases pass a message, its number and a length byte straight to HexScrollSteps and share
// no state with the listing.
std::vector<std::wstring> Lines(const std::wstring& text) {
    std::vector<std::wstring> lines;
    std::wstringstream in(text);
    for (std::wstring line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

// 0x00, 0x01, ... repeating.
std::vector<uint8_t> Counting(size_t size) {
    std::vector<uint8_t> bytes(size);
    for (size_t i = 0; i < size; ++i) {
        // The cast wraps after 0xFF, so each byte equals the low byte of its own offset: offset
        // 0x1EF0 holds F0.
        bytes[i] = static_cast<uint8_t>(i);
    }
    return bytes;
}

struct ListingCase {
    const char* name;
    std::vector<uint8_t> image;
    // Where the record starts in the image. A record at 0x1F00 makes the listing start 16 bytes
    // earlier, at 0x1EF0; without a record, or with one in the first 16 bytes, it starts at 0.
    std::optional<uint32_t> record;
    const wchar_t* header;
    size_t lines;  // listing lines after the header
    std::wstring firstLine;
    std::wstring lastLine;
};

// GoogleTest finds PrintTo through the namespace of the type and shows this name in a failure
// instead of the raw bytes of the struct.
void PrintTo(const ListingCase& c, std::ostream* out) {
    *out << c.name;
}

std::vector<uint8_t> WithBytes(size_t size, std::initializer_list<std::pair<size_t, uint8_t>> at) {
    std::vector<uint8_t> bytes(size, 0x00);
    for (const auto& [offset, value] : at) {
        // The offset is not range-checked, so a case must keep it below size.
        bytes[offset] = value;
    }
    return bytes;
}

// A listing gets 64 lines at most: from 0x1EF0 the last one is at 0x1EF0 + 63 * 8 = 0x20E8, and
// 600 bytes are cut after the line at 0x01F8. In a short last line each absent byte leaves three
// blanks, so 13 bytes end in five columns and 9 blanks.
const ListingCase kListingCases[] = {
    {"EepromImageOf128Bytes", Counting(128), std::nullopt, L"---- :  BINARY DATA (128 BYTES)", 16,
     L"0000h:  00 01 02 03 04 05 06 07 ; ........", L"0078h:  78 79 7A 7B 7C 7D 7E 7F ; xyz{|}~."},
    {"FlashRecordAt1F00", Counting(0x10000), 0x1F00, L"---- :  BINARY DATA (65536 BYTES)", 64,
     L"1EF0h:  F0 F1 F2 F3 F4 F5 F6 F7 ; ........", L"20E8h:  E8 E9 EA EB EC ED EE EF ; ........"},
    {"SixHundredBytesWithoutRecord", Counting(600), std::nullopt,
     L"---- :  BINARY DATA (600 BYTES)", 64, L"0000h:  00 01 02 03 04 05 06 07 ; ........",
     L"01F8h:  F8 F9 FA FB FC FD FE FF ; ........"},
    {"BlankAndDeleteShowAsDots",
     WithBytes(8, {{0, 0x41}, {1, 0x20}, {2, 0x7F}, {3, 0x21}, {4, 0x7E}}), std::nullopt,
     L"---- :  BINARY DATA (8 BYTES)", 1, L"0000h:  41 20 7F 21 7E 00 00 00 ; A..!~...",
     L"0000h:  41 20 7F 21 7E 00 00 00 ; A..!~..."},
    {"OddLengthEndsInAShortLine", WithBytes(13, {{8, 0x4B}, {12, 0x58}}), std::nullopt,
     L"---- :  BINARY DATA (13 BYTES)", 2, L"0000h:  00 00 00 00 00 00 00 00 ; ........",
     L"0008h:  4B 00 00 00 58 " + std::wstring(9, L' ') + L"; K...X"},
    {"RecordWithinTheFirst16Bytes", Counting(40), 5, L"---- :  BINARY DATA (40 BYTES)", 5,
     L"0000h:  00 01 02 03 04 05 06 07 ; ........", L"0020h:  20 21 22 23 24 25 26 27 ; .!\"#$%&'"},
    {"RecordAt16StartsAtZero", Counting(24), 16, L"---- :  BINARY DATA (24 BYTES)", 3,
     L"0000h:  00 01 02 03 04 05 06 07 ; ........", L"0010h:  10 11 12 13 14 15 16 17 ; ........"},
    {"RecordNearTheEndIsClipped", Counting(0x1003), 0x1000, L"---- :  BINARY DATA (4099 BYTES)", 3,
     L"0FF0h:  F0 F1 F2 F3 F4 F5 F6 F7 ; ........",
     L"1000h:  00 01 02 " + std::wstring(15, L' ') + L"; ..."},
    {"EmptyImageHasOnlyTheHeader", {}, std::nullopt, L"---- :  BINARY DATA (0 BYTES)", 0, L"", L""},
    {"RecordOutsideTheImageCountsAsNone", Counting(16), 40, L"---- :  BINARY DATA (16 BYTES)", 2,
     L"0000h:  00 01 02 03 04 05 06 07 ; ........", L"0008h:  08 09 0A 0B 0C 0D 0E 0F ; ........"},
};

class HexListingTest : public ::testing::TestWithParam<ListingCase> {};

TEST_P(HexListingTest, ListsTheImageAroundItsRecord) {
    const ListingCase& c = GetParam();
    const std::wstring text = HexListing(c.image, c.record);
    const std::vector<std::wstring> lines = Lines(text);
    // Fatal on a mismatch, because front() and lines[1] below need these lines to exist.
    ASSERT_EQ(lines.size(), c.lines + 1) << "the header and the listing lines";
    EXPECT_EQ(lines.front(), c.header);
    // The line count cannot show this: getline yields no extra empty line for a newline at the
    // very end.
    EXPECT_FALSE(text.ends_with(L"\n")) << "each line starts with its newline";
    // An empty image has the header alone, so lines[1] would be out of range.
    if (c.lines == 0) {
        return;
    }
    EXPECT_EQ(lines[1], c.firstLine);
    EXPECT_EQ(lines.back(), c.lastLine);
    // Every line: offset, eight byte columns, "; ", the characters; offsets eight apart.
    const HexWindow window = HexListingWindow(static_cast<uint32_t>(c.image.size()), c.record);
    EXPECT_EQ(window.lines, c.lines);
    for (size_t i = 1; i < lines.size(); ++i) {
        // The offset takes 8 characters and eight columns of 3 take 24, hence 32. A short line
        // must be padded to the same place.
        EXPECT_EQ(lines[i].find(L"; "), 32u) << lines[i];
        const uint32_t offset = window.firstOffset + static_cast<uint32_t>(i - 1) * 8;
        wchar_t expected[16];
        std::swprintf(expected, 16, L"%04Xh:  ", offset);
        EXPECT_TRUE(lines[i].starts_with(expected)) << lines[i];
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, HexListingTest, ::testing::ValuesIn(kListingCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Scroll arithmetic ----------------------------------------------------------------------

struct ScrollCase {
    const char* name;
    uint32_t message;
    // An image offset for WM_HEX_SCROLL_TO; for the two base messages a distance below or above
    // `length`.
    uint32_t n;
    uint8_t length;
    // The target offset divided by 8, plus 1, up to kHexMostScrollSteps: 28 below 115 is 87, which
    // makes 10 + 1 = 11 steps, and 10 above it is 125, which makes 16. Zero means no scrolling, as
    // when the distance below exceeds the length.
    uint32_t steps;
};

void PrintTo(const ScrollCase& c, std::ostream* out) {
    *out << c.name;
}

class HexScrollTest : public ::testing::TestWithParam<ScrollCase> {};

TEST_P(HexScrollTest, StepsDownAsTheMessageSays) {
    const ScrollCase& c = GetParam();
    EXPECT_EQ(HexScrollSteps(c.message, c.n, c.length), c.steps);
}

INSTANTIATE_TEST_SUITE_P(
    Messages, HexScrollTest,
    ::testing::Values(ScrollCase{"ToOffsetZeroIsOneStep", WM_HEX_SCROLL_TO, 0, 115, 1},
                      ScrollCase{"ToOffsetSevenIsOneStep", WM_HEX_SCROLL_TO, 7, 115, 1},
                      ScrollCase{"ToOffsetEightIsTwoSteps", WM_HEX_SCROLL_TO, 8, 115, 2},
                      ScrollCase{"ToIgnoresTheLength", WM_HEX_SCROLL_TO, 40, 0, 6},
                      ScrollCase{"BelowBase", WM_HEX_SCROLL_BELOW_BASE, 28, 115, 11},
                      ScrollCase{"BelowBaseAtTheBase", WM_HEX_SCROLL_BELOW_BASE, 20, 20, 1},
                      ScrollCase{"BelowBaseBeyondTheLengthPostsNothing", WM_HEX_SCROLL_BELOW_BASE,
                                 28, 20, 0},
                      ScrollCase{"BelowBaseWithoutImage", WM_HEX_SCROLL_BELOW_BASE, 4, 255, 32},
                      ScrollCase{"AboveBase", WM_HEX_SCROLL_ABOVE_BASE, 10, 115, 16},
                      ScrollCase{"AboveBaseAtZero", WM_HEX_SCROLL_ABOVE_BASE, 0, 20, 3},
                      ScrollCase{"AboveBaseNeverWraps", WM_HEX_SCROLL_ABOVE_BASE, 0xFFFFFFFF, 255,
                                 kHexMostScrollSteps},
                      ScrollCase{"ToAHugeOffsetStopsAtTheListingsEnd", WM_HEX_SCROLL_TO, 0xFFFFFFFF,
                                 0, kHexMostScrollSteps},
                      ScrollCase{"OtherMessagesDoNotScroll", WM_HEX_REFRESH, 8, 115, 0}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace trelvik
