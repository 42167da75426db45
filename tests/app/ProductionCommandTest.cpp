// -P from the command line, as a production line's script runs it: consecutive serials in the
// controller, one line on standard output, a record of every attempt, and refusals that leave
// the controller untouched.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/BuildTarget.h"
#include "core/Crc32.h"
#include "platform/Process.h"
#include "platform/Text.h"
#include "production/ProductionLog.h"
#include "targets/DevTypeInfo.h"
#include "tests/support/ProgramFixture.h"
#include "tests/support/SimFixture.h"

namespace trelvik::testing {
namespace {

namespace fs = std::filesystem;

// Runs -P as a separate program against the simulated controller and compares five things: exit
// status, both output streams, the flash, the journal of library calls and the production log.
// Each test writes its settings into the temporary folder, starts the program one or more times
// and then looks at what is left behind. Folder and controller last for the whole test, so the
// saved "Next Serial", the used list lines and the log carry over from run to run. The set-up must
// come first, because it makes the image.bin that the runs are given; it also leaves a "read"
// record and library calls behind. A test that expects an empty journal therefore clears it just
// before the run.
int StatusOf(uint32_t id) {
    return platform::ExitStatusFor(id);
}

// Builds the closing line of standard error, newline included: 43001 with its text gives "43001 No
// serial number is left in the range!\n".
std::string ErrorLine(uint32_t id, const std::string& text) {
    return std::to_string(id) + " " + text + "\n";
}

// Holds what the tests need to work out the expected flash for themselves: the unstamped image and
// the target's own code for descriptor strings.
class ProductionCommandFixture : public ProgramFixture {
  protected:
    void SetUp() override {
        target_ = MakeDevTypeInfo(kTargetFlashUsb);
        // The image every unit gets: the controller as it comes, read once.
        image_ = ReadController("image.bin");
        // A fatal failure in SetUp keeps the test body from running, so no test goes on with an
        // empty image.
        ASSERT_FALSE(image_.empty());
    }

    // Replaces the whole file, so a "Next Serial" saved by an earlier run is lost. Callers end
    // each line with CRLF; an empty argument leaves a section without keys.
    void Configure(const std::string& production) {
        folder_.Write("config.ini", "[Trelvik Production]\r\n" + production);
    }
    // Takes the serial out of the simulated flash itself, so it checks the program's output
    // independently.
    std::wstring FlashSerial() {
        std::vector<uint8_t> flash = sim_.Memory(0, "flash");
        return target_->GetSerialNumber(flash);
    }
    // Opens the log anew on each call and so sees what the last run appended. The oldest record
    // comes first; the limit is far above what a test writes.
    std::vector<ProductionRecord> Records() const {
        return ProductionLog(folder_.WidePath("production.csv")).NewestRecords(100000);
    }
    // Keeps the log's order, so back() is the newest match, and leaves out the "read" record of
    // the set-up.
    std::vector<ProductionRecord> ProgramRecords(std::wstring_view outcome) const {
        std::vector<ProductionRecord> found;
        for (const ProductionRecord& record : Records()) {
            if (record.operation == L"program" && record.outcome == outcome) {
                found.push_back(record);
            }
        }
        return found;
    }

