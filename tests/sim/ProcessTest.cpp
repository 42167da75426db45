// The library as separate processes meet it: a plain C host, state that outlives a process,
// two processes at once, the default state folder, and damaged state files.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <ostream>
#include <string>

#include "sim/Lines.h"
#include "tests/sim/SimBinding.h"
#include "tests/sim/SimTesting.h"

namespace trelvik::testing {
namespace {

using ::testing::HasSubstr;

std::string Client() {
    return TestProgram("plain_client").string();
}
std::string Library() {
    return SimFixture::LibraryPath().string();
}

// Counts lines that begin with the prefix; a prefix further along in a line does not count.
int CountLines(const std::string& text, const std::string& prefix) {
    return static_cast<int>(std::ranges::count_if(
        sim::SplitLines(text), [&](std::string_view line) { return line.starts_with(prefix); }));
}

TEST(SimProcessTest, PlainHostSeesTheDefaultBench) {
    SimFixture sim;  // no state folder yet: the library makes the default one
    ProgramResult basic = sim.Run({Client(), Library(), "basic"});
    EXPECT_EQ(basic.status, 0) << basic.standardError;
    EXPECT_TRUE(std::filesystem::exists(sim.StateFolder() / "scenario.txt"));
    EXPECT_EQ(sim.Memory(0, "flash").size(), 0x10000u);
    EXPECT_EQ(sim.Memory(0, "eeprom").size(), 128u);
    EXPECT_EQ(sim.Memory(0, "efuse").size(), 16u);
}

TEST(SimProcessTest, WriteInOneProcessReadInTheNext) {
    SimFixture sim;
    ProgramResult write = sim.Run({Client(), Library(), "write", "7"});
    ASSERT_EQ(write.status, 0) << write.standardError;
    // The second process must find the pattern in the state folder, since the writer has already
    // exited. Pattern 8 then gives 23, which shows that "read" really compares the data.
    ProgramResult read = sim.Run({Client(), Library(), "read", "7"});
    EXPECT_EQ(read.status, 0) << read.standardError;
    EXPECT_EQ(sim.Run({Client(), Library(), "read", "8"}).status, 23) << "other data must differ";
}

TEST(SimProcessTest, EfuseBurntInOneProcessStaysBurnt) {
    SimFixture sim("controller usb-stor efuse-content=blank\n");
    {
        SimBinding lib = SimBinding::Load();
        std::vector<uint8_t> fuses(16, 0xFF);
        // The bytes left at 0xFF ask for no change, so only byte 3 is burnt. Its neighbour, byte
        // 2, is checked afterwards to show that nothing else moved.
        fuses[3] = 0x00;
        ASSERT_EQ(lib.VSWriteEfuse(lib.OpenStor(), 0, 16, fuses.data()), 1u);
    }
    // Another process (the driver tool) loads the same state and leaves it as it was.
    sim.Run({DriverTool().string()});
    EXPECT_EQ(sim.Memory(0, "efuse")[3], 0x00);
    EXPECT_EQ(sim.Memory(0, "efuse")[2], 0xFF);
}

// The state's count of all calls ("call * N" in state.txt); 0 when there is none.
uint64_t CountedCalls(const SimFixture& sim) {
    std::ifstream state(sim.StateFolder() / "state.txt");
    for (std::string line; std::getline(state, line);) {
        // The star selects the total and skips the lines of single entry points, such as "call
        // VSClose 1". The prefix is seven characters long, so substr(7) starts at the number.
        if (line.starts_with("call * ")) {
            return std::stoull(line.substr(7));
        }
    }
    return 0;
}

TEST(SimProcessTest, TwoProcessesAtOnceKeepStateWhole) {
    SimFixture sim;
    ASSERT_EQ(sim.Run({Client(), Library(), "write", "1"}).status, 0);  // erased, block 0 set
    // Drops the setup run's lines so that the journal holds only the hammer calls. The call count
    // in the state is not reset here, so its value is taken before the runs and subtracted
    // afterwards.
    sim.ClearJournal();
    const uint64_t callsBefore = CountedCalls(sim);
    // Must equal the "40" passed to both clients. Two clients with 40 rounds of four calls give
    // 320 journal lines and 320 counted calls.
    constexpr int kRounds = 40;
    // Each client has its own pattern and its own block, 0x4000 and 0x8000. Neither overwrites the
    // other, so a block missing at the end means that one process's save undid the other's.
    auto results = sim.RunTogether({{Client(), Library(), "hammer", "2", "0x4000", "40"},
                                    {Client(), Library(), "hammer", "3", "0x8000", "40"}});
    ASSERT_EQ(results.size(), 2u);
    EXPECT_EQ(results[0].status, 0) << results[0].standardError;
    EXPECT_EQ(results[1].status, 0) << results[1].standardError;
    // Each round is open, write, read, close: every call reached the journal whole.
    auto journal = sim.Journal();
    EXPECT_EQ(journal.size(), 2u * kRounds * 4);
    // A save that raced another process's would lose that process's counts.
    EXPECT_EQ(CountedCalls(sim) - callsBefore, 2u * kRounds * 4);
    std::vector<uint8_t> flash = sim.Memory(0, "flash");
    auto first = Pattern(kBlock, 2);
    auto second = Pattern(kBlock, 3);
    EXPECT_TRUE(std::equal(first.begin(), first.end(), flash.begin() + 0x4000));
    EXPECT_TRUE(std::equal(second.begin(), second.end(), flash.begin() + 0x8000));
    EXPECT_EQ(sim.Run({Client(), Library(), "read", "1"}).status, 0)
        << "block 0 keeps its data and block 1 stays erased";
}

TEST(SimProcessTest, DefaultStateFolderLiesBesideTheLibrary) {
    TempFolder folder;
    const auto library = folder.path() / SimFixture::LibraryFileName();
    // The default folder follows from where the library file lies, so a copy in a temporary folder
    // keeps the state away from the built library.
    std::filesystem::copy_file(SimFixture::LibraryPath(), library);
    SimFixture sim;
    // Has to come after the fixture is set up and before the run, because the child process takes
    // over the environment as it is when it starts.
    SetEnvironment("TRELVIK_SIM_DIR", std::nullopt);  // the fixture restores it at the end
    ProgramResult basic = sim.Run({Client(), library.string(), "basic"});
    EXPECT_EQ(basic.status, 0) << basic.standardError;
    EXPECT_TRUE(std::filesystem::exists(folder.path() / "sim-state" / "scenario.txt"));
    // Nothing may land in the fixture's own folder, which shows that the default was used.
    EXPECT_FALSE(std::filesystem::exists(sim.StateFolder()));
}

TEST(SimProcessTest, DriverToolDefaultStateFolderLiesAboveItsOwnFolder) {
    TempFolder folder;
    // The copy lies one level down, in <folder>/64bitrelease, while the state is expected in
    // <folder>/sim-state, beside that form folder and not inside it.
    const auto tool = folder.path() / "64bitrelease" / SimFixture::ProgramFileName("zelbind");
    std::filesystem::create_directories(tool.parent_path());
    std::filesystem::copy_file(DriverTool("64bitrelease"), tool);
    SimFixture sim;
    SetEnvironment("TRELVIK_SIM_DIR", std::nullopt);  // the fixture restores it at the end
    // The tool's exit status is not checked; the log file shows where it wrote.
    sim.Run({tool.string(), "update", "KxUStor.inf", "USB\\VID_F7E1&PID_0105"});
    // The tool's form folder sits beside the library, so both find one bench.
    EXPECT_TRUE(std::filesystem::exists(folder.path() / "sim-state" / "driver-runs.log"));
    EXPECT_FALSE(std::filesystem::exists(sim.StateFolder()));
}

// One damaged file: "content" replaces the whole of "file" in the state folder, and "where" is
// joined to that folder's path to form the position the message must name.
struct DamagedCase {
    const char* name;
    const char* file;
    const char* content;
    const char* where;  // expected "<file>:<line>:" tail
};

void PrintTo(const DamagedCase& c, std::ostream* out) {
    *out << c.name;
}

class SimDamagedStateTest : public ::testing::TestWithParam<DamagedCase> {};

TEST_P(SimDamagedStateTest, OneLineOnStandardErrorAndNoController) {
    const DamagedCase& c = GetParam();
    SimFixture sim("controller usb-stor\n");
    // Without this run there would be no state.txt or flash file yet, and the test would create a
    // file where it means to damage one.
    ASSERT_EQ(sim.Run({Client(), Library(), "basic"}).status, 0);  // state and memories made
    // The temporary stream closes at the end of the statement, so the content is on disk before
    // the next process starts. Binary mode keeps the bytes exactly as given on every platform.
    std::ofstream(sim.StateFolder() / c.file, std::ios::binary | std::ios::trunc) << c.content;

    ProgramResult result = sim.Run({Client(), Library(), "basic"});
    EXPECT_EQ(result.status, 1) << "the controller must stay absent";
    EXPECT_EQ(CountLines(result.standardError, "VsCRLib: "), 1) << result.standardError;
    // Only the path and line are matched, so the wording after them may change freely.
    EXPECT_THAT(result.standardError, HasSubstr((sim.StateFolder() / c.where).string()));
}

INSTANTIATE_TEST_SUITE_P(
    Files, SimDamagedStateTest,
    ::testing::Values(DamagedCase{"ScenarioKey", "scenario.txt", "controller usb-stor\n  mode=7\n",
                                  "scenario.txt:2:"},
                      DamagedCase{"ScenarioStatement", "scenario.txt", "# bench\n\nreader usb\n",
                                  "scenario.txt:3:"},
                      DamagedCase{"StateLine", "state.txt",
                                  "call VSClose 1\ncontroller 0 present=maybe\n", "state.txt:2:"},
                      DamagedCase{"StateControllers", "state.txt", "call VSClose 1\n",
                                  "state.txt:1:"},
                      DamagedCase{"FlashFileSize", "c0-flash.bin", "short", "c0-flash.bin:1:"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SimProcessTest, DamagedScenarioInProcessFailsEveryCallQuietly) {
    SimFixture sim("controller usb-stor flash=13K\n");
    SimBinding lib = SimBinding::Load();
    ::testing::internal::CaptureStderr();
    // The results are stored while standard error is captured and checked once the capture has
    // ended. All three calls must fail, yet together they may print only one message.
    const auto h = lib.OpenStor();
    uint32_t parent = 0;
    const uint32_t parentResult = lib.VSGetParentInst(0x1002, &parent);
    uint8_t status[16];
    // No open succeeded, so this handle is made up; the call must return 0 for it and not crash.
    const uint32_t statusResult = lib.VSReadStatus(0x5A000010, status, 16);
    std::string errors = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(h, 0u);
    EXPECT_EQ(parentResult, 0u);
    EXPECT_EQ(statusResult, 0u);
    EXPECT_EQ(CountLines(errors, "VsCRLib: "), 1) << errors;
    EXPECT_THAT(errors, HasSubstr("scenario.txt:1: flash must be 52K, 60K or 64K"));
    // One line each for the open, the parent lookup and the status read.
    EXPECT_EQ(sim.Journal().size(), 3u) << "failed calls are still journaled";
}

}  // namespace
}  // namespace trelvik::testing
