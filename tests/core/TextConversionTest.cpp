// Text conversions of the host: the native form of arguments and file names must give back
// every byte it was given.
#include <gtest/gtest.h>

#include <string>

#include "platform/Platform.h"

namespace {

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
        EXPECT_EQ(platform::NativeToWide(c.bytes), c.text) << c.why;
        EXPECT_EQ(platform::WideToNative(c.text), c.bytes) << c.why;
    }
    // A character no native text can carry is shown as '?' (file names never go this way).
    EXPECT_EQ(platform::WideToNative(std::wstring(1, wchar_t{0xD800})), "?");
}

}  // namespace