    std::unique_ptr<CDevTypeInfo> target_;
    // The bytes of image.bin before any serial is stamped into them.
    std::string image_;
};

TEST_F(ProductionCommandFixture, RunAfterRunGivesTheNextSerialAndRecordsIt) {
    Configure("Serial Prefix=VT\r\nSerial Digits=6\r\nNext Serial=100\r\n");
    // The settings are written once, before the loop: the second run can reach 101 only through
    // what the first one saved. Six digits turn 100 into "000100".
    for (const char* serial : {"VT000100", "VT000101", "VT000102"}) {
        const ProgramResult run = Run({"-P", "image.bin"});
        ASSERT_EQ(run.status, 0) << run.standardError;
        EXPECT_EQ(run.standardOutput, std::string(serial) + "\n");
        EXPECT_EQ(run.standardError, "");
        EXPECT_EQ(FlashSerial(), platform::NativeToWide(serial));
        // Nothing but the serial changed: the stamped image is the file with its new string.
        std::vector<uint8_t> expected(image_.begin(), image_.end());
        // Starts from the file's bytes and not from the previous flash, so leftovers of the serial
        // before would show as a difference.
        target_->SetDescriptorStrings(expected, L"Vostrel", L"Vostrel Card Reader",
                                      platform::NativeToWide(serial));
        EXPECT_EQ(sim_.Memory(0, "flash"), expected);
    }
    // Serials 100, 101 and 102 are used, so 103 is saved.
    EXPECT_NE(folder_.Read("config.ini").find("Next Serial=103\r\n"), std::string::npos);

    const auto started = ProgramRecords(L"started");
    const auto passed = ProgramRecords(L"passed");
    // Fatal, because the loop below indexes both vectors up to 2.
    ASSERT_EQ(started.size(), 3u);
    ASSERT_EQ(passed.size(), 3u);
    const std::vector<uint8_t> flash = sim_.Memory(0, "flash");
    // The flash holds only the last unit, so only the newest record can be compared with it. This
    // checksum covers the stamped image, the next one the file as it was given.
    EXPECT_EQ(passed.back().imageCrc32, Crc32Text(Crc32(flash))) << "the image as written";
    EXPECT_EQ(passed.back().fileCrc32,
              Crc32Text(Crc32(
                  std::span(reinterpret_cast<const uint8_t*>(image_.data()), image_.size()))));
    // Runs follow one another and each adds one "started" and one "passed" record, so equal
    // indexes belong to the same run.
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(started[i].serial, passed[i].serial);
        // Equal checksums show that the stamped image was already settled when its serial was
        // reserved.
        EXPECT_EQ(started[i].imageCrc32, passed[i].imageCrc32) << "the reservation names the image";
        EXPECT_EQ(passed[i].resultId, L"41754");
        EXPECT_EQ(passed[i].vid, L"F7E1");
        EXPECT_EQ(passed[i].pid, L"0C31");
        // The time varies from run to run, so only its presence is checked.
        EXPECT_FALSE(passed[i].durationMs.empty());
    }
    const auto all = Records();
    ASSERT_FALSE(all.empty());
    // The oldest record comes from the read in SetUp.
    EXPECT_EQ(all.front().operation, L"read") << "-R is recorded too";
    EXPECT_EQ(all.front().outcome, L"passed");
}

TEST_F(ProductionCommandFixture, AListGivesItsLinesInOrderUntilItIsUsedUp) {
    folder_.Write("serials.txt", "LIST-A\nLIST-B\n");
    Configure("Serial List=serials.txt\r\n");
    EXPECT_EQ(Run({"-P", "image.bin"}).standardOutput, "LIST-A\n");
    EXPECT_EQ(Run({"-P", "image.bin"}).standardOutput, "LIST-B\n");
    EXPECT_EQ(FlashSerial(), L"LIST-B");
    // The two good runs left their calls in the journal; without this the check for an untouched
    // controller would fail.
    sim_.ClearJournal();
    const ProgramResult used = Run({"-P", "image.bin"});
    EXPECT_EQ(used.status, StatusOf(43001));
    EXPECT_EQ(used.standardError, ErrorLine(43001, "No serial number is left in the range!"));
    EXPECT_EQ(used.standardOutput, "");
    EXPECT_TRUE(sim_.Journal().empty()) << "the controller was not touched";
    EXPECT_EQ(FlashSerial(), L"LIST-B");
}

// A line's scripts read the serial from standard output and the label printer from the log: both
// must be what the controller holds, whichever editor saved the settings.
TEST_F(ProductionCommandFixture, TheSerialPrintedLoggedAndStampedIsOneText) {
    // The blank line and the line with one space must not count as serials, so the first case
    // gives SN001 and then SN002. The byte 0xC4 followed by "C" is not valid UTF-8 and is read in
    // the code page; it must come out as C3 84, the same letter in UTF-8. The literals are split
    // after the escapes because B and C are hex digits and would be taken into them.
    const struct {
        const char* why;
        std::string production;
        std::string list;
        std::vector<std::string> serials;  // UTF-8, one per run
    } cases[] = {
        {"a list with a byte-order mark and a blank CRLF line",
         "Serial List=bom.txt\r\n",
         "\xEF\xBB\xBFSN001\r\n\r\n \r\nSN002\r\n",
         {"SN001", "SN002"}},
        {"a UTF-8 prefix",
         "Serial Prefix=\xC3\x84"
         "B\r\nSerial Digits=4\r\nNext Serial=7\r\n",
         "",
         {"\xC3\x84"
          "B0007",
          "\xC3\x84"
          "B0008"}},
        {"a prefix in the code page (0xC4)",
         "Serial Prefix=\xC4"
         "C\r\nSerial Digits=4\r\nNext Serial=7\r\n",
         "",
         {"\xC3\x84"
          "C0007"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        // Only the first case names this list; for the others it is written empty and not used.
        folder_.Write("bom.txt", c.list);
        Configure(c.production);
        for (const std::string& serial : c.serials) {
            const ProgramResult run = Run({"-P", "image.bin"});
            ASSERT_EQ(run.status, 0) << run.standardError;
            EXPECT_EQ(run.standardOutput, serial + "\n");
            EXPECT_EQ(FlashSerial(), platform::NativeToWide(serial));
            const auto passed = ProgramRecords(L"passed");
            ASSERT_FALSE(passed.empty());
            // The log grows across the cases, so only its newest "passed" record belongs to this
            // run.
            EXPECT_EQ(passed.back().serial, platform::NativeToWide(serial));
        }
    }
}

TEST_F(ProductionCommandFixture, RefusalsComeBeforeTheControllerIsTouched) {
    struct Case {
        const char* why;
        std::string production;
        uint32_t id;
        const char* text;
    };
    // Each row breaks one thing. "1e3" must not pass as 1, which a parser that stops at the first
    // odd character would make of it. With "Next Serial=5" and "Last Serial=4" the first number is
    // already past the end. /dev/zero has no end, so the list must be given up after a bounded
    // amount of reading.
    const Case cases[] = {
        {"no settings", "", 43000, "Production settings are missing or invalid!"},
        {"a number that is no number", "Next Serial=1e3\r\n", 43000,
         "Production settings are missing or invalid!"},
        {"a prefix line without its \"=\"", "Serial Prefix LN\r\nNext Serial=1\r\n", 43000,
         "Production settings are missing or invalid!"},
        {"range used up", "Next Serial=5\r\nLast Serial=4\r\n", 43001,
         "No serial number is left in the range!"},
        {"serial too long for the record",
         "Serial Prefix=" + std::string(70, 'S') + "\r\nNext Serial=1\r\n", 43002,
         "The serial number does not fit the image's record!"},
        {"a serial the record's code page cannot hold", "Serial List=cyrillic.txt\r\n", 43002,
         "The serial number does not fit the image's record!"},
        {"a list that is not UTF-8 text", "Serial List=latin1.txt\r\n", 43000,
         "Production settings are missing or invalid!"},
        {"log not writable", "Next Serial=1\r\nLog File=log-folder\r\n", 43003,
         "The production log cannot be written!"},
        {"a log re-saved with CR line ends", "Next Serial=1\r\nLog File=cr.csv\r\n", 43003,
         "The production log cannot be written!"},
        {"a log re-saved with ';' between fields", "Next Serial=1\r\nLog File=semicolon.csv\r\n",
         43003, "The production log cannot be written!"},
        {"a C1 control byte in the prefix", "Serial Prefix=\x85X\r\nNext Serial=1\r\n", 43000,
         "Production settings are missing or invalid!"},
        {"a list that never ends", "Serial List=/dev/zero\r\n", 43000,
         "Production settings are missing or invalid!"},
    };
    // What a spreadsheet saves of a log that held one reserved serial.
    const std::string header =
        "time,station,program,target,operation,file,file_crc32,image_crc32,serial,vid,pid,"
        "result_id,result,outcome,duration_ms";
    // Holds serial 1, the very number the settings offer next. Were the re-saved log taken for an
    // empty one, that serial could be given out twice.
    const std::string record =
        "2027-01-04T08:00:00.000+00:00,vm,trelvik 2.04,FLASH USB,program,image.bin,,,1,,,,,"
        "started,";
    // There is no LF at all, so a reader that splits at LF finds one single line.
    folder_.Write("cr.csv", header + "\r" + record + "\r");
    std::string semicolons = header + "\r\n" + record + "\r\n";
    // No field contains a comma, so this changes separators only.
    std::replace(semicolons.begin(), semicolons.end(), ',', ';');
    folder_.Write("semicolon.csv", semicolons);
    // A folder stands where the log file should be, so it cannot be opened for appending.
    fs::create_directories(folder_.path() / "log-folder");
    // Both would put "??001" on the controller.
    folder_.Write("cyrillic.txt",
                  "\xD0\xA1\xD0\x9D"
                  "001\n\xD0\x96\xD0\x96"
                  "001\n");
    // 0xE9 followed by "0" is not valid UTF-8. Unlike a prefix, a list has no fallback to the code
    // page.
    folder_.Write("latin1.txt",
                  "SN\xe9"
                  "001\nSN\xe9"
                  "002\n");
    // One copy serves all cases, so a change made by any of them also shows in those after it.
    const std::vector<uint8_t> before = sim_.Memory(0, "flash");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        Configure(c.production);
        sim_.ClearJournal();
        const ProgramResult run = Run({"-P", "image.bin"});
        EXPECT_EQ(run.status, StatusOf(c.id));
        // Only the end is compared, since the program may explain itself in lines before the
        // identifier.
        EXPECT_TRUE(run.standardError.ends_with(ErrorLine(c.id, c.text))) << run.standardError;
        EXPECT_EQ(run.standardOutput, "");
        EXPECT_TRUE(sim_.Journal().empty());
        EXPECT_EQ(sim_.Memory(0, "flash"), before);
    }
    EXPECT_TRUE(ProgramRecords(L"started").empty()) << "no serial was reserved";
    // Twelve cases less the three with 43003 leave nine; those three name a log that cannot take
    // the record.
    EXPECT_EQ(ProgramRecords(L"failed").size(), 9u) << "each refusal but the log's is recorded";
    EXPECT_EQ(folder_.Read("cr.csv"), header + "\r" + record + "\r") << "a log is never mended";
}

TEST_F(ProductionCommandFixture, AFailedUnitKeepsItsSerialAndTheNextUnitGetsANewOne) {
    Configure("Serial Prefix=F\r\nSerial Digits=3\r\nNext Serial=1\r\n");
    sim_.WriteScenario(
        "controller usb-stor vid=0xF7E1 pid=0x0C31 flash=64K mode=2\n"
        "fault VSWriteFlash2 from=3\n");
    const ProgramResult failed = Run({"-P", Path("image.bin")});
    EXPECT_NE(failed.status, 0);
    EXPECT_EQ(failed.standardOutput, "");
    const auto failures = ProgramRecords(L"failed");
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0].serial, L"F001");
    // The failure's own line ends standard error; the line before says what the unit holds.
    const size_t lastLine = failed.standardError.rfind('\n', failed.standardError.size() - 2);
    ASSERT_NE(lastLine, std::string::npos) << failed.standardError;
    // The search for the line before starts ahead of the final newline, so lastLine is the newline
    // that precedes the last line. The five characters after it are the identifier, which must be
    // the one in the log.
    EXPECT_EQ(failures[0].resultId,
              platform::NativeToWide(failed.standardError.substr(lastLine + 1, 5)));
    EXPECT_TRUE(failed.standardError.starts_with("trelvik: the controller is not the image, "))
        << failed.standardError;
    EXPECT_NE(failures[0].result.find(L"(controller not the image"), std::wstring::npos);

