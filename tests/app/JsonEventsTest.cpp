// The --json events' string encoder: exactly JSON, and ASCII only.
#include <gtest/gtest.h>

#include <string>

#include "app/JsonEvents.h"

namespace {

TEST(JsonEvents, StringsAreEscapedExactly) {
    struct Case {
        std::wstring text;
        std::string json;
    };
    const Case cases[] = {
        {L"plain 1-2.3", "\"plain 1-2.3\""},
        {L"a \"quoted\" \\ path/", "\"a \\\"quoted\\\" \\\\ path/\""},
        {L"line\nbreak\r\ttab", "\"line\\nbreak\\r\\ttab\""},
        {std::wstring(L"nul\0bell\x07 esc\x1B del\x7F", 19),
         "\"nul\\u0000bell\\u0007 esc\\u001b del\\u007f\""},
        {L"\u00E9\u20AC", "\"\\u00e9\\u20ac\""},
        // Beyond U+FFFF: a surrogate pair, from UTF-32 text as from UTF-16 text.
        {std::wstring(1, static_cast<wchar_t>(0x1F600)).size() == 1 && sizeof(wchar_t) == 4
             ? std::wstring(1, static_cast<wchar_t>(0x1F600))
             : std::wstring{static_cast<wchar_t>(0xD83D), static_cast<wchar_t>(0xDE00)},
         "\"\\ud83d\\ude00\""},
        // A byte of a file name that was no UTF-8 comes as a lone surrogate: not Unicode.
        {std::wstring{L'x', static_cast<wchar_t>(0xDCE9), L'y'}, "\"x\\ufffdy\""},
        {std::wstring{static_cast<wchar_t>(0xD83D)}, "\"\\ufffd\""},
        {L"", "\"\""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(trelvik::json::Quote(c.text), c.json) << c.json;
    }
}

TEST(JsonEvents, AnEventIsOneObjectWithItsMembersInOrder) {
    const std::string text = trelvik::json::Event("result")
                                 .Number("id", 43040)
                                 .Text("text", L"No \"controller\"")
                                 .Flag("passed", false)
                                 .TextOrNull("serial", std::nullopt)
                                 .NumberOrNull("record_id", 17)
                                 .Finish();
    EXPECT_EQ(text, R"({"event":"result","id":43040,"text":"No \"controller\"","passed":false,)"
                    R"("serial":null,"record_id":17})");
}

}  // namespace
