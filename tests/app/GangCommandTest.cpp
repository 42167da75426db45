// The command line with four controllers attached at four USB positions, as a gang station runs
// it: --list, --at for each operation, --json's events, and the simulator's journal and
// memories showing that the other three controllers were never read, reset or written.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/StringTable.h"
#include "platform/Process.h"
#include "platform/Text.h"
#include "production/ProductionLog.h"
#include "targets/DevTypeInfo.h"
#include "tests/support/ProgramFixture.h"
#include "tests/support/SimFixture.h"

namespace trelvik::testing {
namespace {

// Expected statuses go through the same mapping as the program's own, so the tests name ids and
// never the exit numbers made from them.
int StatusOf(uint32_t id) {
    return platform::ExitStatusFor(id);
}

// Product identifiers of their own, so that --list shows which line is which controller.
constexpr const char* kFourPositions =
    "controller usb-stor pid=0x0C31 location=1-1\n"
    "controller usb-stor pid=0x0C32 location=1-2\n"
    "controller usb-stor pid=0x0C33 location=1-3.1\n"
    "controller usb-stor pid=0x0C34 location=1-3.2\n";
// Counts the lines of kFourPositions from zero, so index 2 is the third line, the one with 1-3.1.
// It serves both as the journal's controller number and as the index for Memory, and it must
// change together with kChosenLocation and the order of those lines.
constexpr size_t kChosen = 2;  // the controller at 1-3.1
constexpr const char* kChosenLocation = "1-3.1";

// The journal's calls made on the handles of each controller, in order: which controller an
// open gave a handle of is in its line, so every later call names its controller by the handle.
std::map<uint64_t, std::vector<std::string>> CallsByController(
    const std::vector<JournalRecord>& journal) {
    // A later open that returns the same handle value replaces the entry, so a call counts for the
    // controller that held the handle at that point of the journal. This is why the records must
    // be walked in order.
    std::map<uint64_t, uint64_t> owner;  // handle -> controller
    std::map<uint64_t, std::vector<std::string>> calls;
    for (const JournalRecord& record : journal) {
        // The prefix takes in every variant of the open call. An open that returned 0 gave no
        // handle, so it is left out and a controller with only failed opens has no entry in the
        // result.
        if (record.name.starts_with("VSOpenKx")) {
            if (record.ResultNumber() != 0) {
                owner[record.ResultNumber()] = record.Number("controller");
                calls[record.Number("controller")].push_back(record.name);
            }
            continue;
        }
        // A call without a handle argument can't be tied to a controller and is left out.
        if (record.arguments.contains("handle")) {
            const auto found = owner.find(record.Number("handle"));
            EXPECT_NE(found, owner.end()) << record.name << " on a handle no open gave";
            // The expectation above records a failure but does not stop the function, so the
            // iterator has to be tested again before it is dereferenced.
            if (found != owner.end()) {
                calls[found->second].push_back(record.name);
            }
        }
    }
    return calls;
}

// Each test starts from the four controllers of kFourPositions, with their flash contents kept in
// before_ and an empty journal. The tests then run the program and check the journal and the
// memories afterwards.
class GangCommandFixture : public ProgramFixture {
  protected:
    // The scenario has to be there before SetUp makes its first run of the program.
    GangCommandFixture() { sim_.WriteScenario(kFourPositions); }

    void SetUp() override {
        // Every memory as it comes, before any run: what the other three must still hold.
        const ProgramResult first = Run({"--list"});
        ASSERT_EQ(first.status, 0) << first.standardError;
        for (size_t i = 0; i < 4; ++i) {
            before_.push_back(sim_.Memory(i, "flash"));
            // The tests change bytes at 0x0100 and 0x0200 of a copy and use it as a whole image,
            // so the size is settled here. A fatal failure in SetUp keeps the test body from
            // running.
            ASSERT_EQ(before_.back().size(), 0x10000u);
        }
        // The --list run above has left its own calls in the journal; without this they would be
        // counted as calls of the run under test.
        sim_.ClearJournal();
    }

