// The production log: its CSV, its file (header once, appends only, whole lines) and two
// processes writing at once.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <thread>

#include "core/Crc32.h"
#include "platform/Paths.h"
#include "platform/Seams.h"
#include "platform/Text.h"
#include "production/ProductionLog.h"
#include "tests/support/SimFixture.h"
#include "tests/support/TempFolder.h"

namespace trelvik::testing {
namespace {

ProductionRecord SampleRecord(std::wstring serial) {
    ProductionRecord record;
    record.time = L"2026-12-16T09:05:03.042+01:00";
    record.station = L"line-3";
    record.program = L"trelvik 2.04";
    record.target = L"FLASH USB";
    record.operation = L"program";
    record.file = L"image.bin";
    record.serial = std::move(serial);
    record.outcome = L"started";
    return record;
}

TEST(ProductionCsv, FieldsAreQuotedAsRfc4180AndWrittenAsUtf8) {
    struct Case {
        std::wstring text;
        std::string field;
    };
    const Case cases[] = {
        {L"plain.bin", "plain.bin"},
        {L"a,b.bin", "\"a,b.bin\""},
        {L"say \"hi\".bin", "\"say \"\"hi\"\".bin\""},
        {L"caf\u00E9, \"x\".bin", "\"caf\xC3\xA9, \"\"x\"\".bin\""},
        {L"two\nlines", "\"two\nlines\""},
        {L"", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CsvField(c.text), c.field);
    }
}

TEST(ProductionCsv, ARecordIsOneLineAndReadsBackAsWritten) {
    ProductionRecord record = SampleRecord(L"SN0001");
    record.file = L"C:\\images\\caf\u00E9, \"gold\".bin";
    record.result = L"Detect Device Fail!\n\nPlease Insert Card Reader";
    const std::string line = FormatRecordLine(record);
    EXPECT_EQ(line.find('\n'), line.size() - 1) << "one physical line, ended by CR LF";
    EXPECT_EQ(line.substr(line.size() - 2), "\r\n");

    const auto rows = ParseCsv(HeaderLine() + line);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].size(), kProductionColumns.size());
    EXPECT_EQ(rows[0][0], "time");
    EXPECT_EQ(rows[0][14], "duration_ms");
    EXPECT_FALSE(RecordFromFields(rows[0])) << "the header is no record";
    const std::optional<ProductionRecord> back = RecordFromFields(rows[1]);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->file, record.file);
    EXPECT_EQ(back->serial, L"SN0001");
    EXPECT_EQ(back->result, L"Detect Device Fail! Please Insert Card Reader");
}

TEST(ProductionCsv, ASpreadsheetShowsEveryFieldAsTextAndTheLogReadsTheOriginalBack) {
    // A controller's serial string, or a prefix, is outside input: a spreadsheet that opens the
    // log must never take it for a formula or print its control characters raw.
    const std::wstring values[] = {
        L"=HYPERLINK(\"http://evil\",\"x\")",
        L"+cmd|x!A0",
        L"@SUM(1+1)",
        L"-2+3",
        L"=1+2*0007",
        L"\tTAB",
        L"'already quoted",
        L"SN\x1B[31m\a001",
        L"DEL\x7F",
        L"\u241B is the picture of ESC, \u2426 a mark",
        L"\x1B\u241B\u2426\u241B",
        L"plain SN0001",
        L"",
    };
    for (const std::wstring& value : values) {
        ProductionRecord record = SampleRecord(value);
        record.station = value;
        const auto rows = ParseCsv(FormatRecordLine(record));
        ASSERT_EQ(rows.size(), 1u);
        for (const size_t column : {size_t{1}, size_t{8}}) {
            const std::string& field = rows[0][column];
            EXPECT_TRUE(field.empty() ||
                        std::string_view("=+-@\t\r").find(field[0]) == std::string_view::npos)
                << field;
            EXPECT_EQ(std::count_if(field.begin(), field.end(),
                                    [](char c) { return (c >= 0 && c < 0x20) || c == 0x7F; }),
                      0)
                << field;
        }
        const std::optional<ProductionRecord> back = RecordFromFields(rows[0]);
        ASSERT_TRUE(back);
        EXPECT_EQ(back->serial, value);
        EXPECT_EQ(back->station, value);
    }
    EXPECT_EQ(SpreadsheetSafe(L"=1+2"), L"'=1+2");
    EXPECT_EQ(SpreadsheetSafe(L"SN\x1B"), L"SN\u241B");
    EXPECT_EQ(SpreadsheetSafe(L"SN-1"), L"SN-1") << "only the first character matters";
}