    sim_.WriteScenario("controller usb-stor vid=0xF7E1 pid=0x0C31 flash=64K mode=2\n");
    const ProgramResult next = Run({"-P", Path("image.bin")});
    ASSERT_EQ(next.status, 0) << next.standardError;
    // F001 stays used although no unit passed with it, because the failed unit may already hold
    // it.
    EXPECT_EQ(next.standardOutput, "F002\n");
}

TEST_F(ProductionCommandFixture, WithoutExactlyOneControllerNoSerialIsUsedAndNothingIsRead) {
    struct Case {
        const char* scenario;
        uint32_t id;
        const char* line;
    };
    const Case cases[] = {
        {"", 41511,
         "trelvik: no controller is attached; nothing was written and no serial was used\n"},
        {"controller usb-stor\ncontroller usb-stor\n", 41513,
         "trelvik: 2 controllers are attached; nothing was written and no serial was used\n"},
    };
    // With a list, any serial used up by mistake shows at once: the good run at the end would
    // print A2 or nothing.
    folder_.Write("list.txt", "A1\nA2\n");
    Configure("Serial List=list.txt\r\n");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        sim_.WriteScenario(c.scenario);
        // The second run shows that the first refusal left nothing behind that changes the answer.
        for (int run = 0; run < 2; ++run) {
            const ProgramResult refused = Run({"-P", "image.bin"});
            EXPECT_EQ(refused.status, StatusOf(c.id));
            EXPECT_EQ(refused.standardOutput, "");
            // What happened, then the identifier's line, and no word of a read-back.
            EXPECT_TRUE(refused.standardError.starts_with(c.line + std::to_string(c.id) + " "))
                << refused.standardError;
            EXPECT_EQ(std::count(refused.standardError.begin(), refused.standardError.end(), '\n'),
                      2)
                << refused.standardError;
        }
    }
    EXPECT_TRUE(ProgramRecords(L"started").empty());
    // Two scenarios with two runs each make four.
    EXPECT_EQ(ProgramRecords(L"failed").size(), 4u) << "each refusal is recorded";
    sim_.WriteScenario("controller usb-stor\n");
    const ProgramResult first = Run({"-P", "image.bin"});
    ASSERT_EQ(first.status, 0) << first.standardError;
    EXPECT_EQ(first.standardOutput, "A1\n");
}

