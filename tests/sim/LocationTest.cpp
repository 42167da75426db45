// Where each controller is plugged in, as a host sees it through the library: the location of
// each instance, the index order a reset changes, and controllers plugged in and out by hand.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "tests/sim/SimBinding.h"
#include "tests/sim/SimTesting.h"

namespace trelvik::testing {
namespace {

constexpr const char* kBench =
    "controller usb-stor+usb-disk location=2-1.4\n"
    "controller usb-stor pid=0x0C32\n"
    "controller pcie\n"
    "controller usb-stor pid=0x0C34 back=driver\n";

std::string LocationOf(const SimBinding& lib, uint32_t instance, uint32_t size = 64) {
    std::array<char, 64> text{};
    text.fill('#');
    if (lib.VSGetInstLocation(instance, text.data(), size) != 1) {
        return "(unknown)";
    }
    return std::string(text.data());
}

// The product identifiers of the storage-class controllers in index order.
std::vector<int> StorOrder(const SimBinding& lib) {
    std::vector<int> order;
    for (uint32_t index = 0;; ++index) {
        const auto handle = lib.OpenStor(index);
        if (handle == 0) {
            return order;
        }
        order.push_back(lib.Status(handle)[3]);
        lib.VSClose(handle);
    }
}

TEST(SimLocationTest, EachUsbInstanceTellsItsPortPath) {
    SimFixture sim(kBench);
    SimBinding lib = SimBinding::Load();
    uint32_t index = 0;
    const auto disk = lib.VSOpenKxUsbDisk(&index);
    const auto first = lib.OpenStor(0);
    const auto second = lib.OpenStor(1);
    index = 0;
    const auto pcie = lib.VSOpenKxPcieStor(&index);
    ASSERT_NE(disk, 0u);
    ASSERT_NE(pcie, 0u);
    EXPECT_EQ(LocationOf(lib, lib.VSGetHandleInst(first)), "2-1.4");
    // The disk below it sits on the same port.
    EXPECT_EQ(LocationOf(lib, lib.VSGetHandleInst(disk)), "2-1.4");
    EXPECT_EQ(LocationOf(lib, lib.VSGetHandleInst(second)), "1-2");
    EXPECT_EQ(LocationOf(lib, lib.VSGetHandleInst(pcie)), "(unknown)") << "PCIe has no ports";
    EXPECT_EQ(LocationOf(lib, 0x0010), "(unknown)") << "the hub is no controller";
    // "2-1.4" and its end need 6 bytes.
    EXPECT_EQ(LocationOf(lib, lib.VSGetHandleInst(first), 5), "(unknown)");
    EXPECT_EQ(LocationOf(lib, lib.VSGetHandleInst(first), 6), "2-1.4");
    EXPECT_EQ(lib.VSGetInstLocation(lib.VSGetHandleInst(first), nullptr, 64), 0u);
}

TEST(SimLocationTest, AControllerBackFromAResetComesLastInTheIndexOrder) {
    SimFixture sim(
        "controller usb-stor pid=0x0C31\ncontroller usb-stor pid=0x0C32\n"
        "controller usb-stor pid=0x0C33\n");
    SimBinding lib = SimBinding::Load();
    EXPECT_EQ(StorOrder(lib), (std::vector<int>{0x31, 0x32, 0x33}));
    const auto first = lib.OpenStor(0);
    std::array<uint8_t, 16> zeroed{};
    ASSERT_EQ(lib.VSResetRom(first, zeroed.data(), 16), 1u);
    // Away, the others move up; back (at the next open), it is enumerated behind them.
    EXPECT_EQ(StorOrder(lib), (std::vector<int>{0x32, 0x33, 0x31}));
    const auto middle = lib.OpenStor(1);
    ASSERT_EQ(lib.VSResetRom(middle, zeroed.data(), 16), 1u);
    EXPECT_EQ(StorOrder(lib), (std::vector<int>{0x32, 0x31, 0x33}));
}

TEST(SimLocationTest, SimplugTakesAControllerAwayUntilItIsAttachedAgain) {
    SimFixture sim(kBench);
    SimBinding lib = SimBinding::Load();
    const auto handle = lib.OpenStor(1);
    ASSERT_EQ(lib.Status(handle)[3], 0x32);
    sim.Plug(1, false);
    EXPECT_EQ(lib.VSGetHandleInst(handle), 0u) << "its handles die with it";
    EXPECT_EQ(StorOrder(lib), (std::vector<int>{0x31, 0x34}));
    // A controller waiting for the driver tool is brought back by it; an unplugged one is not.
    sim.Plug(3, false);
    const ProgramResult driver =
        sim.Run({(SimFixture::BinFolder() / "32bitrelease" / SimFixture::ProgramFileName("zelbind"))
                     .string(),
                 "update", (SimFixture::BinFolder() / "32bitrelease" / "KxUStor.inf").string(),
                 "USB\\VID_F7E1&PID_0105"});
    EXPECT_EQ(driver.status, 0) << driver.standardError;
    EXPECT_EQ(StorOrder(lib), (std::vector<int>{0x31}));
    sim.Plug(3, true);
    sim.Plug(1, true);
    EXPECT_EQ(StorOrder(lib), (std::vector<int>{0x31, 0x34, 0x32}));
    EXPECT_THROW(sim.Plug(7, true), std::runtime_error) << "no such controller";
    const auto journal = sim.Journal("simplug");
    ASSERT_EQ(journal.size(), 5u);
    EXPECT_EQ(journal[0].arguments.at("arg1"), "detach");
    EXPECT_EQ(journal[4].result, "1");
}

}  // namespace
}  // namespace trelvik::testing