TEST(ProductionCsv, TimeIsIso8601WithOffsetAndMilliseconds) {
    EXPECT_EQ(FormatIsoTime({2026, 12, 16, 9, 5, 3, 42, 60}), L"2026-12-16T09:05:03.042+01:00");
    EXPECT_EQ(FormatIsoTime({2026, 1, 2, 23, 59, 59, 999, -330}), L"2026-01-02T23:59:59.999-05:30");
    EXPECT_EQ(FormatIsoTime({2026, 6, 1, 0, 0, 0, 0, 0}), L"2026-06-01T00:00:00.000+00:00");
}

TEST(ProductionCsv, Crc32IsTheOneEveryToolPrints) {
    const std::string check = "123456789";
    EXPECT_EQ(
        Crc32Text(Crc32(std::span(reinterpret_cast<const uint8_t*>(check.data()), check.size()))),
        L"CBF43926");
    EXPECT_EQ(Crc32({}), 0u);
}

class ProductionLogFileFixture : public ::testing::Test {
  protected:
    TempFolder folder_;
    ProductionLog log_{folder_.WidePath("production.csv")};
};

TEST_F(ProductionLogFileFixture, HeaderOnceThenEveryRecordAppended) {
    ASSERT_TRUE(log_.Append(SampleRecord(L"A1")));
    ASSERT_TRUE(log_.Append(SampleRecord(L"A2")));
    const std::string text = folder_.Read("production.csv");
    EXPECT_EQ(text, HeaderLine() + FormatRecordLine(SampleRecord(L"A1")) +
                        FormatRecordLine(SampleRecord(L"A2")));
    const auto newest = log_.NewestRecords(1);
    ASSERT_EQ(newest.size(), 1u);
    EXPECT_EQ(newest[0].serial, L"A2");
}

// A log begun before the location column: its header and records have 15 fields. The reader
// takes them (location empty), appending goes on under the old header, and each append says
// where its line begins.
TEST_F(ProductionLogFileFixture, ALogWithoutTheLocationColumnIsReadAndAppendedTo) {
    auto withoutLocation = [](std::string line) {
        // The line ends in ",<location>\r\n"; the older form ended before that comma.
        const size_t comma = line.rfind(',');
        return line.substr(0, comma) + "\r\n";
    };
    ProductionRecord old = SampleRecord(L"OLD1");
    old.durationMs = L"1234";
    const std::string before =
        withoutLocation(HeaderLine()) + withoutLocation(FormatRecordLine(old));
    folder_.Write("production.csv", before);
    ProductionRecord located = SampleRecord(L"NEW1");
    located.location = L"1-3.1";
    uint64_t offset = 0;
    ASSERT_TRUE(log_.Append(located, nullptr, &offset));
    EXPECT_EQ(offset, before.size());
    EXPECT_EQ(folder_.Read("production.csv"), before + FormatRecordLine(located));

    const auto records = log_.NewestRecords(10);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].serial, L"OLD1");
    EXPECT_EQ(records[0].location, L"");
    EXPECT_EQ(records[0].durationMs, old.durationMs) << "the old columns stay where they were";
    EXPECT_EQ(records[1].location, L"1-3.1");
    const std::unique_ptr<ProductionLogSession> session = log_.Open();
    ASSERT_TRUE(session);
    session->VisitNewestFirst([](const ProductionRecord&) { return true; });
    EXPECT_EQ(session->Walked().foreignLines, 0u) << "the old header is this log's own";
    EXPECT_EQ(session->Walked().records, 2u);
}

// A record that is only in the system's cache is lost with the power: the serial it reserved
// could come back. Every append reaches the disk before it answers.
TEST_F(ProductionLogFileFixture, EveryAppendIsFlushedToTheDiskBeforeItAnswers) {
    for (const wchar_t* serial : {L"F1", L"F2"}) {
        const uint64_t before = platform::DiskFlushCount();
        ASSERT_TRUE(log_.Append(SampleRecord(serial)));
        EXPECT_EQ(platform::DiskFlushCount(), before + 1) << "one write, one flush";
    }
}

TEST_F(ProductionLogFileFixture, ALineCutShortNeitherCountsNorSwallowsTheNext) {
    // A power loss half-way through a write leaves a line without its end: cut at every byte of
    // a record with quoted fields, inside a quote or not.
    ProductionRecord cut = SampleRecord(L"A2");
    cut.file = L"C:\\images\\a, \"gold\".bin";
    cut.result = L"Update Flash Data Fail! (controller \"partly\" written)";
    const std::string line = FormatRecordLine(cut);
    const std::string whole = HeaderLine() + FormatRecordLine(SampleRecord(L"A1"));
    // Up to the CR: a line cut between its CR and LF holds the whole record.
    for (size_t at = 1; at + 1 < line.size(); ++at) {
        SCOPED_TRACE("cut after " + std::to_string(at) + " bytes: " + line.substr(0, at));
        folder_.Write("production.csv", whole + line.substr(0, at));
        ASSERT_TRUE(log_.Append(SampleRecord(L"A3")));
        const auto records = log_.NewestRecords(10);
        ASSERT_EQ(records.size(), 2u);
        EXPECT_EQ(records[0].serial, L"A1");
        EXPECT_EQ(records[1].serial, L"A3");
        // As any CSV reader takes the file: the cut line is one row of its own, marked, and the
        // next record is whole after it.
        const auto rows = ParseCsv(folder_.Read("production.csv"));
        ASSERT_EQ(rows.size(), 4u);
        EXPECT_EQ(rows[2].back(), kCutRecordMark);
        EXPECT_EQ(rows[3], ParseCsv(FormatRecordLine(SampleRecord(L"A3"))).front());
    }
}