TEST_F(ProductionCommandFixture, KilledRunsNeverRepeatASerialAndEveryAttemptIsInTheLog) {
    Configure("Serial Prefix=K\r\nSerial Digits=4\r\nNext Serial=1\r\n");
    // Kept to turn the settings back to "Next Serial=1" between runs.
    const std::string config = folder_.Read("config.ini");
    // Slow library calls spread the run's steps over time; each run is killed at a later moment:
    // before the reservation, after it, during the erase, the write, the verify, the reset.
    sim_.WriteScenario(
        "controller usb-stor vid=0xF7E1 pid=0x0C31 flash=64K mode=2\n"
        "latency * ms=25\n");
    int killed = 0;
    for (int limitMs : {20, 60, 120, 200, 300, 450, 600, 800, 1000, 1300, 1600, 2000}) {
        // The time limit ends the program from outside, at whatever step it has reached.
        const ProgramResult run =
            Run({"-P", Path("image.bin")}, std::chrono::milliseconds(limitMs));
        if (run.status != 0) {
            ++killed;
        }
        // Taken for 60, 120, 300, 450 and 600 ms. With the old number back in the settings, only
        // the log can tell the next run which serials are gone.
        if (limitMs % 3 == 0) {
            // As if the kill came before "Next Serial" was saved.
            folder_.Write("config.ini", config);
        }
    }
    // Runs without a limit and has to succeed, so the newest "started" record is its own.
    const ProgramResult last = Run({"-P", Path("image.bin")});
    ASSERT_EQ(last.status, 0) << last.standardError;

    const auto started = ProgramRecords(L"started");
    std::set<std::wstring> unique;
    for (const ProductionRecord& record : started) {
        EXPECT_TRUE(unique.insert(record.serial).second) << "serial repeated: " << record.serial;
    }
    // The last run accounts for one reservation, so two mean that at least one run with a limit
    // got that far.
    EXPECT_GE(started.size(), 2u) << "some runs reached the reservation";
    EXPECT_GT(killed, 0) << "some runs were killed";
    // Every reserved serial has its end recorded, or its run was killed before that.
    std::set<std::wstring> ended;
    for (const ProductionRecord& record : Records()) {
        if (record.operation == L"program" && record.outcome != L"started") {
            ended.insert(record.serial);
        }
    }
    size_t unended = 0;
    for (const std::wstring& serial : unique) {
        unended += ended.contains(serial) ? 0 : 1;
    }
    // At most and not equal: a run killed before its reservation counts as killed but leaves no
    // serial without an end.
    EXPECT_LE(unended, static_cast<size_t>(killed));
    // The newest reservation, the printed line and the flash must all name one serial.
    EXPECT_EQ(last.standardOutput, platform::WideToNative(started.back().serial) + "\n");
    EXPECT_EQ(FlashSerial(), started.back().serial);
}

}  // namespace
}  // namespace trelvik::testing