    // Only the identity questions reach the other controllers: a handle, its instance, and
    // the handle closed again. Their memories are byte for byte as before.
    void ExpectOthersUntouched() const {
        const auto calls = CallsByController(sim_.Journal());
        for (size_t i = 0; i < 4; ++i) {
            if (i == kChosen) {
                continue;
            }
            // A controller that never gave a handle has no entry, which is as good as one asked
            // only the identity questions.
            if (const auto found = calls.find(i); found != calls.end()) {
                for (const std::string& name : found->second) {
                    EXPECT_TRUE(name == "VSOpenKxUsbStor" || name == "VSGetHandleInst" ||
                                name == "VSClose")
                        << "controller " << i << " was asked " << name;
                }
            }
            // The memory is compared as well as the calls, so a change shows whichever call made
            // it.
            EXPECT_EQ(sim_.Memory(i, "flash"), before_[i]) << "controller " << i;
        }
    }

    // Splits the output at its newlines. For "a\nb" the first pass takes "a" and moves to 2; the
    // second finds no newline, and substr cuts the oversized length down to the rest, "b". A
    // newline at the very end adds no empty last line.
    std::vector<std::string> Events(const ProgramResult& run) const {
        std::vector<std::string> lines;
        size_t start = 0;
        while (start < run.standardOutput.size()) {
            const size_t end = run.standardOutput.find('\n', start);
            lines.push_back(run.standardOutput.substr(start, end - start));
            start = end == std::string::npos ? run.standardOutput.size() : end + 1;
        }
        return lines;
    }

