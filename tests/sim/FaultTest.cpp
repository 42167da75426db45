// Scheduled faults: a result forced on the n-th call, from it on or always; a failing flash
// address; corrupted read data; a device lost in the middle of an operation.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "tests/sim/SimBinding.h"
#include "tests/sim/SimTesting.h"

namespace trelvik::testing {
namespace {

using Handle = SimBinding::Handle;

// Hands back the library's raw result and drops the data, so callers learn only what the read
// returned. Each use makes exactly one VSReadFlash2 call, which the call numbers in the fault
// lines below rely on.
uint32_t ReadBlock(const SimBinding& lib, Handle h, uint32_t address) {
    std::vector<uint8_t> block(kBlock);
    return lib.VSReadFlash2(h, address, kBlock, block.data(), kBlock);
}

struct ScheduleCase {
    const char* name;
    const char* fault;
    std::vector<uint32_t> results;  // of five reads in a row
};

// gtest finds this by argument-dependent lookup, so it has to stay in the namespace of
// ScheduleCase.
void PrintTo(const ScheduleCase& c, std::ostream* out) {
    *out << c.name;
}

class SimFaultScheduleTest : public ::testing::TestWithParam<ScheduleCase> {};

TEST_P(SimFaultScheduleTest, ForcesResultsOnTheScheduledCalls) {
    SimFixture sim(std::string("controller usb-stor\n") + GetParam().fault + "\n");
    SimBinding lib = SimBinding::Load();
    const Handle h = lib.OpenStor();
    std::vector<uint32_t> results;
    for (int i = 0; i < 5; ++i) {
        results.push_back(ReadBlock(lib, h, 0));
    }
    EXPECT_EQ(results, GetParam().results);
    auto journal = sim.Journal("VSReadFlash2");
    ASSERT_EQ(journal.size(), 5u);
    for (size_t i = 0; i < journal.size(); ++i) {
        // The journal holds the result the caller got, forced or not.
        EXPECT_EQ(journal[i].ResultNumber(), results[i]);
        // A "fault" argument must appear on exactly the calls that did not return 1. This works
        // because each schedule below forces 0 or 2; a case that forced 1 would break the check.
        EXPECT_EQ(journal[i].arguments.count("fault") == 1, results[i] != 1) << i;
    }
}

// A fault without result= forces 0. With call=3 only the third read changes (1, 1, 0, 1, 1), while
// from=3 also changes every later one (1, 1, 0, 0, 0). The case names become test names, so they
// must be unique and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Schedules, SimFaultScheduleTest,
    ::testing::Values(
        ScheduleCase{"OnThirdCall", "fault VSReadFlash2 call=3", {1, 1, 0, 1, 1}},
        ScheduleCase{"FromThirdCall", "fault VSReadFlash2 from=3", {1, 1, 0, 0, 0}},
        ScheduleCase{"Always", "fault VSReadFlash2 always result=2", {2, 2, 2, 2, 2}},
        ScheduleCase{"OtherValue", "fault VSReadFlash2 call=2 result=2", {1, 2, 1, 1, 1}},
        // Calls of every entry point count: the open is call 1, so reads are calls 2 to 6.
        ScheduleCase{"EveryEntryCounts", "fault * call=4", {1, 1, 0, 1, 1}},
        ScheduleCase{"OtherEntryUntouched", "fault VSReadFlash call=1", {1, 1, 1, 1, 1}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SimFaultTest, CallsAreCountedAcrossProcesses) {
    SimFixture sim("controller usb-stor\nfault VSOpenKxUsbStor call=2\n");
    const std::string client = TestProgram("plain_client").string();
    const std::string library = SimFixture::LibraryPath().string();
    // Each run opens the device in a fresh process. The second run's open can be call 2 only if
    // the count outlives the first process.
    EXPECT_EQ(sim.Run({client, library, "read", "0"}).status, 23);  // opened; data differs
    EXPECT_EQ(sim.Run({client, library, "read", "0"}).status, 21);  // second open forced to fail
}

TEST(SimFaultTest, FailsOnlyTransfersThatTouchTheAddress) {
    SimFixture sim("controller usb-stor\nfault VSWriteFlash2 address=0x3010\n");
    SimBinding lib = SimBinding::Load();
    const Handle h = lib.OpenStor();
    ASSERT_EQ(lib.VSEraseFlash2(h, 1, 0), 1u);
    std::vector<uint8_t> data = Pattern(kBlock, 1);
    EXPECT_EQ(lib.VSWriteFlash2(h, 0x2000, kBlock, data.data(), kBlock), 1u);
    // The block covers 0x3000 to 0x3FFF and so includes 0x3010. The next three writes test the
    // edges: 0x10 bytes end at 0x300F and pass, one byte at 0x3010 fails, and a start at 0x3011
    // passes again.
    EXPECT_EQ(lib.VSWriteFlash2(h, 0x3000, kBlock, data.data(), kBlock), 0u);
    EXPECT_EQ(lib.VSWriteFlash2(h, 0x3000, 0x10, data.data(), 0x10), 1u);
    EXPECT_EQ(lib.VSWriteFlash2(h, 0x3010, 1, data.data(), 1), 0u);
    EXPECT_EQ(lib.VSWriteFlash2(h, 0x3011, 0x20, data.data(), 0x20), 1u);
    EXPECT_EQ(ReadBlock(lib, h, 0x3000), 1u) << "reads are not affected";
}

TEST(SimFaultTest, CorruptsOneByteOfTheReadBack) {
    SimFixture sim("controller usb-stor\nfault VSReadFlash2 call=2 address=0x1234 corrupt\n");
    SimBinding lib = SimBinding::Load();
    const Handle h = lib.OpenStor();
    std::vector<uint8_t> good(kBlock), bad(kBlock);
    // Call 1 does not match call=2, so this read is the reference for the next one.
    ASSERT_EQ(lib.VSReadFlash2(h, 0x1000, kBlock, good.data(), kBlock), 1u);
    // The corrupted read still returns 1; a host can notice the damage only by comparing the data.
    ASSERT_EQ(lib.VSReadFlash2(h, 0x1000, kBlock, bad.data(), kBlock), 1u);
    for (size_t i = 0; i < kBlock; ++i) {
        // The fault names a flash address, not a buffer offset: 0x1234 less the read's start
        // 0x1000 is index 0x234. That byte comes back with all its bits inverted.
        if (i == 0x234) {
            EXPECT_EQ(bad[i], good[i] ^ 0xFF);
        } else {
            ASSERT_EQ(bad[i], good[i]) << i;
        }
    }
    EXPECT_EQ(sim.Journal("VSReadFlash2")[1].arguments.at("fault"), "corrupt");
    // The flash itself is intact.
    ASSERT_EQ(lib.VSReadFlash2(h, 0x1000, kBlock, bad.data(), kBlock), 1u);
    EXPECT_EQ(bad, good);
}

TEST(SimFaultTest, LosesTheDeviceInTheMiddleOfAWrite) {
    // After the loss, back=opens:1 makes one open fail before the device returns. That is why the
    // first OpenStor below gives 0 and the second gives a handle.
    SimFixture sim("controller usb-stor back=opens:1\nfault VSWriteFlash2 call=3 lose\n");
    SimBinding lib = SimBinding::Load();
    Handle h = lib.OpenStor();
    ASSERT_EQ(lib.VSEraseFlash2(h, 1, 0), 1u);
    std::vector<uint8_t> image = Pattern(4 * kBlock, 2);
    uint32_t written = 0;
    for (uint32_t a = 0; a < image.size(); a += kBlock) {
        // Writes 1 and 2 succeed and the third loses the device and returns 0, so the loop stops
        // with written at 2 * kBlock.
        if (lib.VSWriteFlash2(h, a, kBlock, image.data() + a, kBlock) == 0) {
            break;
        }
        written += kBlock;
    }
    EXPECT_EQ(written, 2 * kBlock);
    EXPECT_EQ(ReadBlock(lib, h, 0), 0u) << "the handle died with the device";
    EXPECT_EQ(lib.OpenStor(), 0u);
    h = lib.OpenStor();
    ASSERT_NE(h, 0u);
    // The flash keeps what was written before the loss: the first two blocks match the image, and
    // the third still starts with the erased value 0xFF.
    std::vector<uint8_t> flash = sim.Memory(0, "flash");
    EXPECT_TRUE(std::equal(image.begin(), image.begin() + 2 * kBlock, flash.begin()));
    EXPECT_EQ(flash[2 * kBlock], 0xFF) << "the lost write left nothing behind";
}

TEST(SimFaultTest, LatencyDelaysEachCall) {
    SimFixture sim("controller usb-stor\nlatency VSReadFlash2 ms=40\n");
    SimBinding lib = SimBinding::Load();
    const Handle h = lib.OpenStor();
    // Started after the open, so only the two reads are timed. Two delays of 40 ms give the lower
    // bound of 80 ms; there is no upper bound, because a busy machine may take longer.
    const auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(ReadBlock(lib, h, 0), 1u);
    ASSERT_EQ(ReadBlock(lib, h, 0), 1u);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(80));
}

}  // namespace
}  // namespace trelvik::testing
