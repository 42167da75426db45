// After a reset the controller leaves the bus and comes back in the scenario's way: after some
// failed opens, only after the driver tool ran, or never.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "tests/sim/SimBinding.h"
#include "tests/sim/SimTesting.h"

namespace trelvik::testing {
namespace {

using Handle = SimBinding::Handle;

// Issues resets against a simulated controller and watches what later opens return. Six reset
// calls with differing signatures share one parameterised test, with ResetCall reducing each to a
// plain function pointer; the tests after it cover the driver tool, a device that stays away, the
// reset request bit and register values. Each test builds its SimFixture from scenario text before
// calling SimBinding::Load, and has to open again after a reset because handles from before it
// stay dead.
struct ResetCall {
    const char* name;
    const char* entry;
    uint32_t (*reset)(const SimBinding&, Handle);
};

void PrintTo(const ResetCall& c, std::ostream* out) {
    *out << c.name;
}

// Supplies the 16-byte buffer the export takes, so that the call fits ResetCall::reset.
uint32_t ResetRom(const SimBinding& lib, Handle h) {
    uint8_t zeros[16] = {};
    return lib.VSResetRom(h, zeros, 16);
}
uint32_t SwReset(const SimBinding& lib, Handle h) {
    uint8_t zeros[16] = {};
    return lib.VSSwReset(h, zeros, 16);
}

class SimResetAfterOpensTest : public ::testing::TestWithParam<ResetCall> {};

TEST_P(SimResetAfterOpensTest, DeviceReturnsAfterTwoFailedOpens) {
    SimFixture sim("controller usb-stor+usb-disk back=opens:2\n");
    SimBinding lib = SimBinding::Load();
    const Handle before = lib.OpenStor();
    ASSERT_NE(before, 0u);
    ASSERT_EQ(GetParam().reset(lib, before), 1u);

    uint8_t status[16];
    EXPECT_EQ(lib.VSReadStatus(before, status, 16), 0u) << "a handle from before the reset";
    uint32_t index = 0;
    // This failed open does not use up one of the two failures in back=opens:2: both stor opens
    // below must still fail, and the third succeeds.
    EXPECT_EQ(lib.VSOpenKxUsbDisk(&index), 0u) << "gone from the bus in every appearance";
    EXPECT_EQ(lib.OpenStor(), 0u);
    EXPECT_EQ(lib.OpenStor(), 0u);
    const Handle after = lib.OpenStor();
    ASSERT_NE(after, 0u);
    EXPECT_EQ(lib.VSReadStatus(after, status, 16), 1u);
    // The device's return does not revive the old handle.
    EXPECT_EQ(lib.VSReadStatus(before, status, 16), 0u);

    auto resets = sim.Journal(GetParam().entry);
    ASSERT_EQ(resets.size(), 1u);
    EXPECT_EQ(resets[0].result, "1");
}

INSTANTIATE_TEST_SUITE_P(
    Calls, SimResetAfterOpensTest,
    ::testing::Values(
        ResetCall{"ResetRom", "VSResetRom", &ResetRom}, ResetCall{"SwReset", "VSSwReset", &SwReset},
        ResetCall{"Rst2FlashCodeAfterErase", "VSRst2FlashCode",
                  [](const SimBinding& lib, Handle h) { return lib.VSRst2FlashCode(h, 0); }},
        ResetCall{"Rst2FlashCodeAfterWrite", "VSRst2FlashCode",
                  [](const SimBinding& lib, Handle h) { return lib.VSRst2FlashCode(h, 1); }},
        ResetCall{"DmResetRom", "VSDmResetRom",
                  [](const SimBinding& lib, Handle h) { return lib.VSDmResetRom(h); }},
        ResetCall{"DmResetFlash", "VSDmResetFlash",
                  [](const SimBinding& lib, Handle h) { return lib.VSDmResetFlash(h); }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SimResetTest, DriverToolBringsTheDeviceBackUnderItsDownloadIdentity) {
    SimFixture sim(
        "controller usb-stor pid=0x0C31 back=driver back-pid=0x0105 "
        "driver-id=USB\\VID_F7E1&PID_0105\n");
    SimBinding lib = SimBinding::Load();
    ASSERT_EQ(lib.VSDmResetRom(lib.OpenStor()), 1u);
    // With back=driver, repeated opens alone do not bring the device back, unlike back=opens:N.
    for (int attempt = 0; attempt < 8; ++attempt) {
        ASSERT_EQ(lib.OpenStor(), 0u) << attempt;
    }
    const std::string inf = (SimFixture::BinFolder() / "64bitrelease" / "KxUStor.inf").string();
    const std::string tool = DriverTool("64bitrelease").string();
    // Another identifier, or a missing driver package, binds nothing.
    EXPECT_EQ(sim.Run({tool, "update", inf, "USB\\VID_F7E1&PID_0C31"}).status, 0);
    EXPECT_EQ(lib.OpenStor(), 0u);
    EXPECT_EQ(sim.Run({tool, "update", inf + ".missing", "USB\\VID_F7E1&PID_0105"}).status, 1);
    EXPECT_EQ(lib.OpenStor(), 0u);

    // The identifier is matched without regard to case: the scenario spells it in capitals.
    EXPECT_EQ(sim.Run({tool, "update", inf, "usb\\vid_f7e1&pid_0105"}).status, 0);
    const Handle h = lib.OpenStor();
    ASSERT_NE(h, 0u);
    const auto status = lib.Status(h);
    // The product id sits high byte first in status bytes 2 and 3, so back-pid=0x0105 reads as
    // 0x01, 0x05.
    EXPECT_EQ(status[2], 0x01);
    EXPECT_EQ(status[3], 0x05);

    auto runs = sim.DriverRuns();
    // Runs that bound nothing are recorded too, the failed one included, so the successful run is
    // at index 2.
    ASSERT_EQ(runs.size(), 3u);
    EXPECT_EQ(runs[2], (std::vector<std::string>{"update", inf, "usb\\vid_f7e1&pid_0105"}));
    auto journal = sim.Journal("zelbind");
    ASSERT_EQ(journal.size(), 3u);
    EXPECT_EQ(journal[2].arguments.at("back"), "0");
    EXPECT_EQ(journal[0].arguments.count("back"), 0u);
}

TEST(SimResetTest, NeverReturningDeviceStaysAwayWhateverTheHostDoes) {
    SimFixture sim("controller usb-stor back=never\n");
    SimBinding lib = SimBinding::Load();
    ASSERT_EQ(lib.VSRst2FlashCode(lib.OpenStor(), 1), 1u);
    const std::string inf = (SimFixture::BinFolder() / "32bitrelease" / "KxUStor.inf").string();
    // The tool still exits with 0 here, so its status alone does not show that a device came back.
    EXPECT_EQ(sim.Run({DriverTool().string(), "update", inf, "USB\\VID_F7E1&PID_0105"}).status, 0);
    for (int attempt = 0; attempt < 25; ++attempt) {
        ASSERT_EQ(lib.OpenStor(), 0u) << attempt;
    }
}

TEST(SimResetTest, ResetAskedAtOpenOnlyOnce) {
    SimFixture sim("controller usb-stor reset-at-open=once\n");
    SimBinding lib = SimBinding::Load();
    Handle h = lib.OpenStor();
    std::array<uint8_t, 32> extended{};
    ASSERT_EQ(lib.VSPpStatus(h, extended.data(), 32), 1u);
    EXPECT_EQ(extended[21] & 0x40, 0x40);
    ASSERT_EQ(ResetRom(lib, h), 1u);
    // Without a back= key the very next open after a reset succeeds.
    h = lib.OpenStor();
    ASSERT_EQ(lib.VSPpStatus(h, extended.data(), 32), 1u);
    EXPECT_EQ(extended[21] & 0x40, 0);
}

TEST(SimResetTest, ResetRestoresPowerOnRegisters) {
    SimFixture sim("controller usb-stor\n");
    SimBinding lib = SimBinding::Load();
    Handle h = lib.OpenStor();
    // Writes a value other than the expected 0x01, so the final read can pass only if the reset
    // changed the register.
    ASSERT_EQ(lib.WriteRegister(h, 0xFE3A, 0x00), 1u);
    ASSERT_EQ(SwReset(lib, h), 1u);
    h = lib.OpenStor();
    EXPECT_EQ(lib.ReadRegister(h, 0xFE3A), 0x01);
}

}  // namespace
}  // namespace trelvik::testing
