// The call journal: one parseable line per call, with scalar arguments, digests and results.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "tests/sim/SimBinding.h"
#include "tests/sim/SimTesting.h"

namespace trelvik::testing {
namespace {

using ::testing::ElementsAre;

TEST(SimJournalTest, RecordsAHostSessionCallByCall) {
    SimFixture sim("controller usb-stor mode=0\n");
    SimBinding lib = SimBinding::Load();
    const auto h = lib.OpenStor();
    uint8_t value = 0;
    ASSERT_EQ(lib.VSReadMem(h, 0xFE3A, 1, &value, 1), 1u);
    // Clears bit 0 and keeps the rest. The journal must then show 0x01 for the read, which is the
    // value handed back to the caller, and 0x00 for the write.
    value &= 0xFE;
    ASSERT_EQ(lib.VSWriteMem(h, 0xFE3A, 1, &value, 1), 1u);
    ASSERT_EQ(lib.VSDmEraseFlash(h), 1u);
    // Byte 0 carries the sequence number and the kBlock data bytes follow, hence the extra byte.
    // Only byte 0 changes between the three packets.
    std::vector<uint8_t> packet = Pattern(kBlock + 1, 4);
    for (uint8_t seq = 0; seq < 3; ++seq) {
        packet[0] = seq;
        ASSERT_EQ(lib.VSDmWriteFlashWithRetry(h, packet.data(), kBlock + 1), 1u);
    }
    ASSERT_EQ(lib.VSDmResetFlash(h), 1u);
    lib.VSClose(h);

    auto journal = sim.Journal();
    std::vector<std::string> names;
    for (const auto& record : journal) {
        names.push_back(record.name);
    }
    // ElementsAre fixes both order and count, and the indexes below depend on it: 0 is the open, 4
    // to 6 are the packets, 7 is the reset and 8 the close.
    EXPECT_THAT(names, ElementsAre("VSOpenKxUsbStor", "VSReadMem", "VSWriteMem", "VSDmEraseFlash",
                                   "VSDmWriteFlashWithRetry", "VSDmWriteFlashWithRetry",
                                   "VSDmWriteFlashWithRetry", "VSDmResetFlash", "VSClose"));
    EXPECT_EQ(journal[0].Number("index"), 0u);
    EXPECT_EQ(journal[0].ResultNumber(), h);
    EXPECT_EQ(journal[1].Number("reg"), 0xFE3Au);
    EXPECT_EQ(journal[1].Number("value"), 0x01u);
    EXPECT_EQ(journal[2].Number("value"), 0x00u);
    for (int i = 0; i < 3; ++i) {
        const auto& p = journal[4 + i];
        EXPECT_EQ(p.Number("seq"), static_cast<uint64_t>(i));
        EXPECT_EQ(p.Number("length"), kBlock + 1);
        // The host never passes an address here; the journal shows the one that follows from the
        // sequence number: 0, 0x1000 and 0x2000.
        EXPECT_EQ(p.Number("address"), static_cast<uint64_t>(i) * kBlock);
        // The field is a decimal byte count, a colon and eight lowercase hex digits. It counts
        // 4096 bytes and not 4097 because the sequence byte is logged apart as "seq". Were that
        // byte part of the digest, packets 0 and 2 could not be expected to match below.
        EXPECT_TRUE(std::regex_match(p.arguments.at("data"), std::regex("4096:[0-9a-f]{8}")));
    }
    // The same bytes give the same digest.
    EXPECT_EQ(journal[4].arguments.at("data"), journal[6].arguments.at("data"));
    EXPECT_EQ(journal[7].Number("handle"), h);
    // A call that returns nothing is journaled with "-" in place of a number.
    EXPECT_EQ(journal[8].result, "-");
}

TEST(SimJournalTest, FlashBlocksShowAddressLengthAndDataDigest) {
    SimFixture sim("controller usb-stor\n");
    SimBinding lib = SimBinding::Load();
    const auto h = lib.OpenStor();
    std::vector<uint8_t> data = Pattern(kBlock, 8);
    ASSERT_EQ(lib.VSEraseFlash2(h, 1, 0), 1u);
    ASSERT_NE(lib.VSWriteFlash2(h, 0xF000, kBlock, data.data(), kBlock), 0u);
    std::vector<uint8_t> back(kBlock);
    ASSERT_EQ(lib.VSReadFlash2(h, 0xF000, kBlock, back.data(), kBlock), 1u);
    ASSERT_EQ(lib.VSRst2FlashCode(h, 1), 1u);

    // at(0) throws when the call was not journaled, which fails the test instead of reading past
    // the end.
    auto write = sim.Journal("VSWriteFlash2").at(0);
    auto read = sim.Journal("VSReadFlash2").at(0);
    EXPECT_EQ(write.Number("address"), 0xF000u);
    EXPECT_EQ(write.Number("length"), kBlock);
    EXPECT_EQ(write.Number("bufLength"), kBlock);
    // The read's digest covers the bytes it returned, so equal digests show from the journal alone
    // that the block came back as written.
    EXPECT_EQ(read.arguments.at("data"), write.arguments.at("data"));
    EXPECT_EQ(sim.Journal("VSRst2FlashCode").at(0).Number("afterWrite"), 1u);
    EXPECT_EQ(sim.Journal("VSEraseFlash2").at(0).ResultNumber(), 1u);
}

TEST(SimJournalTest, ParsesHandWrittenLines) {
    // A line is a name, then key=value arguments, then "->" and the result. Number() accepts hex
    // with its 0x prefix, while escapes such as %20 stay in the argument text undecoded.
    auto records = ParseJournal(
        "VSReadMem handle=0x10 reg=0xFE7D value=0x80 -> 1\n"
        "zelbind arg1=update arg2=/a%20b/KxUStor.inf -> 0\n");
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].Number("value"), 0x80u);
    EXPECT_EQ(records[1].arguments.at("arg2"), "/a%20b/KxUStor.inf");
    // A line without "->" is refused as a whole, whereas a missing argument shows up only when it
    // is asked for.
    EXPECT_THROW(ParseJournal("VSClose handle=0x10\n"), std::runtime_error);
    EXPECT_THROW(records[0].Number("missing"), std::out_of_range);
}

}  // namespace
}  // namespace trelvik::testing
