// The flash flows end to end against the simulated card reader: the calls they make, the
// progress the operator sees, the waits, and what the flash holds afterwards.
#include <algorithm>
#include <numeric>

#include "core/StringTable.h"
#include "tests/targets/flash/FlashFixture.h"

namespace trelvik::testing {
namespace {

struct FlowCase {
    const char* name;
    // Goes into the scenario and decides which family of entry points the flow uses: names ending
    // in 2 for mode 2, the plain names for mode 1, the VSDm names for mode 0.
    int mode;
    Operation operation;
    uint32_t result;
    std::vector<std::string> calls;  // the flow's own calls, in order
    // Compared only when the result is 1, so a refused case can leave it empty.
    std::vector<uint32_t> progress;
    uint32_t report;  // success or failure identifier
};

void PrintTo(const FlowCase& c, std::ostream* out) {
    *out << c.name;
}

// Repeats the whole unit, not each name by itself: a write and a read repeated 16 times give 32
// names that alternate, which is how a flow that checks each block right after writing it looks in
// the journal.
std::vector<std::string> Repeat(std::vector<std::string> unit, int times) {
    std::vector<std::string> all;
    for (int i = 0; i < times; ++i) {
        all.insert(all.end(), unit.begin(), unit.end());
    }
    return all;
}

// Strings the phases of a flow together, such as erase, blocks and reset, into the one list that
// FlowCalls is compared with.
std::vector<std::string> Join(std::initializer_list<std::vector<std::string>> parts) {
    std::vector<std::string> all;
    for (const auto& part : parts) {
        all.insert(all.end(), part.begin(), part.end());
    }
    return all;
}

// Progress of 16 blocks of a 64 KiB image: 20 + 70 x blocks / 16.
const std::vector<uint32_t> kBlockProgress = {24, 28, 33, 37, 41, 46, 50, 55,
                                              59, 63, 68, 72, 76, 81, 85, 90};

// Puts the fixed steps around a flow's own: 10 and 20 before it, 100 after it. An erase has none
// of its own and shows 10, 20, 100; a mode 0 write shows 10, 20, 60, 80, 100.
std::vector<uint32_t> ProgressOf(std::vector<uint32_t> middle) {
    std::vector<uint32_t> all = {10, 20};
    all.insert(all.end(), middle.begin(), middle.end());
    all.push_back(100);
    return all;
}

class FlashFlows : public FlashBenchFixture, public ::testing::WithParamInterface<FlowCase> {};

// Runs one operation in one mode and checks every effect of it: the result, the calls in order,
// the messages to the dialog, the waits, the closed handle and the flash content.
TEST_P(FlashFlows, CallsProgressWaitsAndFlash) {
    const FlowCase& c = GetParam();
    Start("controller usb-stor mode=" + std::to_string(c.mode) + "\n");
    // Taken before the operation, because a read is compared with it afterwards, both for the data
    // it returned and for leaving the flash as it was.
    const std::vector<uint8_t> before = Flash();
    ASSERT_EQ(before.size(), 0x10000U);
    const std::vector<uint8_t> image = MakeFlashImage(0x10000, 0xFF00, 7);
    sim_->ClearJournal();

    const uint32_t result = Run(c.operation, image);

    EXPECT_EQ(result, c.result);
    EXPECT_EQ(FlowCalls(), c.calls);
    // Exactly one report is expected, and none of the opposite kind.
    if (c.result == 1) {
        EXPECT_EQ(Progress(), c.progress);
        EXPECT_EQ(Successes(), std::vector<uint32_t>{c.report});
        EXPECT_TRUE(Failures().empty());
    } else {
        EXPECT_EQ(Failures(), std::vector<uint32_t>{c.report});
        EXPECT_TRUE(Successes().empty());
    }
    // A successful erase or write ends with a reset and a reopen, which costs one wait of 1024. A
    // read resets nothing and so never waits.
    const bool resets = c.result == 1 && c.operation != Operation::Read;
    EXPECT_EQ(sleeper_.Waits(), resets ? std::vector<long long>{1024} : std::vector<long long>{})
        << "the only wait is the one before reopening after the reset";
    EXPECT_EQ(trelvik::DeviceChainOf(target_).DeviceHandle(), 0U)
        << "every operation closes the device";

    switch (c.operation) {
        case Operation::Read:
            EXPECT_EQ(Flash(), before);
            // A successful read fills the image with the flash content. After the refused read of
            // mode 0 the image must be 64 KiB of 0xFF.
            EXPECT_EQ(target_.ImageData,
                      c.result == 1 ? before : std::vector<uint8_t>(0x10000, 0xFF));
            break;
        case Operation::Erase:
            EXPECT_EQ(Flash(), std::vector<uint8_t>(0x10000, 0xFF));
            break;
        case Operation::Update:
        case Operation::Download:
            // The whole flash is compared. The image is as large as the flash, so no erased bytes
            // are left over.
            EXPECT_EQ(Flash(), image);
            break;
    }
}

// In mode 0 the 64 KiB go out as 16 packets of 4096 data bytes, and a second pass over all of them
// verifies. Modes 1 and 2 read each block back before they write the next one.
const std::vector<std::string> kPackets = Repeat({"VSDmWriteFlashWithRetry"}, 16);
const std::vector<std::string> kVerify = Repeat({"VSDmVerifyFlashWithRetry"}, 16);

// The reset call depends on the mode and the operation: VSRst2FlashCode in modes 1 and 2, and in
// mode 0 VSDmResetRom after an erase but VSDmResetFlash after a write. The refused read of mode 0
// must fail before it makes a single flow call.
INSTANTIATE_TEST_SUITE_P(
    EveryMode, FlashFlows,
    ::testing::Values(FlowCase{"read_mode2", 2, Operation::Read, 1, Repeat({"VSReadFlash2"}, 16),
                               ProgressOf(kBlockProgress), ids::kReadFlashSucceed},
                      FlowCase{"read_mode1", 1, Operation::Read, 1, Repeat({"VSReadFlash"}, 16),
                               ProgressOf(kBlockProgress), ids::kReadFlashSucceed},
                      FlowCase{
                          "read_mode0_refused", 0, Operation::Read, 0, {}, {}, ids::kReadFlashFail},
                      FlowCase{"erase_mode2",
                               2,
                               Operation::Erase,
                               1,
                               {"VSEraseFlash2", "VSRst2FlashCode"},
                               ProgressOf({}),
                               ids::kEraseFlashSucceed},
                      FlowCase{"erase_mode1",
                               1,
                               Operation::Erase,
                               1,
                               {"VSEraseFlash", "VSRst2FlashCode"},
                               ProgressOf({}),
                               ids::kEraseFlashSucceed},
                      FlowCase{"erase_mode0",
                               0,
                               Operation::Erase,
                               1,
                               {"VSDmEraseFlash", "VSDmResetRom"},
                               ProgressOf({}),
                               ids::kEraseFlashSucceed},
                      FlowCase{"update_mode2", 2, Operation::Update, 1,
                               Join({{"VSEraseFlash2"},
                                     Repeat({"VSWriteFlash2", "VSReadFlash2"}, 16),
                                     {"VSRst2FlashCode"}}),
                               ProgressOf(kBlockProgress), ids::kUpdateFlashSucceed},
                      FlowCase{"update_mode1", 1, Operation::Update, 1,
                               Join({{"VSEraseFlash"},
                                     Repeat({"VSWriteFlash", "VSReadFlash"}, 16),
                                     {"VSRst2FlashCode"}}),
                               ProgressOf(kBlockProgress), ids::kUpdateFlashSucceed},
                      FlowCase{"update_mode0", 0, Operation::Update, 1,
                               Join({{"VSDmEraseFlash"}, kPackets, kVerify, {"VSDmResetFlash"}}),
                               ProgressOf({60, 80}), ids::kUpdateFlashSucceed},
                      FlowCase{"download_mode2", 2, Operation::Download, 1,
                               Join({{"VSEraseFlash2"},
                                     Repeat({"VSWriteFlash2", "VSReadFlash2"}, 16),
                                     {"VSRst2FlashCode"}}),
                               ProgressOf(kBlockProgress), ids::kDownloadFlashSucceed},
                      FlowCase{"download_mode0", 0, Operation::Download, 1,
                               Join({{"VSDmEraseFlash"}, kPackets, kVerify, {"VSDmResetFlash"}}),
                               ProgressOf({60, 80}), ids::kDownloadFlashSucceed}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FlashBenchFixture, ResetCodeTellsEraseFromWrite) {
    Start("controller usb-stor mode=2\n");
    ASSERT_EQ(target_.Erase(), 1U);
    target_.ReplaceImage(MakeFlashImage(0x10000, 0xFF00, 3));
    ASSERT_EQ(target_.Update(), 1U);
    // The journal is not cleared between the two operations, so the erase's reset comes first and
    // the update's second.
    auto resets = Calls("VSRst2FlashCode");
    ASSERT_EQ(resets.size(), 2U);
    EXPECT_EQ(resets[0].Number("afterWrite"), 0U);
    EXPECT_EQ(resets[1].Number("afterWrite"), 1U);
}

TEST_F(FlashBenchFixture, ReadWalksTheCodeSizeInBlocks) {
    struct Size {
        const char* flash;
        uint32_t bytes;
    };
    // The sizes come to 13, 15 and 16 blocks of 4096 bytes, so a loop with a fixed count of 16
    // would fail on the first two.
    for (Size size : {Size{"52K", 0xD000}, Size{"60K", 0xF000}, Size{"64K", 0x10000}}) {
        Start(std::string("controller usb-stor flash=") + size.flash + "\n");
        ASSERT_EQ(target_.Read(), 1U) << size.flash;
        std::vector<uint64_t> expected(size.bytes / 4096);
        // std::exchange returns the old value and stores the next one, which gives 0, 4096, 8192
        // and so on.
        std::generate(expected.begin(), expected.end(),
                      [a = 0ULL]() mutable { return std::exchange(a, a + 4096); });
        EXPECT_EQ(Addresses("VSReadFlash2"), expected) << size.flash;
        for (const JournalRecord& read : Calls("VSReadFlash2")) {
            EXPECT_EQ(read.Number("length"), 4096U);
        }
        EXPECT_EQ(target_.ImageSize(), size.bytes);
        std::vector<uint32_t> progress = Progress();
        // Guards the index below, which would wrap around on a shorter list.
        ASSERT_GE(progress.size(), 3U);
        // The last block always ends at 90, whatever the size, because the progress is scaled to
        // the number of blocks.
        EXPECT_EQ(progress[progress.size() - 2], 90U) << size.flash;
        // 10 and 20, one step for each block, then 100: 16 messages for the 13 blocks of 52K.
        EXPECT_EQ(progress.size(), 2 + expected.size() + 1);
        // The next Start makes a new simulator and binds the library again, so this round gives
        // its binding up first.
        target_.FreeKxLib();
    }
}

TEST_F(FlashBenchFixture, ShortLastChunkAndShortLastPacket) {
    // 0x8100 bytes are eight full blocks of 4096 and a rest of 256, so a ninth, short transfer is
    // needed in either mode.
    const std::vector<uint8_t> file = MakeFlashImage(0x8100, 0x8000, 9);
    for (int mode : {2, 0}) {
        Start("controller usb-stor mode=" + std::to_string(mode) + "\n");
        target_.ReplaceFileImage(file);
        ASSERT_EQ(target_.Download(), 1U) << mode;
        std::vector<uint8_t> flash = Flash();
        EXPECT_TRUE(std::equal(file.begin(), file.end(), flash.begin())) << mode;
        // The erase left 0xFF everywhere, so a last chunk padded to full size with other bytes
        // would show here.
        EXPECT_TRUE(std::all_of(flash.begin() + 0x8100, flash.end(), [](uint8_t b) {
            return b == 0xFF;
        })) << "nothing is written past the image";
        if (mode == 2) {
            auto writes = Calls("VSWriteFlash2");
            ASSERT_EQ(writes.size(), 9U);
            EXPECT_EQ(writes.back().Number("address"), 0x8000U);
            EXPECT_EQ(writes.back().Number("length"), 256U);
            EXPECT_EQ(Progress()[Progress().size() - 2], 90U);
        } else {
            auto packets = Calls("VSDmWriteFlashWithRetry");
            ASSERT_EQ(packets.size(), 9U);
            // Packets are numbered from 0 without gaps, 0 to 8 here.
            for (size_t i = 0; i < packets.size(); ++i) {
                EXPECT_EQ(packets[i].Number("seq"), i);
            }
            // One more than the 256 image bytes that are left for the last packet.
            EXPECT_EQ(packets.back().Number("length"), 257U);
            auto verify = Calls("VSDmVerifyFlashWithRetry");
            ASSERT_EQ(verify.size(), 9U);
            EXPECT_EQ(verify.front().Number("seq"), 0U) << "the verify pass starts again at 0";
        }
        target_.FreeKxLib();
    }
}

TEST_F(FlashBenchFixture, FailedBlockIsRetriedWithoutANewErase) {
    // The third write call fails: block 0x2000 is written again, nothing else repeats.
    Start("controller usb-stor\nfault VSWriteFlash2 call=3\n");
    const std::vector<uint8_t> image = MakeFlashImage(0x10000, 0xFF00, 5);
    target_.ReplaceImage(image);
    ASSERT_EQ(target_.Update(), 1U);
    std::vector<uint64_t> writes = Addresses("VSWriteFlash2");
    // 16 blocks and one repeat. Entries 0 and 1 are blocks 0 and 0x1000, entry 2 is the failed
    // write of 0x2000 and entry 3 its retry.
    ASSERT_EQ(writes.size(), 17U);
    EXPECT_EQ(writes[2], 0x2000U);
    EXPECT_EQ(writes[3], 0x2000U);
    // A second erase would wipe the blocks already written, so the retry has to do without one.
    EXPECT_EQ(Calls("VSEraseFlash2").size(), 1U);
    EXPECT_EQ(Flash(), image);
    EXPECT_TRUE(sleeper_.Waits() == std::vector<long long>{1024}) << "block retries never wait";
}

TEST_F(FlashBenchFixture, BlockThatNeverTakesFailsAfterEightAttempts) {
    // The address lies inside the block that starts at 0x3000, so each write of that block fails
    // while the three blocks before it succeed.
    Start("controller usb-stor\nfault VSWriteFlash2 address=0x3010\n");
    target_.ReplaceImage(MakeFlashImage(0x10000, 0xFF00, 5));
    EXPECT_EQ(target_.Update(), 0U);
    std::vector<uint64_t> writes = Addresses("VSWriteFlash2");
    EXPECT_EQ(std::count(writes.begin(), writes.end(), 0x3000U), 8);
    EXPECT_EQ(writes.back(), 0x3000U) << "nothing after the failed block";
    EXPECT_EQ(Failures(), std::vector<uint32_t>{ids::kUpdateFlashDataFail});
    // After a failed write the flow ends without the reset that closes a successful one.
    EXPECT_TRUE(Calls("VSRst2FlashCode").empty());
}

TEST_F(FlashBenchFixture, ReadBackMismatchIsWrittenAgain) {
    // The second read-back comes back with one byte flipped.
    Start("controller usb-stor\nfault VSReadFlash2 call=2 corrupt\n");
    const std::vector<uint8_t> image = MakeFlashImage(0x10000, 0xFF00, 6);
    target_.ReplaceImage(image);
    ASSERT_EQ(target_.Update(), 1U);
    std::vector<uint64_t> writes = Addresses("VSWriteFlash2");
    // The first read-back checks block 0 and the second block 0x1000. The flipped byte makes that
    // block count as failed although its write succeeded, so it is written twice and the total is
    // 17.
    ASSERT_EQ(writes.size(), 17U);
    EXPECT_EQ(writes[1], 0x1000U);
    EXPECT_EQ(writes[2], 0x1000U);
    EXPECT_EQ(Flash(), image);
}

// A library value that is neither 0 nor 1 doesn't end the flow: the read still walks all 16
// blocks, returns the 2 and reports neither success nor failure.
TEST_F(FlashBenchFixture, RawLibraryValueIsPassedOnWithoutSuccess) {
    Start("controller usb-stor\nfault VSReadFlash2 result=2\n");
    EXPECT_EQ(target_.Read(), 2U);
    EXPECT_EQ(Calls("VSReadFlash2").size(), 16U * 8U) << "2 is not 1: every block tries 8 times";
    EXPECT_TRUE(Successes().empty());
    EXPECT_TRUE(Failures().empty());
    std::vector<uint32_t> progress = Progress();
    // The final step belongs to success alone, so the progress never gets to 100.
    EXPECT_EQ(std::count(progress.begin(), progress.end(), 100U), 0);
}

TEST_F(FlashBenchFixture, StopEndsTheFlowWithTheReportOfTheRunningStep) {
    Start("controller usb-stor\n");
    // Has to follow Start, which replaces the dialog and with it any stop set earlier.
    dialog_->StopAfterMessages(5);  // 10, 20 and three blocks
    EXPECT_EQ(target_.Read(), 0U);
    EXPECT_EQ(Calls("VSReadFlash2").size(), 3U);
    EXPECT_EQ(Failures(), std::vector<uint32_t>{ids::kReadFlashFail});
    // A stopped flow closes the device just as a finished one does.
    EXPECT_EQ(trelvik::DeviceChainOf(target_).DeviceHandle(), 0U);

    // A new simulator and a new dialog, so the calls and failures counted below are those of the
    // update alone.
    Start("controller usb-stor\n");
    target_.ReplaceImage(MakeFlashImage(0x10000, 0xFF00, 1));
    // 10, 20 and two blocks, so the third block is never written.
    dialog_->StopAfterMessages(4);
    EXPECT_EQ(target_.Update(), 0U);
    EXPECT_EQ(Calls("VSWriteFlash2").size(), 2U);
    // A stop while blocks are being written gives the same report as a block that can't be
    // written.
    EXPECT_EQ(Failures(), std::vector<uint32_t>{ids::kUpdateFlashDataFail});
    EXPECT_TRUE(Calls("VSRst2FlashCode").empty());
}

}  // namespace
}  // namespace trelvik::testing
