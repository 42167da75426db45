// Self-checks of the program's registries: the string table, the message numbers, the notify
// rule and the library's entry-point table.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>

#include "app/TrelvikApp.h"
#include "core/Messages.h"
#include "core/Reports.h"
#include "core/StringTable.h"
#include "device/KxEntryPoints.h"
#include "platform/Files.h"
#include "platform/Text.h"
#include "tests/support/RecordingDialog.h"

namespace {

using trelvik::testing::PostedMessage;
using trelvik::testing::RecordingDialog;

TEST(StringTable, EveryIdentifierHasOneText) {
    std::set<uint32_t> seen;
    for (const trelvik::StringEntry& entry : trelvik::StringTable()) {
        EXPECT_TRUE(seen.insert(entry.id).second) << "duplicate " << entry.id;
        EXPECT_FALSE(std::wstring(entry.text).empty()) << entry.id;
        // Ties the lookup to the table: each identifier must lead back to its own text.
        EXPECT_EQ(trelvik::LoadStringText(entry.id), entry.text);
    }
    // These identifiers are used by name in the program. A missing one would not fail at run time:
    // LoadStringText answers an empty string, as checked at the end of this test.
    for (uint32_t id :
         {ids::kNotSupport, ids::kLoadKxLibFail, ids::kLoadKxFunFail, ids::kDetectDeviceFail,
          ids::kResetDeviceFail, ids::kMoreThanOneDevice, ids::kTooManyCharacters,
          ids::kLoadFlashDataFail, ids::kReadFlashFail, ids::kEraseFlashFail,
          ids::kUpdateFlashDataFail, ids::kReadFlashSucceed, ids::kEraseFlashSucceed,
          ids::kUpdateFlashSucceed, ids::kDownloadFlashSucceed, ids::kLoadEepromDataFail,
          ids::kLoadEfuseDataFail, ids::kEfuseDataInvalid}) {
        EXPECT_TRUE(seen.count(id)) << id;
    }
    EXPECT_EQ(trelvik::LoadStringText(41600), L"") << "an identifier without text";
}

TEST(StringTable, EveryResultHasAnExitStatusOfItsOwnOnLinux) {
    // A script on Linux sees only the identifier's low byte, so no two results may share one.
    // The names (42000 to 42099) are never results.
    std::map<uint32_t, uint32_t> byLowByte;
    for (const trelvik::StringEntry& entry : trelvik::StringTable()) {
        if (entry.id < ids::kNotSupport || (entry.id >= 42000 && entry.id < 42100)) {
            continue;
        }
        // 41704 has the low byte 232, so 41960, which is 256 higher, could not be a result as
        // well. On a clash emplace keeps the first entry, and it->second names the identifier met
        // earlier.
        const auto [it, added] = byLowByte.emplace(entry.id & 0xFF, entry.id);
        EXPECT_TRUE(added) << entry.id << " exits like " << it->second;
    }
}

TEST(Messages, NumbersAreUniqueAndAboveTheUserBase) {
    std::set<uint32_t> numbers;
    std::set<std::string_view> names;
    for (const trelvik::MessageName& m : trelvik::kMessages) {
        // 1024 is WM_USER; the message numbers below it belong to Windows itself.
        EXPECT_GT(m.number, 1024U) << m.name;
        EXPECT_TRUE(numbers.insert(m.number).second) << m.name;
        EXPECT_TRUE(names.insert(m.name).second) << m.name;
    }
}

TEST(ReportSinks, TheCommandLineRecordsOnlyFailuresAndNeverStops) {
    g_dwErrorCode = 0;
    trelvik::CommandLineReports reports;
    reports.Progress(50);
    reports.Success(41751);
    reports.Post(WM_DEVICE_IMAGE_CHANGED, 1);
    EXPECT_EQ(g_dwErrorCode, 0U);
    reports.Failure(41704);
    EXPECT_EQ(g_dwErrorCode, 41704U);
    reports.Fatal(41501);
    EXPECT_EQ(g_dwErrorCode, 41501U) << "the last failure wins";
    EXPECT_FALSE(reports.StopRequested()) << "command-line mode has no stop flag";
    g_dwErrorCode = 0;
}

TEST(ReportSinks, AWindowGetsEveryReportInOrderAndASuccessIsProgress100First) {
    g_dwErrorCode = 0;
    RecordingDialog dialog;
    trelvik::Reports& reports = dialog;
    reports.Progress(20);
    reports.Success(41751);
    reports.Failure(41704);
    reports.Fatal(41502);
    reports.Post(WM_FILE_IMAGE_LOADED, 0);
    EXPECT_EQ(dialog.Messages(), (std::vector<PostedMessage>{{WM_PROGRESS, 20},
                                                             {WM_PROGRESS, 100},
                                                             {WM_OP_SUCCEEDED, 41751},
                                                             {WM_OP_FAILED, 41704},
                                                             {WM_OP_FATAL, 41502},
                                                             {WM_FILE_IMAGE_LOADED, 0}}));
    EXPECT_EQ(g_dwErrorCode, 0U) << "a window's failures are not the exit status";
    EXPECT_FALSE(reports.StopRequested());
    dialog.SetStop(true);
    EXPECT_TRUE(reports.StopRequested());
}

// An operation's result, and everything after it, wait until its record is written; what the
// front end says about the record goes ahead of them.
TEST(ReportSinks, HeldReportsKeepTheResultAndWhatFollowsUntilReleased) {
    RecordingDialog dialog;
    {
        trelvik::HeldReports held(dialog);
        held.Progress(40);
        held.Failure(41704);
        held.Progress(0);
        EXPECT_EQ(dialog.Messages(), (std::vector<PostedMessage>{{WM_PROGRESS, 40}}));
        EXPECT_EQ(held.LastResultId(), 41704U);
        EXPECT_FALSE(held.Passed());
        held.PostAhead(WM_PRODUCTION_LOG_FAILED, 0);
        dialog.SetStop(true);
        EXPECT_TRUE(held.StopRequested()) << "the stop is the caller's";
        held.Release();
        held.Post(WM_DEVICE_IMAGE_CHANGED, 1);
    }
    EXPECT_EQ(dialog.Messages(), (std::vector<PostedMessage>{{WM_PROGRESS, 40},
                                                             {WM_PRODUCTION_LOG_FAILED, 0},
                                                             {WM_OP_FAILED, 41704},
                                                             {WM_PROGRESS, 0},
                                                             {WM_DEVICE_IMAGE_CHANGED, 1}}));
    trelvik::HeldReports unreleased(dialog);
    {
        trelvik::HeldReports inner(dialog);
        inner.Success(41751);
        EXPECT_TRUE(inner.Passed());
    }
    EXPECT_EQ(dialog.Messages().back(), (PostedMessage{WM_OP_SUCCEEDED, 41751}))
        << "what is still held goes out when the sink goes";
}

TEST(ReportSinks, QuietReportsDropEverythingAndMayIgnoreTheStop) {
    RecordingDialog dialog;
    dialog.SetStop(true);
    trelvik::QuietReports quiet(dialog, /*ignoreStop=*/false);
    quiet.Progress(10);
    quiet.Failure(41704);
    quiet.Success(41751);
    EXPECT_TRUE(dialog.Messages().empty());
    EXPECT_EQ(quiet.LastFailureId(), 41704U);
    EXPECT_TRUE(quiet.StopRequested());
    trelvik::QuietReports readBack(dialog, /*ignoreStop=*/true);
    EXPECT_FALSE(readBack.StopRequested()) << "a read after a stopped write still runs";
}

TEST(EntryPoints, EveryExportIsVisitedOnceAndOnlyTheParentAndLocationLookupsAreOptional) {
    KxEntryPoints table;
    std::set<std::string> required;
    std::set<std::string> optional;
    std::set<const void*> slots;
    trelvik::ForEachRequiredEntryPoint(table, [&](const char* name, auto& slot) {
        EXPECT_TRUE(required.insert(name).second) << name;
        EXPECT_TRUE(slots.insert(&slot).second) << name;
    });
    trelvik::ForEachOptionalEntryPoint(table, [&](const char* name, auto& slot) {
        EXPECT_TRUE(optional.insert(name).second) << name;
        EXPECT_TRUE(slots.insert(&slot).second) << name;
        EXPECT_TRUE(static_cast<const void*>(&slot) == &table.VSGetParentInst ||
                    static_cast<const void*>(&slot) == &table.VSGetInstLocation)
            << name;
    });
    EXPECT_EQ(required.size(), 29U);
    EXPECT_EQ(optional, (std::set<std::string>{"VSGetParentInst", "VSGetInstLocation"}));
    // Between them the two visit every slot of the table.
    EXPECT_EQ(slots.size(), sizeof(KxEntryPoints) / sizeof(void*));
}

}  // namespace

