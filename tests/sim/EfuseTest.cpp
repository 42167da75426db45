// One-time fuses: bits only go from 1 to 0, through the library's EFUSE calls and through the
// controller's EFUSE command and data registers with their busy bit.
#include <gtest/gtest.h>

#include <string>

#include "tests/sim/SimBinding.h"
#include "tests/sim/SimTesting.h"

namespace trelvik::testing {
namespace {

constexpr uint16_t kCommand = 0xFE7D;
constexpr uint16_t kData = 0xFE7E;

TEST(SimEfuseTest, LibraryWriteOnlyClearsBitsThatReadOne) {
    SimFixture sim("controller usb-stor efuse=16 efuse-content=blank\n");
    SimBinding lib = SimBinding::Load();
    const auto h = lib.OpenStor();
    std::vector<uint8_t> fuses(16, 0xFF);
    fuses[0] = 0xE1;
    fuses[1] = 0xF7;
    ASSERT_EQ(lib.VSWriteEfuse(h, 0, 16, fuses.data()), 1u);
    // Writing the same content again burns nothing new and is fine.
    ASSERT_EQ(lib.VSWriteEfuse(h, 0, 16, fuses.data()), 1u);

    // One byte asks a burnt bit (bit 1 of byte 0) to read 1 again: nothing at all changes,
    // not even the legal change in byte 5.
    std::vector<uint8_t> illegal = fuses;
    illegal[0] = 0xE3;
    illegal[5] = 0x00;
    EXPECT_EQ(lib.VSWriteEfuse(h, 0, 16, illegal.data()), 0u);
    std::vector<uint8_t> read(16, 0x00);
    ASSERT_EQ(lib.VSReadEfuse(h, 0, 16, read.data()), 1u);
    EXPECT_EQ(read, fuses);
    EXPECT_EQ(sim.Memory(0, "efuse"), fuses);
}

TEST(SimEfuseTest, EightBytePartRefusesSixteen) {
    SimFixture sim("controller pcie efuse=8\n");
    SimBinding lib = SimBinding::Load();
    uint32_t index = 0;
    const auto h = lib.VSOpenKxPcieStor(&index);
    ASSERT_NE(h, 0u);
    std::vector<uint8_t> fuses(16, 0x00);
    EXPECT_EQ(lib.VSReadEfuse(h, 0, 16, fuses.data()), 0u);
    ASSERT_EQ(lib.VSReadEfuse(h, 0, 8, fuses.data()), 1u);
    EXPECT_EQ(fuses[1], 0xE1);  // vendor identifier low byte first at byte 1
    EXPECT_EQ(fuses[2], 0xF7);
}

// Polls the busy bit as a host does; returns how many reads showed it set.
int PollsWhileBusy(const SimBinding& lib, SimBinding::Handle h, int limit) {
    for (int polls = 0; polls < limit; ++polls) {
        if ((lib.ReadRegister(h, kCommand) & 0x80) == 0) {
            return polls;
        }
    }
    return limit;
}

class SimEfuseRegisterTest : public ::testing::TestWithParam<int> {};

TEST_P(SimEfuseRegisterTest, BusyBitHoldsForTheConfiguredPolls) {
    const int busyPolls = GetParam();
    SimFixture sim(
        "controller usb-stor efuse-path=registers busy-polls=" + std::to_string(busyPolls) + "\n");
    SimBinding lib = SimBinding::Load();
    const auto h = lib.OpenStor();
    ASSERT_EQ(lib.Status(h)[7], 0x84);
    const std::vector<uint8_t> before = sim.Memory(0, "efuse");

    // Read fuse byte 1 (vendor identifier high byte).
    ASSERT_EQ(lib.WriteRegister(h, kCommand, 0x80 | 1), 1u);
    EXPECT_EQ(PollsWhileBusy(lib, h, 50), busyPolls);
    EXPECT_EQ(lib.ReadRegister(h, kData), before[1]);

    // Burn byte 6 from 0xFF to 0x5A.
    ASSERT_EQ(lib.WriteRegister(h, kData, 0x5A), 1u);
    ASSERT_EQ(lib.WriteRegister(h, kCommand, 0xA0 | 6), 1u);
    EXPECT_EQ(PollsWhileBusy(lib, h, 50), busyPolls);
    EXPECT_EQ(sim.Memory(0, "efuse")[6], 0x5A);

    // Asking byte 6 to read 0x5B needs bit 0 back at 1: the fuse stays as it is.
    ASSERT_EQ(lib.WriteRegister(h, kData, 0x5B), 1u);
    ASSERT_EQ(lib.WriteRegister(h, kCommand, 0xA0 | 6), 1u);
    PollsWhileBusy(lib, h, 50);
    ASSERT_EQ(lib.WriteRegister(h, kCommand, 0x80 | 6), 1u);
    PollsWhileBusy(lib, h, 50);
    EXPECT_EQ(lib.ReadRegister(h, kData), 0x5A);

    // The library call sees the register path's burn.
    std::vector<uint8_t> fuses(16);
    ASSERT_EQ(lib.VSReadEfuse(h, 0, 16, fuses.data()), 1u);
    EXPECT_EQ(fuses[6], 0x5A);
}

INSTANTIATE_TEST_SUITE_P(Polls, SimEfuseRegisterTest, ::testing::Values(0, 1, 8));

TEST(SimEfuseTest, BurnLandsOnlyWhenTheCommandCompletes) {
    SimFixture sim("controller usb-stor efuse-path=registers busy-polls=3\n");
    SimBinding lib = SimBinding::Load();
    const auto h = lib.OpenStor();
    ASSERT_EQ(lib.WriteRegister(h, kData, 0x00), 1u);
    ASSERT_EQ(lib.WriteRegister(h, kCommand, 0xA0 | 9), 1u);
    EXPECT_EQ(sim.Memory(0, "efuse")[9], 0xFF);  // still busy: not burnt yet
    EXPECT_EQ(PollsWhileBusy(lib, h, 10), 3);
    EXPECT_EQ(sim.Memory(0, "efuse")[9], 0x00);
}

}  // namespace
}  // namespace trelvik::testing
