// Host services whose answers the rest of the program takes on trust: the code-page conversion
// and the host's path rules.
#include <gtest/gtest.h>

#include <string>

#include "platform/Paths.h"
#include "platform/Process.h"
#include "platform/Text.h"
#include "tests/support/SimFixture.h"

namespace {

// The program's single-byte text is Windows-1252 on every host we ship for (the system code page
// on our Windows machines and under wine; iconv's table on POSIX).
TEST(CodePage, ConvertsWindows1252BothWays) {
    const struct {
        std::string ansi;
        std::wstring wide;
    } cases[] = {
        {"", L""},
        {"Card Reader 1.00", L"Card Reader 1.00"},
        {"\xE9t\xE9", L"\u00E9t\u00E9"},
        {"\x80 \x99 \x9F", L"\u20AC \u2122 \u0178"},  // where 1252 differs from Latin-1
        {std::string("a\0b", 3), std::wstring(L"a\0b", 3)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(trelvik::platform::AnsiToWide(c.ansi), c.wide) << c.ansi;
        EXPECT_EQ(trelvik::platform::WideToAnsi(c.wide), c.ansi) << c.ansi;
    }
}

TEST(CodePage, CharactersOutsideTheCodePageBecomeQuestionMarks) {
    // Never a look-alike: a path that names another file is worse than one that names none.
    EXPECT_EQ(trelvik::platform::WideToAnsi(L"\u03A9-\u0100-\u4E2D"), "?-?-?");
}

TEST(CodePage, TextHasNoLengthLimit) {
    std::wstring wide(100000, L'\u00E9');
    wide += L"end";
    const std::string ansi = trelvik::platform::WideToAnsi(wide);
    ASSERT_EQ(ansi.size(), wide.size());
    EXPECT_EQ(ansi.substr(ansi.size() - 4),
              "\xE9"
              "end");
    EXPECT_EQ(trelvik::platform::AnsiToWide(ansi), wide);
}

TEST(HostPaths, SeparatorsAndAbsolutePaths) {
    const wchar_t separator = trelvik::platform::PathSeparator();
    const std::wstring folder = trelvik::platform::ExecutableFolder();
    ASSERT_FALSE(folder.empty());
    EXPECT_EQ(folder.back(), separator);
    EXPECT_TRUE(trelvik::platform::IsAbsolutePath(folder));
    EXPECT_EQ(trelvik::platform::ExecutablePath().substr(0, folder.size()), folder);
#ifdef _WIN32
    EXPECT_EQ(separator, L'\\');
    EXPECT_EQ(folder[1], L':') << "GetModuleFileNameW names a drive";
    std::wstring mixed = L"C:/a\\b/c";
    trelvik::platform::NormalizeSeparators(mixed);
    EXPECT_EQ(mixed, L"C:\\a\\b\\c");
    EXPECT_TRUE(trelvik::platform::IsAbsolutePath(L"d:x.bin"));
    EXPECT_FALSE(trelvik::platform::IsAbsolutePath(L"\\x.bin")) << "no drive: relative to a folder";
    EXPECT_FALSE(trelvik::platform::IsAbsolutePath(L"x.bin"));
#else
    EXPECT_EQ(separator, L'/');
    std::wstring unchanged = L"a\\b/c";
    trelvik::platform::NormalizeSeparators(unchanged);
    EXPECT_EQ(unchanged, L"a\\b/c");
    EXPECT_TRUE(trelvik::platform::IsAbsolutePath(L"/x.bin"));
    EXPECT_FALSE(trelvik::platform::IsAbsolutePath(L"C:x.bin"));
#endif
}

TEST(HostPaths, ProgramNameAtTheFrontOfTheCommandLine) {
#ifdef _WIN32
    // The caller writes the program's name as it likes; the system's parser reads it back.
    struct Case {
        const wchar_t* line;
        const wchar_t* name;
    };
    const Case cases[] = {
        {L"trelvik -R x.bin", L"trelvik"},
        {L"trelvik.exe\t-I x", L"trelvik.exe"},
        {L"..\\bin\\trelvik.exe", L"..\\bin\\trelvik.exe"},
        {L"\"C:\\Program Files\\Trelvik\\trelvik.exe\" -W \"a b.bin\"",
         L"C:\\Program Files\\Trelvik\\trelvik.exe"},
        {L"\"C:\\no closing quote -R x", L"C:\\no closing quote -R x"},
        {L"", L""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(trelvik::platform::ProgramNameAtFront(c.line), c.name) << c.line;
    }
#else
    // The line is made from the argument vector with the executable's path in front.
    EXPECT_EQ(trelvik::platform::ProgramNameAtFront(L"x -R y"),
              trelvik::platform::ExecutablePath());
#endif
}

TEST(HostFacts, OnlyA32BitBuildOn64BitWindowsRunsInEmulation) {
    EXPECT_EQ(trelvik::platform::Is32BitEmulation(),
              trelvik::testing::SimFixture::DriverToolForm() == "64bitrelease");
}

}  // namespace