namespace {

// The README's table of exit codes is what production scripts read: keep it true.
TEST(ExitCodeTable, ReadmeAgreesWithTheProgram) {
    std::optional<std::string> readme = trelvik::platform::ReadWholeFile(
        trelvik::platform::NativeToWide(TRELVIK_SOURCE_DIR "/README.md"));
    ASSERT_TRUE(readme);
    std::istringstream lines(*readme);
    std::string line;
    int rows = 0;
    while (std::getline(lines, line)) {
        unsigned id = 0;
        int status = 0;
        // One byte more than the 255 characters the scan may store, for the closing zero. The scan
        // ends at the next bar or at an opening parenthesis, so a remark in parentheses is not
        // taken as part of the text.
        char text[256] = {};
        // All three fields must be read: headings, rulers and prose fail at the first number and
        // are passed over, as is a row with the identifier 0.
        if (std::sscanf(line.c_str(), "| %u | %d | %255[^|(]", &id, &status, text) != 3 ||
            id == 0) {
            continue;
        }
        ++rows;
#ifdef _WIN32
        // The column is the Linux status; Windows exits with the identifier itself.
        EXPECT_EQ(trelvik::ExitStatusFor(id), static_cast<int>(id)) << id;
#else
        EXPECT_EQ(status, trelvik::ExitStatusFor(id)) << id;
#endif
        std::string documented(text);
        // Cuts the padding before the bar. For a text of spaces alone, find_last_not_of answers
        // npos, and npos + 1 wraps to 0, which clears the string.
        documented.erase(documented.find_last_not_of(' ') + 1);
        // The README gives the first line of the text.
        std::wstring full = trelvik::LoadStringText(id);
        // For a text of a single line, find answers npos and substr then takes all of it.
        EXPECT_EQ(trelvik::platform::NativeToWide(documented), full.substr(0, full.find(L'\n')))
            << id;
    }
    // A table in a changed layout would match no row, and the loop alone would then pass without
    // having compared anything.
    EXPECT_GT(rows, 0) << "the table was not found";
}

}  // namespace
