// Lying writes: a call that stores data answers success while the part holds something else,
// either one damaged byte ("corrupt") or nothing at all ("result=1").
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>

#include "tests/sim/SimBinding.h"
#include "tests/sim/SimTesting.h"

namespace trelvik::testing {
namespace {

using Handle = SimBinding::Handle;

// One write entry point: how to prepare the part, write `data` and read back what it holds.
struct LyingWriteCase {
    const char* name;
    const char* controller;
    const char* fault;
    const char* memory;  // the memory file that holds what was written
    size_t size;         // bytes written from offset 0
    std::function<uint32_t(const SimBinding&, Handle, std::vector<uint8_t>&)> write;
    size_t damagedAt;  // the byte expected inverted; npos: nothing stored at all
};

void PrintTo(const LyingWriteCase& c, std::ostream* out) {
    *out << c.name;
}

uint32_t WriteFlash2(const SimBinding& lib, Handle h, std::vector<uint8_t>& data) {
    const auto length = static_cast<uint32_t>(data.size());
    return lib.VSWriteFlash2(h, 0, length, data.data(), length);
}

uint32_t WritePacket(const SimBinding& lib, Handle h, std::vector<uint8_t>& data) {
    std::vector<uint8_t> packet = {0};
    packet.insert(packet.end(), data.begin(), data.end());
    return lib.VSDmWriteFlashWithRetry(h, packet.data(), static_cast<uint32_t>(packet.size()));
}

uint32_t WriteEeprom(const SimBinding& lib, Handle h, std::vector<uint8_t>& data) {
    const auto length = static_cast<uint16_t>(data.size());
    return lib.VSWriteEeprom(h, length, data.data(), length);
}

uint32_t BurnEfuse(const SimBinding& lib, Handle h, std::vector<uint8_t>& data) {
    return lib.VSWriteEfuse(h, 0, static_cast<uint32_t>(data.size()), data.data());
}

class LyingWriteTest : public ::testing::TestWithParam<LyingWriteCase> {};

TEST_P(LyingWriteTest, AnswersSuccessWhileThePartHoldsSomethingElse) {
    const LyingWriteCase& c = GetParam();
    SimFixture sim(std::string(c.controller) + "\n" + c.fault + "\n");
    SimBinding lib = SimBinding::Load();
    const Handle h = lib.OpenStor();
    ASSERT_NE(h, 0u);
    const std::vector<uint8_t> before = sim.Memory(0, c.memory);
    std::vector<uint8_t> data = Pattern(c.size, 3);
    std::vector<uint8_t> sent = data;

    EXPECT_EQ(c.write(lib, h, data), 1u);

    EXPECT_EQ(data, sent) << "the caller's buffer is never touched";
    const std::vector<uint8_t> held = sim.Memory(0, c.memory);
    ASSERT_GE(held.size(), c.size);
    for (size_t i = 0; i < c.size; ++i) {
        if (c.damagedAt == std::string::npos) {
            ASSERT_EQ(held[i], before[i]) << "nothing was stored, byte " << i;
        } else if (i == c.damagedAt) {
            EXPECT_EQ(held[i], static_cast<uint8_t>(~sent[i])) << i;
        } else {
            ASSERT_EQ(held[i], sent[i]) << i;
        }
    }
    const std::vector<JournalRecord> journal = sim.Journal();
    EXPECT_EQ(journal.back().arguments.at("fault"),
              c.damagedAt == std::string::npos ? "result" : "corrupt");
}

INSTANTIATE_TEST_SUITE_P(
    Writes, LyingWriteTest,
    ::testing::Values(
        LyingWriteCase{"FlashByteAtAddress", "controller usb-stor flash-content=blank",
                       "fault VSWriteFlash2 address=0x123 corrupt", "flash", kBlock, &WriteFlash2,
                       0x123},
        LyingWriteCase{"FlashNothing", "controller usb-stor flash-content=blank",
                       "fault VSWriteFlash2 result=1", "flash", kBlock, &WriteFlash2,
                       std::string::npos},
        // The sequence number arrives intact, so the packet is taken; its first data byte is not.
        LyingWriteCase{"PacketFirstDataByte", "controller usb-stor mode=0 flash-content=blank",
                       "fault VSDmWriteFlashWithRetry corrupt", "flash", 100, &WritePacket, 0},
        LyingWriteCase{"EepromFirstByte", "controller usb-stor eeprom=128",
                       "fault VSWriteEeprom corrupt", "eeprom", 128, &WriteEeprom, 0},
        LyingWriteCase{"EepromNothing", "controller usb-stor eeprom=128",
                       "fault VSWriteEeprom result=1", "eeprom", 128, &WriteEeprom,
                       std::string::npos},
        // Unburnt fuses take any damaged byte.
        LyingWriteCase{"EfuseFirstByte", "controller usb-stor efuse=16 efuse-content=blank",
                       "fault VSWriteEfuse corrupt", "efuse", 16, &BurnEfuse, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LyingWriteTest, DamagedBurnBurnsWhatArrivedWithoutTheRefusal) {
    // Byte 0 holds a burnt 0xE1: the damaged 0x1E would need bits back, which a normal burn
    // refuses whole; a damaged one burns what it can and says nothing.
    SimFixture sim("controller usb-stor efuse=16\nfault VSWriteEfuse corrupt\n");
    SimBinding lib = SimBinding::Load();
    const Handle h = lib.OpenStor();
    std::vector<uint8_t> fuses = sim.Memory(0, "efuse");
    ASSERT_EQ(fuses.size(), 16u);
    std::vector<uint8_t> same = fuses;
    EXPECT_EQ(lib.VSWriteEfuse(h, 0, 16, same.data()), 1u);
    std::vector<uint8_t> expected = fuses;
    expected[0] = static_cast<uint8_t>(fuses[0] & ~fuses[0]);
    EXPECT_EQ(sim.Memory(0, "efuse"), expected);
}

TEST(LyingWriteTest, DamagedRegisterWriteStoresTheInvertedValue) {
    SimFixture sim("controller usb-stor\nfault VSWriteMem call=2 corrupt\n");
    SimBinding lib = SimBinding::Load();
    const Handle h = lib.OpenStor();
    EXPECT_EQ(lib.WriteRegister(h, 0xFE7E, 0x5A), 1u);
    EXPECT_EQ(lib.WriteRegister(h, 0xFE7E, 0x5A), 1u);
    EXPECT_EQ(lib.ReadRegister(h, 0xFE7E), 0xA5);
    const std::vector<JournalRecord> writes = sim.Journal("VSWriteMem");
    ASSERT_EQ(writes.size(), 2u);
    EXPECT_EQ(writes[1].arguments.at("value"), "0x5A") << "the journal shows what the host sent";
    EXPECT_EQ(writes[1].arguments.at("fault"), "corrupt");
}

TEST(LyingWriteTest, EveryCallFaultSkipsCallsWithNoDataToDamage) {
    // "*" reaches the erase and the open too; only the write is damaged.
    SimFixture sim("controller usb-stor\nfault * corrupt\n");
    SimBinding lib = SimBinding::Load();
    const Handle h = lib.OpenStor();
    ASSERT_NE(h, 0u);
    ASSERT_EQ(lib.VSEraseFlash2(h, 1, 0), 1u);
    std::vector<uint8_t> data = Pattern(16, 5);
    ASSERT_EQ(lib.VSWriteFlash2(h, 0x40, 16, data.data(), 16), 1u);
    const std::vector<uint8_t> flash = sim.Memory(0, "flash");
    EXPECT_EQ(flash[0x40], static_cast<uint8_t>(~data[0]));
    EXPECT_TRUE(std::equal(data.begin() + 1, data.end(), flash.begin() + 0x41));
    EXPECT_EQ(sim.Journal("VSEraseFlash2").front().arguments.count("fault"), 0u);
}

}  // namespace
}  // namespace trelvik::testing
