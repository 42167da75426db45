// POSIX code-page conversion: Windows-1252, by table.
#include <algorithm>
#include <array>
#include <cstdint>

#include "platform/Text.h"

namespace trelvik::platform {

namespace {

// Windows-1252 bytes 0x80 to 0x9F; every other byte is the Latin-1 character of the same value.
// The five bytes the code page leaves undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) stand for the C1
// controls of the same value, as the Windows conversion has it, so that every byte of a record
// survives a decode and an encode. A table rather than a converter: nothing to open, nothing
// that can fail at run time.
// clang-format off
constexpr std::array<char32_t, 32> kAnsiHighRow{
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 0x80
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,  // 0x88
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 0x90
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,  // 0x98
};
// clang-format on
constexpr uint8_t kAnsiHighRowStart = 0x80;
constexpr char kUnrepresentable = '?';

}  // namespace

std::wstring AnsiToWide(std::string_view text) {
    std::wstring out;
    out.reserve(text.size());
    for (char c : text) {
        const auto byte = static_cast<uint8_t>(c);
        const bool inRow =
            byte >= kAnsiHighRowStart && byte < kAnsiHighRowStart + kAnsiHighRow.size();
        out += static_cast<wchar_t>(inRow ? kAnsiHighRow[byte - kAnsiHighRowStart] : byte);
    }
    return out;
}

std::string WideToAnsi(std::wstring_view text) {
    std::string out;
    out.reserve(text.size());
    for (wchar_t wide : text) {
        const auto c = static_cast<char32_t>(wide);
        if (c < kAnsiHighRowStart || (c >= 0xA0 && c <= 0xFF)) {
            out += static_cast<char>(c);
            continue;
        }
        const auto* found = std::find(kAnsiHighRow.begin(), kAnsiHighRow.end(), c);
        out += found != kAnsiHighRow.end()
                   ? static_cast<char>(kAnsiHighRowStart + (found - kAnsiHighRow.begin()))
                   : kUnrepresentable;
    }
    return out;
}

}  // namespace trelvik::platform