TEST_F(ProductionLogFileFixture, TheWalkBackwardsCrossesBlocksAndStopsWhenAsked) {
    // More than one read block of records, so lines straddle the block boundary.
    std::string text = HeaderLine();
    for (int i = 0; i < 1500; ++i) {
        text += FormatRecordLine(SampleRecord(L"S" + std::to_wstring(i)));
    }
    ASSERT_GT(text.size(), 2u * 64 * 1024);
    folder_.Write("production.csv", text);

    std::vector<std::wstring> seen;
    {
        // The session holds the log's lock, which even this process waits for.
        std::unique_ptr<ProductionLogSession> session = log_.Open();
        ASSERT_TRUE(session);
        session->VisitNewestFirst([&](const ProductionRecord& record) {
            seen.push_back(record.serial);
            return true;
        });
    }
    ASSERT_EQ(seen.size(), 1500u);
    for (size_t i = 0; i < seen.size(); ++i) {
        ASSERT_EQ(seen[i], L"S" + std::to_wstring(1499 - i));
    }
    EXPECT_EQ(log_.NewestRecords(3).size(), 3u) << "the walk stops when told";
}

TEST_F(ProductionLogFileFixture, AFolderInTheWayIsReportedNotIgnored) {
    std::filesystem::create_directories(folder_.path() / "production.csv");
    std::wstring reason;
    EXPECT_FALSE(log_.Append(SampleRecord(L"A1"), &reason));
    EXPECT_FALSE(reason.empty());
}

// Two appenders started at once on production.csv in the folder, tagged "first" and "second",
// each making `count` records (reservations with "reserve" among the options); waits for both.
void RunTwoAppenders(const TempFolder& folder, const std::string& count,
                     const std::vector<std::string>& options = {}) {
    const std::string appender = platform::WideToNative(platform::ExecutableFolder()) +
                                 SimFixture::ProgramFileName("production_log_appender");
    std::vector<std::vector<std::string>> commands;
    for (const char* tag : {"first", "second"}) {
        commands.push_back(
            {appender, platform::WideToNative(folder.WidePath("production.csv")), count, tag});
        commands.back().insert(commands.back().end(), options.begin(), options.end());
    }
    SimFixture sim;
    for (const ProgramResult& run : sim.RunTogether(commands, std::chrono::minutes(5))) {
        EXPECT_EQ(run.status, 0) << run.standardError;
    }
}

TEST(ProductionLogProcesses, TwoProcessesAppendingAtOnceLeaveWholeLines) {
    TempFolder folder;
    RunTwoAppenders(folder, "1000");

    const std::string text = folder.Read("production.csv");
    const auto rows = ParseCsv(text);
    ASSERT_EQ(rows.size(), 2001u) << "one header and 2,000 records";
    EXPECT_EQ(rows[0],
              std::vector<std::string>(kProductionColumns.begin(), kProductionColumns.end()));
    std::set<std::string> serials;
    for (size_t i = 1; i < rows.size(); ++i) {
        std::optional<ProductionRecord> record = RecordFromFields(rows[i]);
        ASSERT_TRUE(record) << "line " << i << " is not a whole record";
        EXPECT_EQ(record->file,
                  L"image, \"" + record->station + L"\" " + std::wstring(200, L'x') + L".bin");
        serials.insert(platform::WideToNative(record->serial));
    }
    EXPECT_EQ(serials.size(), 2000u);
}

}  // namespace
}  // namespace trelvik::testing

namespace trelvik::testing {
namespace {

TEST(ProductionLogProcesses, TwoProcessesReservingAtOnceNeverShareASerial) {
    TempFolder folder;
    RunTwoAppenders(folder, "300", {"reserve"});
    std::set<std::wstring> serials;
    size_t reservations = 0;
    for (const ProductionRecord& record :
         ProductionLog(folder.WidePath("production.csv")).NewestRecords(1000)) {
        ++reservations;
        serials.insert(record.serial);
    }
    EXPECT_EQ(reservations, 600u);
    EXPECT_EQ(serials.size(), 600u) << "every reservation has a serial of its own";
    EXPECT_EQ(*serials.begin(), L"U000001");
    EXPECT_EQ(*serials.rbegin(), L"U000600");
}

}  // namespace
}  // namespace trelvik::testing
