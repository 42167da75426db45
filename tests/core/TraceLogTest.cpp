/*
 * Checks trace lines twice: first as the string FormatTraceLine returns, then as the UTF-16 bytes
 * left in Trelvik.log. The file tests open the log in a temporary folder, through ScopedTraceLog
 * or OpenTraceLog, and compare what they read back with lines built by Prefix. CTraceScope writes
 * a START line when built and an EXIT line when destroyed, and TraceWrite adds lines between them.
 * Scopes take no log argument but write to whichever log is open, so a log must be opened before
 * the scopes it records and outlive those whose EXIT line is expected.
 */
#include "core/TraceLog.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/Process.h"
#include "platform/Seams.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TraceLogTesting.h"
#include "tests/support/UserFolders.h"

namespace {

namespace fs = std::filesystem;
using trelvik::testing::ScopedTraceLog;
using trelvik::testing::TempFolder;

// Widens unit by unit, which is right only for ASCII: a byte above 0x7F would not become the
// character it encodes.
std::u16string U16(std::string_view ascii) {
    return std::u16string(ascii.begin(), ascii.end());
}

// The thread id differs from run to run, so expected lines are put together at run time instead of
// being written out whole.
std::u16string Prefix(uint32_t threadId, std::string_view scope) {
    return U16("(" + std::to_string(threadId) + "):" + std::string(scope) + ":> ");
}

// ---- Line format ----------------------------------------------------------------------------

struct FormatCase {
    const char* name;
    std::wstring message;
    std::u16string expected;  // after the prefix "(7):S:> ", which is 8 units long
};

// GoogleTest prints a parameter with this operator when a case fails; the name alone keeps
// messages of 5000 characters out of the report.
std::ostream& operator<<(std::ostream& out, const FormatCase& format) {
    return out << format.name;
}

class TraceFormatTest : public ::testing::TestWithParam<FormatCase> {};

TEST_P(TraceFormatTest, FormatsOneLine) {
    const FormatCase& format = GetParam();
    std::u16string line = trelvik::FormatTraceLine(7, L"S", format.message);
    EXPECT_EQ(line, u"(7):S:> " + format.expected);
    // The capacity counts one unit more than the longest line: 512 allows 511 units of text.
    EXPECT_LE(line.size() + 1, trelvik::kTraceLineCapacity);
}

// Must match the prefix that FormatsOneLine asks for, or the cases that fill a line exactly would
// miss the limit. The 2 taken off below is the CR and LF: 512 - 1 - 2 - 8 = 501, and without a
// line end the message gains those two units, 503.
constexpr size_t kPrefixLength = 8;
constexpr size_t kRoomWithLineEnd = trelvik::kTraceLineCapacity - 1 - 2 - kPrefixLength;  // 501
constexpr size_t kRoomWithoutLineEnd = trelvik::kTraceLineCapacity - 1 - kPrefixLength;   // 503

// The cases stand on both sides of the limit: 501 units and a line feed just fit, while 502 lose
// one unit but keep CR LF. In the surrogate case 500 units leave room for one more, so the whole
// pair is dropped and the line ends at 8 + 500 + 2 = 510 units. A CR already before the line feed
// is ordinary text, hence the two CRs.
INSTANTIATE_TEST_SUITE_P(
    Lines, TraceFormatTest,
    ::testing::Values(
        FormatCase{"LineEndBecomesCrLf", L"START --->>>\n", u"START --->>>\r\n"},
        FormatCase{"NoLineEndAdded", L"partial", u"partial"},
        FormatCase{"OnlyFinalLineFeedConverted", L"a\nb\n", u"a\nb\r\n"},
        FormatCase{"CrLfMessageKeepsItsCr", L"a\r\n", u"a\r\r\n"},
        FormatCase{"EmptyMessage", L"", u""},
        FormatCase{"OutsideBasicPlaneAsSurrogatePair", L"\u00e9\U0001F600\n",
                   u"\u00e9\U0001F600\r\n"},
        FormatCase{"FillsExactlyWithLineEnd", std::wstring(kRoomWithLineEnd, L'x') + L"\n",
                   std::u16string(kRoomWithLineEnd, u'x') + u"\r\n"},
        FormatCase{"CutKeepsLineEnd", std::wstring(kRoomWithLineEnd + 1, L'x') + L"\n",
                   std::u16string(kRoomWithLineEnd, u'x') + u"\r\n"},
        FormatCase{"LongMessageCutKeepsLineEnd", std::wstring(5000, L'x') + L"\n",
                   std::u16string(kRoomWithLineEnd, u'x') + u"\r\n"},
        FormatCase{"FillsExactlyWithoutLineEnd", std::wstring(kRoomWithoutLineEnd, L'x'),
                   std::u16string(kRoomWithoutLineEnd, u'x')},
        FormatCase{"CutWithoutLineEnd", std::wstring(kRoomWithoutLineEnd + 1, L'x'),
                   std::u16string(kRoomWithoutLineEnd, u'x')},
        FormatCase{"CutNeverSplitsSurrogatePair",
                   std::wstring(kRoomWithLineEnd - 1, L'x') + L"\U0001F600\n",
                   std::u16string(kRoomWithLineEnd - 1, u'x') + u"\r\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// The name alone overruns the line, so the cut falls inside the prefix and both the closing ":> "
// and the message are lost. The message's line feed still ends the line as CR LF.
TEST(TraceFormat, LongScopeNameIsCutToo) {
    std::u16string line = trelvik::FormatTraceLine(1, std::wstring(1000, L'N'), L"START --->>>\n");
    EXPECT_EQ(line.size(), trelvik::kTraceLineCapacity - 1);
    EXPECT_EQ(line.substr(0, 5), u"(1):N");
    EXPECT_EQ(line.substr(line.size() - 3), u"N\r\n");
}

// ---- The file ---------------------------------------------------------------------------------

class TraceLogFixture : public ::testing::Test {
  protected:
    TempFolder folder_;
    // A folder that cannot be written sends the log to the user's folder: a temporary one.
    trelvik::testing::ScopedUserFolders user_;
};

// Puts the low byte first whatever the host's own order: U+20AC gives AC 20. It adds no byte-order
// mark, so an exact comparison also fails if the log starts with one.
std::string Utf16LeBytes(std::u16string_view text) {
    std::string bytes;
    for (char16_t unit : text) {
        bytes += static_cast<char>(unit & 0xFF);
        bytes += static_cast<char>(unit >> 8);
    }
    return bytes;
}

TEST_F(TraceLogFixture, ScopeWritesExactBytes) {
    ScopedTraceLog log(folder_, 1);
    { CTraceScope scope(L"CTrelvikDlg::InitUI", trelvik::kTraceUi); }
    std::u16string prefix = Prefix(trelvik::platform::CurrentThreadId(), "CTrelvikDlg::InitUI");
    // The scope's block has ended by now, so its EXIT line must be readable while the log is still
    // open.
    EXPECT_EQ(log.Bytes(),
              Utf16LeBytes(prefix + u"START --->>>\r\n" + prefix + u"EXIT <<<---\r\n"));
}

TEST_F(TraceLogFixture, MessagePiecesAndNumbers) {
    ScopedTraceLog log(folder_, 1);
    std::u16string prefix = Prefix(trelvik::platform::CurrentThreadId(), "CParseArg::Excute_Arg");
    std::wstring commandLine = L"trelvik -R \"/tmp/a b.bin\"";
    {
        CTraceScope scope(L"CParseArg::Excute_Arg", trelvik::kTraceUi);
        trelvik::TraceWrite(scope, L"Cmd Line: ", commandLine, L"\n");
        trelvik::TraceWrite(scope, L"g_dwErrorCode return : ", 41500, L"\n");
        // 4294967295 would show as -1 if taken for a signed 32-bit number, and -9000000000 does
        // not fit in 32 bits at all. The pieces of one call share one prefix and make one line.
        trelvik::TraceWrite(scope, L"n ", -3, L" ", 4294967295u, L" ", int64_t{-9000000000}, L"\n");
        trelvik::TraceWrite(scope, std::wstring_view(L"plain\n"));
    }
    std::vector<std::u16string> expected = {
        prefix + u"START --->>>\r\n",
        prefix + u"Cmd Line: trelvik -R \"/tmp/a b.bin\"\r\n",
        prefix + u"g_dwErrorCode return : 41500\r\n",
        prefix + u"n -3 4294967295 -9000000000\r\n",
        prefix + u"plain\r\n",
        prefix + u"EXIT <<<---\r\n",
    };
    EXPECT_EQ(log.Lines(), expected);
}

TEST_F(TraceLogFixture, LongMessageIsCutInTheFile) {
    ScopedTraceLog log(folder_, 2);
    {
        CTraceScope scope(L"CFlashInfo::FFU_Erase", trelvik::kTraceDevice);
        trelvik::TraceWrite(scope, std::wstring(3000, L'm'), L"\n");
    }
    std::vector<std::u16string> lines = log.Lines();
    // START, the cut message and EXIT: what is cut off does not run on into a further line.
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[1].size(), trelvik::kTraceLineCapacity - 1);
    EXPECT_EQ(lines[1].substr(lines[1].size() - 3), u"m\r\n");
}

struct MaskCase {
    int mask;
    std::vector<std::string> scopes;  // the scopes expected in the log, in order
};

// WithParamInterface instead of TestWithParam, because the fixture already derives from
// ::testing::Test and must not get a second one.
class TraceMaskTest : public TraceLogFixture, public ::testing::WithParamInterface<MaskCase> {};

TEST_P(TraceMaskTest, OnlyCategoriesInTheMaskAreWritten) {
    ScopedTraceLog log(folder_, GetParam().mask);
    {
        CTraceScope ui(L"CTrelvikDlg::OnInitDialog", trelvik::kTraceUi);
        // Destroyed before ui, in reverse order of declaration, so with mask 3 its EXIT line comes
        // first.
        CTraceScope device(L"CFlashInfo::FFU_Erase", trelvik::kTraceDevice);
        trelvik::TraceWrite(device, L"value ", 1, L"\n");
    }
    std::vector<std::u16string> expected;
    uint32_t id = trelvik::platform::CurrentThreadId();
    // Splits at the first space, so a scope name in the parameters must contain none:
    // "CFlashInfo::FFU_Erase value 1" gives the name "CFlashInfo::FFU_Erase" and the text "value
    // 1".
    for (const std::string& scope : GetParam().scopes) {
        expected.push_back(Prefix(id, scope.substr(0, scope.find(' '))) +
                           U16(scope.substr(scope.find(' ') + 1)) + u"\r\n");
    }
    // Holds for mask 0 too: the file is created and stays empty.
    EXPECT_TRUE(fs::exists(folder_.path() / "Trelvik.log"));
    EXPECT_EQ(log.Lines(), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Masks, TraceMaskTest,
    ::testing::Values(
        MaskCase{0, {}},
        MaskCase{
            1, {"CTrelvikDlg::OnInitDialog START --->>>", "CTrelvikDlg::OnInitDialog EXIT <<<---"}},
        MaskCase{2,
                 {"CFlashInfo::FFU_Erase START --->>>", "CFlashInfo::FFU_Erase value 1",
                  "CFlashInfo::FFU_Erase EXIT <<<---"}},
        MaskCase{3,
                 {"CTrelvikDlg::OnInitDialog START --->>>", "CFlashInfo::FFU_Erase START --->>>",
                  "CFlashInfo::FFU_Erase value 1", "CFlashInfo::FFU_Erase EXIT <<<---",
                  "CTrelvikDlg::OnInitDialog EXIT <<<---"}}),
    [](const auto& info) { return "Mask" + std::to_string(info.param.mask); });

TEST_F(TraceLogFixture, NoConfigurationMeansNoTracing) {
    trelvik::platform::SetExecutableFolderForTesting(folder_.WideFolder());
    // A configuration left behind by another test would supply its own mask, so the test stops
    // here if there is one.
    ASSERT_EQ(g_pIniFile, nullptr);
    trelvik::OpenTraceLog(trelvik::ConfiguredTraceCategories());
    EXPECT_FALSE(trelvik::TraceEnabled(trelvik::kTraceUi | trelvik::kTraceDevice));
    { CTraceScope scope(L"CTrelvikDlg::InitUI", trelvik::kTraceUi); }
    trelvik::CloseTraceLog();
    trelvik::platform::SetExecutableFolderForTesting(std::nullopt);
    EXPECT_TRUE(fs::exists(folder_.path() / "Trelvik.log"));
    EXPECT_EQ(folder_.Read("Trelvik.log"), "");
}

// No statement follows the throw, so the EXIT line can only come from the scope's destructor while
// the stack unwinds.
void ThrowInsideScope() {
    CTraceScope scope(L"CMpFlow2::MP_UpdateEeprom", trelvik::kTraceDevice);
    throw std::runtime_error("device gone");
}

TEST_F(TraceLogFixture, ExitWrittenWhenLeftByException) {
    ScopedTraceLog log(folder_, 2);
    EXPECT_THROW(ThrowInsideScope(), std::runtime_error);
    std::u16string prefix =
        Prefix(trelvik::platform::CurrentThreadId(), "CMpFlow2::MP_UpdateEeprom");
    EXPECT_EQ(log.Lines(), (std::vector<std::u16string>{prefix + u"START --->>>\r\n",
                                                        prefix + u"EXIT <<<---\r\n"}));
}

TEST_F(TraceLogFixture, EmptiedAtEachOpenEvenWhenReadOnly) {
    auto file = folder_.Write("Trelvik.log", "left over from the last run");
    // Old text and no write permission: opening has to give the owner write access back as well as
    // empty the file.
    fs::permissions(file, fs::perms::owner_read);
    {
        ScopedTraceLog log(folder_, 1);
        EXPECT_EQ(log.Bytes(), "");
        EXPECT_NE(fs::status(file).permissions() & fs::perms::owner_write, fs::perms::none);
        // Declared after log and so destroyed before it, which gets its EXIT line into the file.
        // That text is what the second open must remove.
        CTraceScope scope(L"CDetailDlg::InitUI", trelvik::kTraceUi);
    }
    EXPECT_NE(folder_.Read("Trelvik.log"), "");
    ScopedTraceLog again(folder_, 1);
    EXPECT_EQ(again.Bytes(), "");
}

TEST_F(TraceLogFixture, NothingWrittenAfterClose) {
    { ScopedTraceLog log(folder_, 1); }
    // Uses the category that was on in the closed log, so the silence comes from the close and not
    // from the mask.
    CTraceScope scope(L"CDetailDlg::OnCancel", trelvik::kTraceUi);
    trelvik::TraceWrite(scope, L"late\n");
    EXPECT_EQ(folder_.Read("Trelvik.log"), "");
}

TEST_F(TraceLogFixture, FileThatCannotBeCreatedTurnsTracingOffSilently) {
    // A directory bearing the log's name keeps the file from being created there. Scopes and
    // writes must still run without throwing.
    fs::create_directory(folder_.path() / "Trelvik.log");
    {
        ScopedTraceLog log(folder_, 3);
        CTraceScope scope(L"CDetailDlg::InitUI", trelvik::kTraceUi);
        trelvik::TraceWrite(scope, L"x\n");
    }
    EXPECT_TRUE(fs::is_empty(folder_.path() / "Trelvik.log"));

    TempFolder other;
    // Now the folder itself is missing, and opening the log must not bring it back.
    fs::remove(other.path());
    {
        ScopedTraceLog log(other, 3);
        CTraceScope scope(L"CDetailDlg::InitUI", trelvik::kTraceUi);
    }
    EXPECT_FALSE(fs::exists(other.path()));
}

TEST_F(TraceLogFixture, ConcurrentLinesNeverInterleave) {
    ScopedTraceLog log(folder_, 3);
    constexpr int kLinesPerThread = 200;
    // With the prefix and the number these lines stay below 511 units, so they are not cut and can
    // be compared whole.
    const std::wstring longText(300, L'L');
    // Each thread stores into its own element, and both are joined before the ids are read, so no
    // lock is needed.
    uint32_t ids[2] = {};
    auto writer = [&](int index, const wchar_t* name, uint32_t category) {
        ids[index] = trelvik::platform::CurrentThreadId();
        CTraceScope scope(name, category);
        for (int i = 0; i < kLinesPerThread; ++i) {
            trelvik::TraceWrite(scope, index == 0 ? std::wstring(L"short") : longText, L" ", i,
                                L"\n");
        }
    };
    std::thread ui(writer, 0, L"CTrelvikDlg::InitUI", trelvik::kTraceUi);
    std::thread device(writer, 1, L"CFlashInfo::FFU_Erase", trelvik::kTraceDevice);
    ui.join();
    device.join();

    // Each thread's lines, in its own order, must appear whole.
    std::vector<std::u16string> expected[2];
    const char* names[2] = {"CTrelvikDlg::InitUI", "CFlashInfo::FFU_Erase"};
    for (int t = 0; t < 2; ++t) {
        std::u16string prefix = Prefix(ids[t], names[t]);
        expected[t].push_back(prefix + u"START --->>>\r\n");
        for (int i = 0; i < kLinesPerThread; ++i) {
            expected[t].push_back(prefix + (t == 0 ? u"short" : std::u16string(300, u'L')) + u" " +
                                  U16(std::to_string(i)) + u"\r\n");
        }
        expected[t].push_back(prefix + u"EXIT <<<---\r\n");
    }
    std::vector<std::u16string> seen[2];
    for (const std::u16string& line : log.Lines()) {
        // Whatever does not begin with the first thread's prefix goes to the second list, so a
        // torn line still ends up in a comparison and fails it. The order between the two threads
        // is left open.
        int t = line.starts_with(Prefix(ids[0], names[0])) ? 0 : 1;
        seen[t].push_back(line);
    }
    EXPECT_EQ(seen[0], expected[0]);
    EXPECT_EQ(seen[1], expected[1]);
}

}  // namespace
