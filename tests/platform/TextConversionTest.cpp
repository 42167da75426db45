// Text conversions of the host: the ANSI code page of the records and the native form of
// arguments and file names. Both must give back every byte they were given.
#include <gtest/gtest.h>

#include <string>

#include "platform/Text.h"

namespace {

TEST(AnsiCodePage, EveryByteComesBack) {
    for (int byte = 0; byte < 256; ++byte) {
        const std::string one(1, static_cast<char>(byte));
        const std::wstring wide = trelvik::platform::AnsiToWide(one);
        ASSERT_EQ(wide.size(), 1U) << byte;
        EXPECT_EQ(trelvik::platform::WideToAnsi(wide), one) << byte;
    }
}

TEST(AnsiCodePage, CharactersOfTheCodePage) {
    struct Case {
        const char* bytes;
        const wchar_t* text;
    };
    const Case cases[] = {
        {"Caf\xE9", L"Caf\u00E9"},
        {"\x80\x9F", L"\u20AC\u0178"},
        // Undefined in the code page: the C1 control of the same value, as on Windows.
        {"\x81\x8D\x8F\x90\x9D", L"\x81\x8D\x8F\x90\x9D"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(trelvik::platform::AnsiToWide(c.bytes), c.text) << c.bytes;
        EXPECT_EQ(trelvik::platform::WideToAnsi(c.text), c.bytes) << c.bytes;
    }
    // What the code page cannot hold, an escaped file-name byte included.
    EXPECT_EQ(trelvik::platform::WideToAnsi(L"\u03A9\u0100"), "??");
    EXPECT_EQ(trelvik::platform::WideToAnsi(std::wstring(1, wchar_t{0xDCE9})), "?");
}

TEST(NativeText, BytesThatAreNotUtf8SurviveTheRoundTrip) {
    struct Case {
        const char* why;
        std::string bytes;
        std::wstring text;
    };
    const Case cases[] = {
        {"ASCII", "/tmp/a b.bin", L"/tmp/a b.bin"},
        {"UTF-8 of two, three and four bytes", "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80",
         L"caf\u00E9 \u20AC \U0001F600"},
        {"a Latin-1 byte", "fw\xE9.bin", L"fw\xDCE9.bin"},
        {"a sequence cut short", "a\xC3", L"a\xDCC3"},
        {"an overlong slash", "\xC0\xAF", L"\xDCC0\xDCAF"},
        {"an encoded surrogate", "\xED\xA0\x80", L"\xDCED\xDCA0\xDC80"},
        {"beyond U+10FFFF", "\xF4\x90\x80\x80", L"\xDCF4\xDC90\xDC80\xDC80"},
        {"a stray continuation before a valid character", "\x80\xC3\xA9", L"\xDC80\u00E9"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(trelvik::platform::NativeToWide(c.bytes), c.text) << c.why;
        EXPECT_EQ(trelvik::platform::WideToNative(c.text), c.bytes) << c.why;
    }
    // A character no native text can carry is shown as '?' (file names never go this way).
    EXPECT_EQ(trelvik::platform::WideToNative(std::wstring(1, wchar_t{0xD800})), "?");
}

}  // namespace
