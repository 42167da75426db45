/*
 * Runs text through CIniFile in memory and pins down the exact bytes that come back. Each golden
 * case is used twice: its raw input is loaded and compared with the expected answer and saved
 * text, then that saved text is loaded and must come out unchanged. Lookup cases load a small file
 * and read one number by section and name. The remaining tests work on one object across several
 * calls, so what SetEntry, AddSection or a comment call leaves behind is seen by the next call and
 * at last by SaveToText.
 */
#include "core/IniFile.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

namespace {

using namespace std::string_literals;

// One file content in, what Load answers, and the file Save writes.
struct GoldenCase {
    const char* name;
    // A std::string and not a char pointer, because BinaryGarbage holds a zero byte; its literals
    // carry the s suffix so that the length also covers the bytes after that zero.
    std::string input;
    // False has two causes: a stop at an unreadable line, and a text with neither section nor
    // value. Both ";c\n" and the empty text answer false although nothing in them is unreadable.
    bool loaded;
    // Also the input of the second cycle, so it must be a text that loading and saving leave as it
    // is, down to the empty line after each section.
    std::string saved;
};

// GoogleTest prints the parameter of a failing case through this operator; without it the message
// would show the struct as raw bytes.
std::ostream& operator<<(std::ostream& out, const GoldenCase& golden) {
    return out << golden.name;
}

class IniGoldenTest : public ::testing::TestWithParam<GoldenCase> {};

TEST_P(IniGoldenTest, LoadsAndSavesInNormalForm) {
    const GoldenCase& golden = GetParam();
    CIniFile ini(L"");
    ::testing::internal::CaptureStdout();
    // The capture started above runs until GetCapturedStdout ends it, and GoogleTest aborts when a
    // second one starts meanwhile, so nothing may return between the two.
    bool loaded = ini.LoadFromText(golden.input);
    // Production scripts read standard output: the reader never writes to it.
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(loaded, golden.loaded);
    // Compared even where the load answered false: what was read before the stop and the unread
    // lines after it must both still be in the object.
    EXPECT_EQ(ini.SaveToText(), golden.saved);
}

// Writing back what was written must change nothing, or every run would alter config.ini.
TEST_P(IniGoldenTest, SecondCycleIsStable) {
    const GoldenCase& golden = GetParam();
    CIniFile again(L"");
    ::testing::internal::CaptureStdout();
    // The answer is not checked, since some saved texts, such as the empty one, make the load
    // answer false.
    again.LoadFromText(golden.saved);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(again.SaveToText(), golden.saved);
}

// Each case isolates one rule. In RepeatedSectionFeedsTheFirst, [s] takes a=1, [t] opens, and [S]
// opens a third section; b=2 is then filed by section name without regard to case, so it lands in
// [s] and [S] is saved empty. Values ahead of any header go to a section with an empty name, saved
// as "[]". The lambda makes the case name part of the test name, so names must be unique and free
// of spaces.
INSTANTIATE_TEST_SUITE_P(
    Syntax, IniGoldenTest,
    ::testing::Values(
        GoldenCase{"HeaderCommentAndSection", "; top\r\n[Trelvik Log]\r\nLogCategory=3\r\n", true,
                   "; top\r\n\r\n[Trelvik Log]\r\nLogCategory=3\r\n\r\n"},
        GoldenCase{"LineFeedOnlyBecomesCrLf", "[a]\nx=1\n[b]\ny=2\n", true,
                   "[a]\r\nx=1\r\n\r\n[b]\r\ny=2\r\n\r\n"},
        GoldenCase{"HashCommentWrittenWithSemicolon", "[s]\n#note\na=1\n", true,
                   "[s]\r\n;note\r\na=1\r\n\r\n"},
        GoldenCase{"SectionCommentsBeforeValues", "[s]\na=1\n;late\n", true,
                   "[s]\r\n;late\r\na=1\r\n\r\n"},
        GoldenCase{"TextBeforeSemicolonIsLost", "[s]\nkeep this;comment\n", true,
                   "[s]\r\n;comment\r\n\r\n"},
        GoldenCase{"EqualsBeforeSemicolonKeepsValue", "[s]\npath=C:\\a;b#c\n", true,
                   "[s]\r\npath=C:\\a;b#c\r\n\r\n"},
        GoldenCase{"NameWithoutEquals", "[s]\nflag\n", true, "[s]\r\nflag=\r\n\r\n"},
        GoldenCase{"SpacesKept", "[s]\n LogCategory = 3 \n", true,
                   "[s]\r\n LogCategory = 3 \r\n\r\n"},
        GoldenCase{"EmptyName", "[s]\n=x\n", true, "[s]\r\n=x\r\n\r\n"},
        GoldenCase{"ValuesBeforeFirstSection", "a=1\n[s]\nb=2\n", true,
                   "[]\r\na=1\r\n\r\n[s]\r\nb=2\r\n\r\n"},
        GoldenCase{"CommentBeforeFirstHeaderIsHeaderComment", "a=1\n;c\n", true,
                   ";c\r\n\r\n[]\r\na=1\r\n\r\n"},
        GoldenCase{"RepeatedSectionFeedsTheFirst", "[s]\na=1\n[t]\n[S]\nb=2\n", true,
                   "[s]\r\na=1\r\nb=2\r\n\r\n[t]\r\n\r\n[S]\r\n\r\n"},
        GoldenCase{"RepeatedValueReplaced", "[s]\na=1\nA=2\n", true, "[s]\r\na=2\r\n\r\n"},
        GoldenCase{"BrokenHeadersIgnored", "[s]\n[open\n]x[\na=1\n", true, "[s]\r\na=1\r\n\r\n"},
        GoldenCase{"HeaderUpToLastBracket", "x[a]b]tail=1\n", true, "[a]b]\r\n\r\n"},
        GoldenCase{"EmptyLinesAndLastLineWithoutLineFeed", "\r\n\r\n[s]\r\n\r\na=1", true,
                   "[s]\r\na=1\r\n\r\n"},
        GoldenCase{"ExtraCarriageReturnDropped", "[s]\r\r\na=1\r\r\n", true, "[s]\r\na=1\r\n\r\n"},
        // Three carriage returns before the line feed leave one in the value; writing it back
        // adds one, so that the file reads the same the next time.
        GoldenCase{"ValueEndingInCarriageReturn", "[s]\na=x\r\r\r\n;c\r\r\r\n", true,
                   "[s]\r\n;c\r\r\r\na=x\r\r\r\n\r\n"},
        GoldenCase{"OnlyComments", ";c\n", false, ";c\r\n\r\n"},
        GoldenCase{"Empty", "", false, ""}),
    [](const auto& info) { return std::string(info.param.name); });

// Reading stops at a line whose first character is not printable ASCII, and Load fails; that line
// and all after it come back byte for byte behind the normal form.
INSTANTIATE_TEST_SUITE_P(
    UnreadLinesKept, IniGoldenTest,
    ::testing::Values(GoldenCase{"ByteOrderMark", "\xEF\xBB\xBF[Trelvik Log]\r\nLogCategory=1\r\n",
                                 false, "\xEF\xBB\xBF[Trelvik Log]\r\nLogCategory=1\r\n"},
                      GoldenCase{"TabLed", "[s]\r\na=1\r\n\tb=2\r\nc=3\n", false,
                                 "[s]\r\na=1\r\n\r\n\tb=2\r\nc=3\n"},
                      GoldenCase{"HighByteLed", "[s]\na=1\n\xE9t\xE9=1\n[t]\n", false,
                                 "[s]\r\na=1\r\n\r\n\xE9t\xE9=1\n[t]\n"},
                      GoldenCase{"ControlCharacterLed", ";c\n\x1A\n", false, ";c\r\n\r\n\x1A\n"},
                      GoldenCase{"BinaryGarbage", "[s]\na=1\n\0\xFF\x01garbage\n\n\xFE\r"s, false,
                                 "[s]\r\na=1\r\n\r\n\0\xFF\x01garbage\n\n\xFE\r"s}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(IniUnreadLines, SaveAfterSetEntryKeepsEveryLineAndStaysStable) {
    const std::string original = "\xEF\xBB\xBF[KelvarFF_USB]\r\nDownload File=/old.bin\r\n";
    CIniFile first(L"");
    first.LoadFromText(original);
    // The load stopped at the very first line, so the section is unknown here and has to be
    // created. It is written ahead of the kept lines, and /old.bin stays behind it as plain text.
    first.SetEntry("KelvarFF_USB", "Download File", "/a.bin", true);
    const std::string once = first.SaveToText();
    EXPECT_EQ(once, "[KelvarFF_USB]\r\nDownload File=/a.bin\r\n\r\n" + original);

    // The next run reads the new section, stops at the same line and keeps the same tail.
    CIniFile second(L"");
    second.LoadFromText(once);
    EXPECT_EQ(second.GetEntry("KelvarFF_USB", "Download File", ""), "/a.bin");
    // This time the section was read, so /b.bin takes the place of /a.bin and the file does not
    // grow by one section with every run.
    second.SetEntry("KelvarFF_USB", "Download File", "/b.bin", true);
    EXPECT_EQ(second.SaveToText(), "[KelvarFF_USB]\r\nDownload File=/b.bin\r\n\r\n" + original);
}

TEST(IniUnreadLines, VeryLongLinesSurvive) {
    // Far longer than a usual line buffer: a reader with a fixed buffer would show up as a
    // shortened value or a shortened tail.
    const std::string value(200000, 'v');
    const std::string unread = "\t" + std::string(100000, 'g') + "\r\n";
    CIniFile ini(L"");
    EXPECT_FALSE(ini.LoadFromText("[s]\r\nlong=" + value + "\r\n" + unread));
    EXPECT_EQ(ini.GetEntry("s", "long", ""), value);
    EXPECT_EQ(ini.SaveToText(), "[s]\r\nlong=" + value + "\r\n\r\n" + unread);
}

TEST(IniUnreadLines, ValuesBeforeTheStopStayReadable) {
    CIniFile ini(L"");
    // The tab before [Later] stops the load, so LogCategory=1 is not read and cannot replace the
    // 3.
    ini.LoadFromText("[Trelvik Log]\nLogCategory=3\n\t[Later]\nLogCategory=1\n");
    EXPECT_EQ(ini.GetEntryInt("Trelvik Log", "LogCategory", 0), 3);
    EXPECT_EQ(ini.FindSection("Later"), -1);
}

struct LookupCase {
    const char* name;
    std::string file;
    const char* section;
    const char* key;
    // The test passes -5 as the default, so -5 means that the section or name was not found, while
    // 0 means a name found whose value has no leading number.
    int expected;
};

std::ostream& operator<<(std::ostream& out, const LookupCase& lookup) {
    return out << lookup.name;
}

class IniLookupTest : public ::testing::TestWithParam<LookupCase> {};

TEST_P(IniLookupTest, GetEntryInt) {
    const LookupCase& lookup = GetParam();
    CIniFile ini(L"");
    ini.LoadFromText(lookup.file);
    EXPECT_EQ(ini.GetEntryInt(lookup.section, lookup.key, -5), lookup.expected);
}

// Leading white space and a sign are accepted, digits count up to the first other character, and
// the result is held within int: "\t-12x" gives -12, "0x10" stops at the x and gives 0,
// 99999999999 gives INT_MAX. Names are compared with their spaces, so "LogCategory " is another
// name than "LogCategory". In FirstOfRepeatedSection the second a=2 replaces a=1 inside the first
// [s], hence 2.
INSTANTIATE_TEST_SUITE_P(
    Lookups, IniLookupTest,
    ::testing::Values(
        LookupCase{"Plain", "[Trelvik Log]\nLogCategory=3\n", "Trelvik Log", "LogCategory", 3},
        LookupCase{"SpacesAroundEqualsMissTheName", "[Trelvik Log]\nLogCategory = 3\n",
                   "Trelvik Log", "LogCategory", -5},
        LookupCase{"SpaceAfterEqualsSkipped", "[Trelvik Log]\nLogCategory= 3\n", "Trelvik Log",
                   "LogCategory", 3},
        LookupCase{"CaseOfSectionAndName", "[trelvik LOG]\nlogcategory=2\n", "TRELVIK log",
                   "LOGCategory", 2},
        LookupCase{"FirstOfRepeatedSection", "[s]\na=1\n[s]\na=2\n", "s", "a", 2},
        LookupCase{"MissingSection", "[s]\na=1\n", "t", "a", -5},
        LookupCase{"MissingName", "[s]\na=1\n", "s", "b", -5},
        LookupCase{"ValueBeforeFirstSection", "a=7\n[s]\n", "", "a", 7},
        LookupCase{"Negative", "[s]\na=\t-12x\n", "s", "a", -12},
        LookupCase{"Plus", "[s]\na=+7\n", "s", "a", 7},
        LookupCase{"NoDigits", "[s]\na=abc\n", "s", "a", 0},
        LookupCase{"EmptyValue", "[s]\na\n", "s", "a", 0},
        LookupCase{"HexNotRead", "[s]\na=0x10\n", "s", "a", 0},
        LookupCase{"TooLarge", "[s]\na=99999999999\n", "s", "a", INT_MAX},
        LookupCase{"TooSmall", "[s]\na=-99999999999\n", "s", "a", INT_MIN}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(IniFile, GetEntryAnswersValueOrDefault) {
    CIniFile ini(L"");
    ini.LoadFromText("[User]\nDownload File=C:\\x;y.bin\n");
    // After the equals sign a semicolon belongs to the value and starts no comment.
    EXPECT_EQ(ini.GetEntry("user", "download file", "none"), "C:\\x;y.bin");
    EXPECT_EQ(ini.GetEntry("User", "Upload File", "none"), "none");
    EXPECT_EQ(ini.GetEntry("Other", "Download File", "none"), "none");
}

TEST(IniFile, SetEntryWithoutCreateOnlyReplaces) {
    CIniFile ini(L"");
    ini.LoadFromText("[s]\na=1\n");
    EXPECT_FALSE(ini.SetEntry("t", "a", "2", false));
    EXPECT_FALSE(ini.SetEntry("s", "b", "2", false));
    // The match ignores case, and the spelling already in the file stays: setting A is saved as
    // a=3. The two refused calls before it must leave no trace in the saved text.
    EXPECT_TRUE(ini.SetEntry("S", "A", "3", false));
    EXPECT_EQ(ini.SaveToText(), "[s]\r\na=3\r\n\r\n");

    EXPECT_TRUE(ini.SetEntry("t", "b", "4", true));
    EXPECT_EQ(ini.SaveToText(), "[s]\r\na=3\r\n\r\n[t]\r\nb=4\r\n\r\n");
}

TEST(IniFile, SectionsAndComments) {
    CIniFile ini(L"");
    EXPECT_EQ(ini.AddSection("One"), 0);
    // AddSection does not look for an existing section, so "one" gets an index of its own. Calls
    // that go by name reach the first match, index 0, which is why x and the comment below end up
    // under [One].
    EXPECT_EQ(ini.AddSection("one"), 1);
    EXPECT_EQ(ini.FindSection("ONE"), 0);
    EXPECT_EQ(ini.FindSection("two"), -1);
    EXPECT_EQ(ini.FindEntry(0, "x"), -1);
    // An index past the end or below zero answers -1, just like a name that is not there.
    EXPECT_EQ(ini.FindEntry(7, "x"), -1);
    EXPECT_EQ(ini.FindEntry(-1, "x"), -1);
    EXPECT_TRUE(ini.SetEntry("one", "x", "1", true));
    EXPECT_EQ(ini.FindEntry(0, "X"), 0);

    EXPECT_TRUE(ini.AddSectionComment("oNe", "about one"));
    EXPECT_FALSE(ini.AddSectionComment("two", "lost"));
    ini.AddHeaderComment("head");
    // Order in the text does not follow the order of calls: the header comment comes first though
    // added last, and the section comment precedes x, which was set before it.
    EXPECT_EQ(ini.SaveToText(), ";head\r\n\r\n[One]\r\n;about one\r\nx=1\r\n\r\n[one]\r\n\r\n");
}

TEST(IniFile, FoldCaseLowersAsciiLettersOnly) {
    CIniFile ini(L"");
    // '@' is the character just before 'A' and '[' the one just after 'Z', so a letter range that
    // is off by one on either side changes them and fails here.
    EXPECT_EQ(ini.FoldCase("AbC [Z]@\xC9"), "abc [z]@\xC9");
}

TEST(IniFile, LineFeedInsideValueWrittenAsCrLf) {
    CIniFile ini(L"");
    ini.SetEntry("s", "a", "x\ny", true);
    // Line ends are normalised inside values too, unlike in the unread lines, which keep their
    // bare line feeds.
    EXPECT_EQ(ini.SaveToText(), "[s]\r\na=x\r\ny\r\n\r\n");
}

}  // namespace
