// The scenario format and the default content, checked without the library.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "sim/DefaultContent.h"
#include "sim/Scenario.h"

namespace trelvik::sim {
namespace {

using ::testing::HasSubstr;

// One text walks through the whole grammar: a `#` line is skipped, an indented line carries on the
// statement above it, and the adjacent literals join into a single string, so each `\n` decides
// where a scenario line ends.
TEST(SimScenarioTest, ReadsEveryControllerKnob) {
    ScenarioParse parse = ParseScenario(
        "# two controllers\n"
        "controller usb-stor+usb-disk pid=0x1234 flash=52K mode=1 reset-at-open=once\n"
        "   back=driver back-pid=0x0105 driver-id=USB\\VID_F7E1&PID_0105 busy-polls=7\n"
        "controller pcie efuse=8 eeprom=256 present=no back=opens:4 instance=0x4000\n"
        "  reg[0xFE3A]=0x07 status[4]=1 ext[21]=0x40 efuse-content=blank\n"
        "fault VSReadFlash2 call=3 result=2\n"
        "fault * from=10 lose\n"
        "latency VSReadFlash2 ms=5\n",
        "scenario.txt");
    // Must stop the test here: a refused text leaves the controller list empty, and the indexing
    // below would read past its end.
    ASSERT_EQ(parse.error, "");
    // A reference into `parse`, which therefore has to outlive `s` and the two controller
    // references taken from it.
    const Scenario& s = parse.scenario;
    ASSERT_EQ(s.controllers.size(), 2u);
    const ControllerSpec& usb = s.controllers[0];
    EXPECT_TRUE(usb.AppearsAs(Appearance::UsbStor));
    EXPECT_TRUE(usb.AppearsAs(Appearance::UsbDisk));
    EXPECT_FALSE(usb.AppearsAs(Appearance::Pcie));
    EXPECT_EQ(usb.productId, 0x1234);
    // 52K is 52 * 1024 = 53248 = 0xD000 bytes.
    EXPECT_EQ(usb.codeSize, 0xD000u);
    EXPECT_EQ(usb.downloadMode, 1);
    EXPECT_EQ(usb.resetAtOpen, ResetAtOpen::Once);
    EXPECT_EQ(usb.returnWay, ReturnWay::AfterDriver);
    EXPECT_EQ(usb.returnProductId, 0x0105);
    EXPECT_EQ(usb.driverHardwareId, "USB\\VID_F7E1&PID_0105");
    EXPECT_EQ(usb.busyPolls, 7u);
    EXPECT_EQ(usb.line, 2);
    const ControllerSpec& pcie = s.controllers[1];
    EXPECT_EQ(pcie.efuseSize, 8u);
    EXPECT_EQ(pcie.eepromSize, 256u);
    EXPECT_FALSE(pcie.presentAtStart);
    // `back=opens:4` fills two fields, the way of returning and the number of opens it takes.
    EXPECT_EQ(pcie.returnWay, ReturnWay::AfterOpens);
    EXPECT_EQ(pcie.returnAfterOpens, 4u);
    // The configured instance is a base to which each appearance adds its own offset: 0x4000 gives
    // 0x4004 for PCIe.
    EXPECT_EQ(pcie.Instance(Appearance::Pcie), 0x4004u);
    // The bracketed part of a key is a number too, hexadecimal or decimal, and becomes the map key
    // of its value.
    EXPECT_EQ(pcie.registers.at(0xFE3A), 0x07);
    EXPECT_EQ(pcie.statusBytes.at(4), 1);
    EXPECT_EQ(pcie.extendedBytes.at(21), 0x40);
    EXPECT_EQ(pcie.efuseContent.kind, Content::Kind::Blank);
    ASSERT_EQ(s.faults.size(), 2u);
    // `call=3` picks out a single call, so the fault is over by call 4, while `from=10` below
    // starts at the tenth call and still holds at the eleventh.
    EXPECT_TRUE(s.faults[0].DueAt(3));
    EXPECT_FALSE(s.faults[0].DueAt(4));
    EXPECT_EQ(s.faults[0].result, 2u);
    EXPECT_FALSE(s.faults[1].DueAt(9));
    EXPECT_TRUE(s.faults[1].DueAt(11));
    EXPECT_EQ(s.faults[1].effect, FaultSpec::Effect::Lose);
    EXPECT_EQ(s.LatencyOf("VSReadFlash2"), 5u);
    // Entry points match by their full name: a latency set for VSReadFlash2 must not reach
    // VSReadFlash, although one name begins with the other.
    EXPECT_EQ(s.LatencyOf("VSReadFlash"), 0u);
}

struct BadScenario {
    const char* name;
    const char* text;
    // Counted from 1, and the line of the offending word rather than of its statement: a bad `pid`
    // on a continuation line is reported there.
    int line;
    // Only a fragment of the message, so the rest of its wording can change without breaking the
    // case.
    const char* problem;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// BadScenario; without it a failure would print the struct as raw bytes.
void PrintTo(const BadScenario& c, std::ostream* out) {
    *out << c.name;
}

class SimBadScenarioTest : public ::testing::TestWithParam<BadScenario> {};

TEST_P(SimBadScenarioTest, NamesFileLineAndProblem) {
    const BadScenario& bad = GetParam();
    ScenarioParse parse = ParseScenario(bad.text, "/x/scenario.txt");
    EXPECT_THAT(parse.error, HasSubstr("/x/scenario.txt:" + std::to_string(bad.line) + ": "));
    EXPECT_THAT(parse.error, HasSubstr(bad.problem));
    EXPECT_TRUE(parse.scenario.controllers.empty());
}

// The lambda turns `name` into the test name suffix, so names must be unique and made of letters
// and digits.
INSTANTIATE_TEST_SUITE_P(
    Lines, SimBadScenarioTest,
    ::testing::Values(
        BadScenario{"UnknownStatement", "controller usb-stor\nbogus 1\n", 2, "unknown statement"},
        BadScenario{"UnknownAppearance", "controller usb-floppy\n", 1, "unknown appearance"},
        BadScenario{"UnknownKey", "controller usb-stor colour=red\n", 1, "unknown controller key"},
        BadScenario{"OddFlashSize", "controller usb-stor flash=48K\n", 1, "52K, 60K or 64K"},
        BadScenario{"ModeOutOfRange", "controller usb-stor mode=3\n", 1,
                    "not a number from 0 to 2"},
        BadScenario{"EfuseSize", "controller usb-stor efuse=12\n", 1, "0, 8 or 16"},
        BadScenario{"RegisterPathNeeds64K", "controller usb-stor flash=60K efuse-path=registers\n",
                    1, "needs flash=64K"},
        BadScenario{"BadReturnWay", "controller usb-stor back=sometimes\n", 1, "opens:N"},
        BadScenario{"StatusIndex", "controller usb-stor status[16]=1\n", 1, "out of range"},
        BadScenario{"ContinuationKeepsLine", "controller usb-stor\n  pid=zz\n", 2, "'zz'"},
        // Tabs and a Windows editor's "\r\n" separate words; blank lines still count.
        BadScenario{"TabsAndCarriageReturns", "controller\tusb-stor\r\n\r\n\tpid=zz\r\n", 3,
                    "'zz'"},
        BadScenario{"UnknownEntry", "fault VSReadFlash3 call=1\n", 1, "unknown entry point"},
        BadScenario{"CallZero", "fault VSReadFlash2 call=0\n", 1, "counted from 1"},
        BadScenario{"CorruptErase", "fault VSEraseFlash2 corrupt\n", 1, "no data to corrupt"},
        BadScenario{"AddressOnNonFlash", "fault VSReadEeprom address=0x10\n", 1,
                    "no flash address"},
        BadScenario{"LatencyWithoutMs", "latency * 5\n", 1, "ms=N"},
        BadScenario{"LocationWithoutPorts", "controller usb-stor location=1\n", 1, "<bus>-<port>"},
        BadScenario{"LocationWithEmptyPort", "controller usb-stor location=1-2..3\n", 1,
                    "<bus>-<port>"},
        BadScenario{"LocationOnPcie", "controller pcie location=1-2\n", 1, "PCIe only"}),
    [](const auto& info) { return std::string(info.param.name); });

// The whole text has to be a number: a prefix without digits, a trailing letter or an empty string
// gives nullopt, which callers can tell from a real 0.
TEST(SimScenarioTest, NumbersTakeHexAndKilobytes) {
    EXPECT_EQ(ParseNumber("0x1F"), 31u);
    EXPECT_EQ(ParseNumber("64K"), 65536u);
    EXPECT_EQ(ParseNumber("12"), 12u);
    EXPECT_EQ(ParseNumber("0x"), std::nullopt);
    EXPECT_EQ(ParseNumber("12a"), std::nullopt);
    EXPECT_EQ(ParseNumber(""), std::nullopt);
}

TEST(SimScenarioTest, DefaultScenarioIsOneFlashController) {
    ScenarioParse parse = ParseScenario(DefaultScenarioText(), "default");
    ASSERT_EQ(parse.error, "");
    ASSERT_EQ(parse.scenario.controllers.size(), 1u);
    const ControllerSpec& setup = parse.scenario.controllers[0];
    EXPECT_EQ(setup.appearances, std::vector<Appearance>{Appearance::UsbStor});
    EXPECT_EQ(setup.codeSize, 0x10000u);
    EXPECT_EQ(setup.downloadMode, 2);
    EXPECT_EQ(setup.eepromSize, 128u);
    EXPECT_EQ(setup.efuseSize, 16u);
}

// Does no bounds check: offset + length must not exceed the size of `bytes`.
std::string TextAt(const std::vector<uint8_t>& bytes, size_t offset, size_t length) {
    return std::string(bytes.begin() + static_cast<std::ptrdiff_t>(offset),
                       bytes.begin() + static_cast<std::ptrdiff_t>(offset + length));
}

TEST(SimDefaultContentTest, FlashCarriesARecordInItsLastBlock) {
    ControllerSpec setup;
    setup.vendorId = 0xF7E1;
    setup.productId = 0x0C31;
    for (uint32_t size : {0xD000u, 0xF000u, 0x10000u}) {
        setup.codeSize = size;
        std::vector<uint8_t> flash = DefaultFlash(setup);
        ASSERT_EQ(flash.size(), size);
        // The record starts 256 bytes before the end, for example at 0xCF00 in a 0xD000 byte
        // image.
        const size_t r = size - 256;
        EXPECT_EQ(flash[r], 0x55);
        EXPECT_EQ(flash[r + 1], 0xAA);
        EXPECT_EQ(flash[r + 2], 0xF7);  // identifiers high byte first
        EXPECT_EQ(flash[r + 3], 0xE1);
        EXPECT_EQ(flash[r + 4], 0x0C);
        EXPECT_EQ(flash[r + 5], 0x31);
        const size_t length = flash[r + 8];
        EXPECT_EQ(length, 115u);
        // String area: [len+2][0x03][text] for maker, product and serial number.
        EXPECT_EQ(flash[r + 9], 9);
        // The 9 before this is the 7 letters of the maker plus these two leading bytes.
        EXPECT_EQ(flash[r + 10], 0x03);
        EXPECT_EQ(TextAt(flash, r + 11, 7), "Vostrel");
        // The last 28 bytes inside the length are fixed fields of 8, 16 and 4, padded with spaces:
        // with length 115 they start at r + 87, r + 95 and r + 111, and r + 115 is the first byte
        // behind them.
        EXPECT_EQ(TextAt(flash, r + length - 28, 8), "Vostrel ");
        EXPECT_EQ(TextAt(flash, r + length - 20, 16), "Card Reader     ");
        EXPECT_EQ(TextAt(flash, r + length - 4, 4), "1.00");
        EXPECT_NE(flash[r + length], 0x00);  // LUN 0 serves slots
        // No other 256-byte block may look signed, or a search from the end could stop early.
        for (size_t block = 0; block < r; block += 256) {
            // Only the pair counts as a signature, so a lone 0x55 may occur; the streamed offset
            // tells which block failed.
            EXPECT_FALSE(flash[block] == 0x55 && flash[block + 1] == 0xAA) << block;
        }
    }
}

// All four identifier bytes differ, so a swapped byte order or swapped fields would show.
TEST(SimDefaultContentTest, EepromAndEfuseCarryTheIdentity) {
    ControllerSpec setup;
    setup.vendorId = 0xABCD;
    setup.productId = 0x1234;
    std::vector<uint8_t> eeprom = DefaultEeprom(setup);
    ASSERT_EQ(eeprom.size(), 128u);
    EXPECT_EQ(eeprom[0], 0x10);
    EXPECT_EQ(eeprom[1], 0x0A);
    EXPECT_EQ(eeprom[2], 0xAB);
    EXPECT_EQ(eeprom[5], 0x34);
    EXPECT_EQ(eeprom[8], 115);
    std::vector<uint8_t> efuse = DefaultEfuse(setup);
    ASSERT_EQ(efuse.size(), 16u);
    EXPECT_EQ(efuse[0], 0xCD);  // low byte first
    EXPECT_EQ(efuse[1], 0xAB);
    EXPECT_EQ(efuse[2], 0x34);
    EXPECT_EQ(efuse[3], 0x12);
    setup.efuseSize = 8;
    efuse = DefaultEfuse(setup);
    ASSERT_EQ(efuse.size(), 8u);
    // In the 8-byte layout the identifiers sit one byte later than in the 16-byte one: the
    // vendor's low byte moves from 0 to 1 and the product's high byte from 3 to 4.
    EXPECT_EQ(efuse[1], 0xCD);
    EXPECT_EQ(efuse[4], 0x12);
}

}  // namespace
}  // namespace trelvik::sim

namespace trelvik::sim {
namespace {

TEST(SimScenarioTest, EachUsbControllerHasALocation) {
    ScenarioParse parse = ParseScenario(
        "controller usb-stor\ncontroller usb-disk location=3-1.4.2\ncontroller pcie\n"
        "controller usb-stor\n",
        "s");
    ASSERT_EQ(parse.error, "");
    ASSERT_EQ(parse.scenario.controllers.size(), 4u);
    // Unless it says where, each is on a port of its own of bus 1, by its place in the file.
    EXPECT_EQ(parse.scenario.controllers[0].location, "1-1");
    EXPECT_EQ(parse.scenario.controllers[1].location, "3-1.4.2");
    EXPECT_EQ(parse.scenario.controllers[2].location, "");
    // The number is the place among all controllers, so the one with its own location and the PCIe
    // one still use up 2 and 3.
    EXPECT_EQ(parse.scenario.controllers[3].location, "1-4");
}

}  // namespace
}  // namespace trelvik::sim