    // Flash contents by controller index, as SetUp found them; the tests copy from it and leave it
    // unchanged.
    std::vector<std::vector<uint8_t>> before_;
};

TEST_F(GangCommandFixture, ListNamesEachControllerWhereItIsInIndexOrder) {
    ProgramResult run = Run({"--list"});
    ASSERT_EQ(run.status, 0) << run.standardError;
    EXPECT_EQ(run.standardOutput, "1-1\t0C31\n1-2\t0C32\n1-3.1\t0C33\n1-3.2\t0C34\n");
    EXPECT_EQ(run.standardError, "");

    // Unplugged, a controller is no longer listed; plugged in again, it comes last.
    sim_.Plug(1, false);
    run = Run({"--list"});
    EXPECT_EQ(run.standardOutput, "1-1\t0C31\n1-3.1\t0C33\n1-3.2\t0C34\n");
    // The simulator's number for the controller stays 1 through unplugging and plugging in; only
    // its place in the list changes.
    sim_.Plug(1, true);
    run = Run({"--list"});
    EXPECT_EQ(run.standardOutput, "1-1\t0C31\n1-3.1\t0C33\n1-3.2\t0C34\n1-2\t0C32\n");

    // The events name the same, as JSON.
    run = Run({"--json", "--list"});
    ASSERT_EQ(run.status, 0) << run.standardError;
    const std::vector<std::string> events = Events(run);
    // One start event, four controllers and one result. The controllers are events 1 to 4, and 1-2
    // is event 4 because it was plugged in again last.
    ASSERT_EQ(events.size(), 6u) << run.standardOutput;
    EXPECT_EQ(events[1], R"({"event":"controller","location":"1-1","product_id":"0C31"})");
    EXPECT_EQ(events[4], R"({"event":"controller","location":"1-2","product_id":"0C32"})");
    EXPECT_TRUE(events[5].starts_with(R"({"event":"result","id":0,)")) << events[5];
}

TEST_F(GangCommandFixture, EachOperationAtALocationWorksOnThatControllerOnly) {
    folder_.Write("config.ini",
                  "[Trelvik Production]\r\nSerial Prefix=GS\r\nSerial Digits=4\r\nNext "
                  "Serial=7\r\n");
    // The image to write: the chosen controller's own, with one code byte changed.
    std::vector<uint8_t> image = before_[kChosen];
    // An exclusive or with a value other than zero always changes the byte, so the image is sure
    // to differ from what the controller holds and a write that did nothing would be noticed.
    image[0x0100] ^= 0x5A;
    folder_.Write("image.bin", std::string(image.begin(), image.end()));
    const std::unique_ptr<CDevTypeInfo> target = MakeDevTypeInfo(kTargetFlashUsb);

    struct Case {
        const char* option;
        std::string file;
        std::string output;  // standard output
    };
    // The order matters: -R must run before anything is written, -C compares with what -W has just
    // stored, and -P comes last because it stamps strings into the flash. Prefix GS, four digits
    // and next serial 7 make GS0007.
    const std::vector<Case> cases = {
        {"-R", Path("read.bin"), ""},
        {"-W", Path("image.bin"), ""},
        {"-C", Path("image.bin"), ""},
        {"-P", Path("image.bin"), "GS0007\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.option);
        // Cleared for each case, so that the calls checked below belong to this operation alone.
        sim_.ClearJournal();
        const ProgramResult run = Run({"--at", kChosenLocation, c.option, c.file});
        ASSERT_EQ(run.status, 0) << run.standardError;
        EXPECT_EQ(run.standardOutput, c.output);
        ExpectOthersUntouched();
        // The subscript makes an empty list for a controller that has no entry, so an operation
        // that never reached the chosen one fails here.
        EXPECT_FALSE(CallsByController(sim_.Journal())[kChosen].empty());
    }
    // Compared with the contents from before the write, although the flash has changed since: the
    // read was the first case.
    EXPECT_EQ(folder_.Read("read.bin"),
              std::string(before_[kChosen].begin(), before_[kChosen].end()));
    // After -P the flash is the image plus the three descriptor strings, the serial among them.
    // The expected bytes are built with the target's own stamping, and all the other bytes must
    // equal the image.
    std::vector<uint8_t> stamped = image;
    target->SetDescriptorStrings(stamped, L"Vostrel", L"Vostrel Card Reader", L"GS0007");
    EXPECT_EQ(sim_.Memory(kChosen, "flash"), stamped);

    // Every record names the location it was made at, in the log's last column.
    const std::vector<ProductionRecord> records =
        ProductionLog(folder_.WidePath("production.csv")).NewestRecords(100);
    // The limit of 100 lies well above the five records, so a surplus record would show in the
    // count.
    ASSERT_EQ(records.size(), 5u);  // read, download, compare, program started and passed
    for (const ProductionRecord& record : records) {
        EXPECT_EQ(record.location, L"1-3.1") << record.operation;
    }
}

TEST_F(GangCommandFixture, AResetMovesTheIndicesAndTheWriteFollowsItsController) {
    std::vector<uint8_t> image = before_[kChosen];
    image[0x0200] ^= 0x01;
    folder_.Write("image.bin", std::string(image.begin(), image.end()));
    const ProgramResult run = Run({"--at", kChosenLocation, "-W", Path("image.bin")});
    ASSERT_EQ(run.status, 0) << run.standardError;
    EXPECT_EQ(sim_.Memory(kChosen, "flash"), image);
    ExpectOthersUntouched();

    // Before its reset the controller was index 2; it came back behind the other three, and
    // the reopen found it there, at index 3, by its location.
    const std::vector<JournalRecord> journal = sim_.Journal();
    std::vector<uint64_t> indices;
    bool reset = false;
    for (const JournalRecord& record : journal) {
        // Once set, the flag stays set; either of the two reset calls counts.
        reset = reset || record.name == "VSRst2FlashCode" || record.name == "VSDmResetFlash";
        if (record.name == "VSOpenKxUsbStor" && record.ResultNumber() != 0 &&
            record.Number("controller") == kChosen) {
            indices.push_back(record.Number("index"));
            // The first successful open after the reset is the reopen in question. Stopping here
            // makes it the last element, so later opens can't take its place.
            if (reset) {
                break;
            }
        }
    }
    ASSERT_TRUE(reset);
    // One open before the reset and one after it are needed, or front and back would be the same
    // element.
    ASSERT_GE(indices.size(), 2u);
    EXPECT_EQ(indices.front(), 2u);
    EXPECT_EQ(indices.back(), 3u);
}

TEST_F(GangCommandFixture, NoControllerAtTheLocationIsRefusedBeforeAnythingIsRead) {
    folder_.Write("config.ini",
                  "[Trelvik Production]\r\nSerial Prefix=GS\r\nSerial Digits=4\r\nNext "
                  "Serial=7\r\n");
    folder_.Write("image.bin", std::string(before_[0].begin(), before_[0].end()));
    const std::string refusal = "43040 No controller is at the location!\n";
    struct Case {
        std::vector<std::string> arguments;
        std::string errorLines;
    };
    // 1-3 is the beginning of both 1-3.1 and 1-3.2 but no controller's whole location, so a match
    // on the prefix would be caught here.
    const std::vector<Case> cases = {
        {{"--at", "1-4", "-R", Path("x.bin")}, "trelvik: no controller is at 1-4\n" + refusal},
        {{"--at", "1-3", "-W", Path("image.bin")},
         "trelvik: no controller was opened, so nothing was written\n"
         "trelvik: no controller is at 1-3\n" +
             refusal},
        {{"--at", "2-1", "-P", Path("image.bin")},
         "trelvik: no controller is at 2-1; nothing was written and no serial was used\n" +
             refusal},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments[1]);
        sim_.ClearJournal();
        const ProgramResult run = Run(c.arguments);
        EXPECT_EQ(run.status, StatusOf(ids::kNoControllerAtLocation));
        EXPECT_EQ(run.standardError, c.errorLines);
        // No controller is exempt here, not even the one at 1-3.1: with no match, none may be
        // asked more than its identity.
        for (const auto& [controller, calls] : CallsByController(sim_.Journal())) {
            for (const std::string& name : calls) {
                EXPECT_TRUE(name == "VSOpenKxUsbStor" || name == "VSGetHandleInst" ||
                            name == "VSClose")
                    << "controller " << controller << " was asked " << name;
            }
        }
    }
    // The refused -P used no serial: its record is a failure without one.
    for (const ProductionRecord& record :
         ProductionLog(folder_.WidePath("production.csv")).NewestRecords(100)) {
        // A started record would mean that the refused -P had got as far as beginning a unit.
        EXPECT_NE(record.outcome, L"started");
        // Reads as an implication: if the operation is program, the serial must be empty.
        EXPECT_EQ(record.serial.empty() || record.operation != L"program", true);
    }
    // Without --at the four are still refused as more than one.
    EXPECT_EQ(Run({"-R", Path("x.bin")}).status, StatusOf(ids::kMoreThanOneDevice));
}

TEST_F(GangCommandFixture, TwoControllersClaimingOneLocationAreBothRefused) {
    // Replaces the four controllers of the fixture, so before_ no longer describes what is
    // attached and the memories are not compared.
    sim_.WriteScenario(
        "controller usb-stor location=1-1\n"
        "controller usb-stor location=1-2\n"
        "controller usb-stor location=1-2\n");
    const ProgramResult run = Run({"--at", "1-2", "-R", Path("x.bin")});
    EXPECT_EQ(run.status, StatusOf(ids::kMoreThanOneDevice));
    EXPECT_EQ(run.standardError,
              "trelvik: more than one controller answers at 1-2\n"
              "41513 Detected more than one device!\n");
    for (const auto& [controller, calls] : CallsByController(sim_.Journal())) {
        for (const std::string& name : calls) {
            EXPECT_TRUE(name == "VSOpenKxUsbStor" || name == "VSGetHandleInst" || name == "VSClose")
                << "controller " << controller << " was asked " << name;
        }
    }
}

TEST_F(GangCommandFixture, JsonGivesOneStartProgressAndExactlyOneResultAlsoOnFailure) {
    folder_.Write("config.ini",
                  "[Trelvik Production]\r\nSerial Prefix=GS\r\nSerial Digits=4\r\nNext "
                  "Serial=7\r\n");
    folder_.Write("image.bin", std::string(before_[kChosen].begin(), before_[kChosen].end()));
    struct Case {
        const char* why;
        const char* fault;  // appended to the scenario; empty: none
        std::vector<std::string> arguments;
        uint32_t id;
        std::string resultStart;  // the result event up to its duration
    };
    const std::vector<Case> cases = {
        {"a read that passes",
         "",
         {"--json", "--at", kChosenLocation, "-R", Path("r.bin")},
         0,
         R"({"event":"result","id":0,"text":"Read Flash Code Succeed.","passed":true,)"
         R"("outcome":"passed","serial":"VR2024000001","location":"1-3.1","duration_ms":)"},
        {"a read whose flash reads fail",
         "fault VSReadFlash2 always\nfault VSReadFlash always\n",
         {"--json", "--at", kChosenLocation, "-R", Path("r.bin")},
         ids::kReadFlashFail,
         R"({"event":"result","id":41704,"text":"Read Flash Fail!","passed":false,)"
         R"("outcome":"failed","serial":null,"location":"1-3.1","duration_ms":)"},
        {"a unit whose flash writes are refused",
         "fault VSWriteFlash2 always\nfault VSWriteFlash always\nfault VSDmWriteFlashWithRetry "
         "always\n",
         {"--at", kChosenLocation, "--json", "-P", Path("image.bin")},
         ids::kUpdateFlashDataFail,
         R"({"event":"result","id":41706,"text":"Update Flash Data Fail!","passed":false,)"
         R"("outcome":"failed","serial":"GS0007","location":"1-3.1","duration_ms":)"},
        {"a location without a controller",
         "",
         {"--json", "--at", "9-9", "-C", Path("image.bin")},
         ids::kNoControllerAtLocation,
         R"({"event":"result","id":43040,"text":"No controller is at the location!",)"
         R"("passed":false,"outcome":"failed","serial":null,"location":"9-9","duration_ms":)"},
        {"leading options without a command",
         "",
         {"--json", "--at", "1-1"},
         ids::kNotSupport,
         R"({"event":"result","id":41500,"text":"Not Support!","passed":false,)"
         R"("outcome":"failed","serial":null,"location":"1-1","duration_ms":)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        // Each case gets its controllers anew, so a fault doesn't carry over to the next. The
        // fault lines can be appended directly because kFourPositions ends with a newline.
        sim_.SwapControllers(std::string(kFourPositions) + c.fault);
        const ProgramResult run = Run(c.arguments);
        EXPECT_EQ(run.status, StatusOf(c.id)) << run.standardError;
        const std::vector<std::string> events = Events(run);
        ASSERT_GE(events.size(), 2u) << run.standardOutput;
        EXPECT_TRUE(events.front().starts_with(R"({"event":"start",)")) << events.front();
        size_t results = 0;
        uint64_t lastPercent = 0;
        // Event 0 is the start event checked above; everything after it must be progress or a
        // result.
        for (size_t i = 1; i < events.size(); ++i) {
            if (events[i].starts_with(R"({"event":"result",)")) {
                ++results;
                continue;
            }
            const std::string progress = R"({"event":"progress","percent":)";
            ASSERT_TRUE(events[i].starts_with(progress)) << events[i];
            // For a percent of 40 the text left is "40}", and stoull stops at the brace.
            const uint64_t percent = std::stoull(events[i].substr(progress.size()));
            // The same percent may come twice; only a step back fails.
            EXPECT_GE(percent, lastPercent) << "progress goes forward";
            lastPercent = percent;
        }
        EXPECT_EQ(results, 1u);
        // With the count of one above, this also shows that nothing follows the result. The
        // comparison ends before the duration, which differs from run to run.
        EXPECT_TRUE(events.back().starts_with(c.resultStart)) << events.back();
        // The record_id is where the operation's record begins in the log.
        const size_t at = events.back().find(R"("record_id":)");
        ASSERT_NE(at, std::string::npos);
        // The key with its quotes and colon is 12 characters long. What remains is the number and
        // the closing brace, such as "17}", or "null}"; this holds only while record_id is the
        // last member.
        const std::string recordId = events.back().substr(at + 12);
        if (recordId == "null}") {
            EXPECT_EQ(c.id, ids::kNotSupport) << "only what never ran has no record";
            continue;
        }
        const std::string log = folder_.Read("production.csv");
        // The log grows from case to case in the same folder, so later offsets are greater than 0.
        // The offset must then fall just behind a newline, at the start of a line.
        const uint64_t offset = std::stoull(recordId);
        ASSERT_LT(offset, log.size());
        ASSERT_TRUE(offset == 0 || log[offset - 1] == '\n');
        // The line is cut before the newline and keeps its carriage return, which is why the
        // endings compared below have one.
        const std::string line = log.substr(offset, log.find('\n', offset) - offset);
        EXPECT_NE(line.find(c.id == 0 ? ",passed," : ",failed,"), std::string::npos) << line;
        // For the case that puts --at first, the third argument is --json, not a location, and it
        // rightly falls to 1-3.1. The case at 1-1 has no record and has left the loop above.
        EXPECT_TRUE(line.ends_with(c.arguments[2] == "9-9" ? ",9-9\r" : ",1-3.1\r")) << line;
    }
}

}  // namespace
}  // namespace trelvik::testing
