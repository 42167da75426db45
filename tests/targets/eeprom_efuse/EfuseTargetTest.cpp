// The EFUSE target end to end against the simulated card reader: each operation's frame,
// progress and reports, the bit rule before any burn, and the trace lines of the PCIe update.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "core/StringTable.h"
#include "device/MpFlowEfuse.h"
#include "targets/Targets.h"
#include "tests/targets/eeprom_efuse/DeviceFixture.h"
#include "tests/targets/eeprom_efuse/RegisterJournal.h"
#include "tests/targets/eeprom_efuse/TraceLines.h"

namespace trelvik::testing {
namespace {

using Ids = std::vector<uint32_t>;

// A byte passes when next holds no 1 where current holds 0, so next & ~current must be 0. 0xE3
// over 0xE1 leaves 0x02 and fails; 0x07 over 0xF7 leaves 0 and passes. With a count of 0 there is
// nothing to compare, and empty buffers are valid.
TEST(EfuseDataValidTest, OnlyClearsBitsThatReadOne) {
    struct Case {
        std::vector<uint8_t> current, next;
        uint32_t count;
        bool valid;
    };
    const Case cases[] = {
        {{0xE1, 0xF7}, {0xE1, 0xF7}, 2, true},   // equal content
        {{0xFF, 0xF7}, {0x00, 0x07}, 2, true},   // clears bits only
        {{0xE1, 0xF7}, {0xE3, 0xF7}, 2, false},  // bit 1 of byte 0 back to 1
        {{0xE1, 0xF7}, {0xFF, 0xFF}, 2, false},  // 0xFF is no exception to the rule
        {{0xE1, 0x00}, {0xE1, 0xFF}, 1, true},   // only count bytes are compared
        {{0xE1}, {0xE1, 0x00}, 2, false},        // a buffer shorter than count
        {{}, {}, 0, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CMpFlow_Efuse::EfuseDataValid(c.current, c.next, c.count), c.valid)
            << ::testing::PrintToString(c.current) << " -> " << ::testing::PrintToString(c.next);
    }
}

// ---- Burning --------------------------------------------------------------------------------

enum class Bus { Usb, Pcie };
// Update burns the target's ImageData and Download burns its FileData. Both must obey the same bit
// rule, but they report different success identifiers.
enum class Burn { Update, Download };

// One row of the burn table. The image is a function and not a byte list because the fuse content
// is known only once the simulated reader has been opened.
struct BurnCase {
    const char* name;
    Bus bus;
    Burn burn;
    // Scenario lines end in a newline, so a row can append a fault line, or a second controller
    // line, by plain concatenation.
    std::string scenario;
    // The image to burn, made from the fuses before.
    std::function<std::vector<uint8_t>(std::vector<uint8_t>)> image;
    // 1 for success and 0 for a refusal or failure, as the operation returns it.
    uint32_t result;
    // The values in the order they are reported. Where the list stops tells how far the operation
    // came: {20} when the current fuses cannot be read, {20, 30} when the bit rule refuses, {20,
    // 30, 40} when the burn itself fails.
    Ids progress;
    Ids failures;
    // Independent of result: a read back that differs and a controller that stays away after the
    // reset both return 0 although the fuses already hold the image.
    bool burnt;  // the fuses afterwards hold the image; otherwise they are unchanged
};

// googletest finds this overload by argument-dependent lookup and prints the name in failure
// messages; without it the struct would be shown as raw bytes.
void PrintTo(const BurnCase& c, std::ostream* out) {
    *out << c.name;
}

// Zero only clears bits, so this change passes the bit rule whatever byte 5 held before. The
// vector is taken by value, which leaves the caller's copy of the old fuses intact for the later
// comparison.
std::vector<uint8_t> ClearByte5(std::vector<uint8_t> fuses) {
    fuses[5] = 0x00;
    return fuses;
}
// Byte 4 reads 0xFE: asking for 0xFF there needs a burnt bit back at 1.
std::vector<uint8_t> SetBurntBit(std::vector<uint8_t> fuses) {
    // 0xFF & ~0xFE is 0x01, so bit 0 alone is enough to refuse the whole image.
    fuses[4] = 0xFF;
    // This change would be allowed on its own. With it in the image, the unchanged fuses
    // afterwards show that a refused image is not burnt in part.
    fuses[6] = 0x00;
    return fuses;
}
// Equal content is no shortcut: the rows using it expect the full progress, the success report
// and, on USB, the reset.
std::vector<uint8_t> Same(std::vector<uint8_t> fuses) {
    return fuses;
}
// Accepted only when no fuse is burnt yet. The same image therefore serves a row that succeeds on
// blank fuses and one that is refused over burnt ones.
std::vector<uint8_t> AllFF(std::vector<uint8_t> fuses) {
    return std::vector<uint8_t>(fuses.size(), 0xFF);
}

// Puts the image into the buffer the chosen operation reads, so that CheckBurn can treat both
// alike. The other buffer stays as the fixture left it.
template <class Target>
uint32_t RunBurn(Target& target, Burn burn, const std::vector<uint8_t>& image) {
    if (burn == Burn::Update) {
        target.ImageData = image;
        return target.Update();
    }
    target.FileData = image;
    return target.Download();
}

// Runs one row: snapshot the fuses, burn, then compare reports, fuse content, journal and device
// state. It returns void because the ASSERT macros leave a function with a plain return.
template <class Target>
void CheckBurn(const BurnCase& c) {
    DeviceFixture<Target> fixture(c.scenario);
    ASSERT_TRUE(fixture.bound);
    // The first call makes the fuses from the scenario; the test reads them before the burn.
    trelvik::DeviceChainOf(fixture.target).OpenDevice();
    // The burn has to start from a closed device, since opening and closing it is part of the
    // operation under test.
    trelvik::DeviceChainOf(fixture.target).CloseDevice();
    // Taken by value before the burn, as both the image and the expected content of a refused burn
    // derive from it.
    const std::vector<uint8_t> before = fixture.sim.Memory(0, "efuse");
    const std::vector<uint8_t> image = c.image(before);
    // Drops the records of the preparatory open and close, so the journal checks below see the
    // burn alone.
    fixture.sim.ClearJournal();

    EXPECT_EQ(RunBurn(fixture.target, c.burn, image), c.result);

    EXPECT_EQ(fixture.Progress(), c.progress);
    EXPECT_EQ(fixture.Failures(), c.failures);
    const uint32_t success =
        c.burn == Burn::Update ? ids::kUpdateEfuseSucceed : ids::kDownloadEfuseSucceed;
    // A failed operation must report no success at all, not even for the part that went through.
    EXPECT_EQ(fixture.Successes(), c.result == 1 ? Ids{success} : Ids{});
    // For the equal content rows image and before are the same, so this check cannot tell whether
    // a burn took place; the progress and the reset do.
    EXPECT_EQ(fixture.sim.Memory(0, "efuse"), c.burnt ? image : before);
    const std::vector<JournalRecord> journal = fixture.sim.Journal();
    // Unchanged fuses would not prove that nothing was written, because writing the old values
    // again leaves them equal too. For these two refusals the journal itself must hold no burn
    // call.
    if (c.failures == Ids{ids::kEfuseDataInvalid} || c.failures == Ids{ids::kReadEfuseFail}) {
        EXPECT_EQ(BurnCalls(journal), std::vector<std::string>{}) << "nothing may be written";
    }
    // Only a USB burn that went through resets the controller.
    const bool reset =
        c.bus == Bus::Usb && (c.result != 0 || c.failures == Ids{ids::kResetDeviceFail});
    EXPECT_EQ(fixture.sim.Journal("VSSwReset").size(), reset ? 1U : 0U);
    // Checked for failed rows as well, so an early return that skips closing the device shows up
    // here.
    EXPECT_EQ(trelvik::DeviceChainOf(fixture.target).DeviceHandle(), 0U)
        << "every operation ends closed";
}

class EfuseBurnTest : public ::testing::TestWithParam<BurnCase> {};

// The target class is a template argument while the bus is a run-time value, so the row picks one
// of two instantiations here.
TEST_P(EfuseBurnTest, ChecksThenBurns) {
    const BurnCase& c = GetParam();
    if (c.bus == Bus::Usb) {
        CheckBurn<CEfuseInfo_USB>(c);
    } else {
        CheckBurn<CEfuseInfo_PCIE>(c);
    }
}

// The USB scenarios differ in how the fuses are reached: through the library calls such as
// VSReadEfuse and VSWriteEfuse, or through register commands. The rows expect the same progress
// and reports from both when a burn succeeds.
const std::string kUsbLibrary = "controller usb-stor efuse=16\n";
const std::string kUsbRegisters = "controller usb-stor efuse-path=registers\n";
const std::string kPcie = "controller pcie efuse=8\n";
// The progress of a complete burn. USB has the extra step 80 before its reset, and the row whose
// controller stays away ends at that value; PCIe goes from 40 straight to 100.
const Ids kUsbDone{20, 30, 40, 80, 100};
const Ids kPcieDone{20, 30, 40, 100};

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Burns, EfuseBurnTest,
    ::testing::Values(
        BurnCase{"UsbLibraryUpdate", Bus::Usb, Burn::Update, kUsbLibrary, ClearByte5,
                 1, kUsbDone, {}, true},
        BurnCase{"UsbRegisterUpdate", Bus::Usb, Burn::Update, kUsbRegisters, ClearByte5,
                 1, kUsbDone, {}, true},
        BurnCase{"UsbLibraryDownload", Bus::Usb, Burn::Download, kUsbLibrary, ClearByte5,
                 1, kUsbDone, {}, true},
        BurnCase{"UsbRegisterDownload", Bus::Usb, Burn::Download, kUsbRegisters, ClearByte5,
                 1, kUsbDone, {}, true},
        BurnCase{"PcieUpdate", Bus::Pcie, Burn::Update, kPcie, ClearByte5,
                 1, kPcieDone, {}, true},
        BurnCase{"PcieDownload", Bus::Pcie, Burn::Download, kPcie, ClearByte5,
                 1, kPcieDone, {}, true},
        BurnCase{"UsbLibraryEqualContent", Bus::Usb, Burn::Download, kUsbLibrary, Same,
                 1, kUsbDone, {}, true},
        BurnCase{"UsbRegisterEqualContent", Bus::Usb, Burn::Download, kUsbRegisters, Same,
                 1, kUsbDone, {}, true},
        BurnCase{"UsbRegisterAllFFOnBlankFuses", Bus::Usb, Burn::Download,
                 "controller usb-stor efuse-path=registers efuse-content=blank\n", AllFF,
                 1, kUsbDone, {}, true},
        // The bit rule refuses before anything is written.
        BurnCase{"UsbLibrarySetsABurntBit", Bus::Usb, Burn::Download, kUsbLibrary, SetBurntBit,
                 0, {20, 30}, {ids::kEfuseDataInvalid}, false},
        BurnCase{"UsbRegisterSetsABurntBit", Bus::Usb, Burn::Update, kUsbRegisters, SetBurntBit,
                 0, {20, 30}, {ids::kEfuseDataInvalid}, false},
        BurnCase{"PcieSetsABurntBit", Bus::Pcie, Burn::Update, kPcie, SetBurntBit,
                 0, {20, 30}, {ids::kEfuseDataInvalid}, false},
        BurnCase{"UsbLibraryAllFFOverBurntFuses", Bus::Usb, Burn::Download, kUsbLibrary, AllFF,
                 0, {20, 30}, {ids::kEfuseDataInvalid}, false},
        BurnCase{"CurrentFusesUnreadable", Bus::Usb, Burn::Download,
                 kUsbLibrary + "fault VSReadEfuse always\n", ClearByte5,
                 0, {20}, {ids::kReadEfuseFail}, false},
        BurnCase{"PcieCurrentFusesUnreadable", Bus::Pcie, Burn::Update,
                 kPcie + "fault VSReadEfuse always\n", ClearByte5,
                 0, {20}, {ids::kReadEfuseFail}, false},
        BurnCase{"UsbLibraryBurnRefused", Bus::Usb, Burn::Update,
                 kUsbLibrary + "fault VSWriteEfuse always\n", ClearByte5,
                 0, {20, 30, 40}, {ids::kUpdateEfuseDataFail}, false},
        // The 16 read commands of the current fuses, then the 10 writes entering the
        // programming state: write 27 is byte 5's data.
        BurnCase{"UsbRegisterBurnRefused", Bus::Usb, Burn::Update,
                 kUsbRegisters + "fault VSWriteMem call=27\n", ClearByte5,
                 0, {20, 30, 40}, {ids::kUpdateEfuseDataFail}, false},
        BurnCase{"PcieReadBackDiffers", Bus::Pcie, Burn::Download,
                 kPcie + "fault VSReadEfuse call=2 corrupt\n", ClearByte5,
                 0, {20, 30, 40}, {ids::kUpdateEfuseDataFail}, true},
        // Burnt for good, but the controller never comes back.
        BurnCase{"UsbNotBackAfterTheReset", Bus::Usb, Burn::Update,
                 "controller usb-stor efuse=16 back=never\n", ClearByte5,
                 0, {20, 30, 40, 80}, {ids::kResetDeviceFail}, true},
        BurnCase{"TwoControllers", Bus::Usb, Burn::Update, kUsbLibrary + kUsbLibrary, ClearByte5,
                 0, {}, {ids::kMoreThanOneDevice}, false},
        BurnCase{"NoController", Bus::Pcie, Burn::Update, "controller usb-stor\n", ClearByte5,
                 0, {}, {ids::kDetectDeviceFail}, false}),
    [](const auto& info) { return std::string(info.param.name); });
// clang-format on

// An image that is not the size of the fuse array is refused before any burn: the register path
// would wrap a longer one onto fuses 0 to 15 again.
struct SizeCase {
    // Becomes the last part of the test name, so it must be unique within the table and hold only
    // letters, digits and underscores.
    const char* name;
    Bus bus;
    Burn burn;  // Update: the target's; Download: the flow itself, on an open device
    std::string scenario;
    // Bytes in the image, wrong for the bus in each row: USB takes 16, so 8 and 32 are refused;
    // PCIe takes 8, so 16 is refused.
    size_t size;
};

void PrintTo(const SizeCase& c, std::ostream* out) {
    *out << c.name;
}

class EfuseImageSizeTest : public ::testing::TestWithParam<SizeCase> {};

// Shows that the size is checked on its own, at both the target and the flow level, with an image
// the bit rule would accept.
template <class Target>
void CheckSizeRefused(const SizeCase& c) {
    DeviceFixture<Target> fixture(c.scenario);
    ASSERT_TRUE(fixture.bound);
    trelvik::DeviceChainOf(fixture.target).OpenDevice();
    trelvik::DeviceChainOf(fixture.target).CloseDevice();
    // Read after the device was opened once, because the simulated fuses do not exist earlier.
    const std::vector<uint8_t> before = fixture.sim.Memory(0, "efuse");
    fixture.sim.ClearJournal();
    // Zeros only clear bits: the bit rule alone would let every byte burn.
    const std::vector<uint8_t> image(c.size, 0x00);

    // Starts at the value the check below rejects; either branch has to replace it with 0.
    uint32_t result = 1;
    // The target's Download refuses a wrong size as a load failure before it opens the device, so
    // it could not reach the flow's own check. The Download rows therefore call the flow directly.
    if (c.burn == Burn::Update) {
        fixture.target.ImageData = image;
        result = fixture.target.Update();
    } else {
        // The flow functions work on a device that is already open and leave opening and closing
        // to the caller, unlike Update.
        ASSERT_EQ(trelvik::DeviceChainOf(fixture.target).OpenDevice(), 1U);
        // Each bus has its own entry point for a file burn.
        result = c.bus == Bus::Usb ? trelvik::DeviceChainOf(fixture.target).EFP_DownloadAuto(image)
                                   : trelvik::DeviceChainOf(fixture.target).EFP_DownloadEx(image);
        trelvik::DeviceChainOf(fixture.target).CloseDevice();
    }

    EXPECT_EQ(result, 0U);
    // The Download rows report this update failure too. A burn refused by the device gives the
    // same identifier, so the empty list of burn calls below is what places the refusal before the
    // burn.
    EXPECT_EQ(fixture.Failures(), Ids{ids::kUpdateEfuseDataFail});
    EXPECT_EQ(BurnCalls(fixture.sim.Journal()), std::vector<std::string>{});
    // The fuses did not change, so there is nothing for a controller reset to take up.
    EXPECT_TRUE(fixture.sim.Journal("VSSwReset").empty());
    EXPECT_EQ(fixture.sim.Memory(0, "efuse"), before);
}

TEST_P(EfuseImageSizeTest, RefusedBeforeAnyBurn) {
    const SizeCase& c = GetParam();
    if (c.bus == Bus::Usb) {
        CheckSizeRefused<CEfuseInfo_USB>(c);
    } else {
        CheckSizeRefused<CEfuseInfo_PCIE>(c);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, EfuseImageSizeTest,
    ::testing::Values(
        SizeCase{"UsbRegisterUpdate32Bytes", Bus::Usb, Burn::Update, kUsbRegisters, 32},
        SizeCase{"UsbLibraryUpdate32Bytes", Bus::Usb, Burn::Update, kUsbLibrary, 32},
        SizeCase{"UsbRegisterUpdate8Bytes", Bus::Usb, Burn::Update, kUsbRegisters, 8},
        SizeCase{"PcieUpdate16Bytes", Bus::Pcie, Burn::Update, kPcie, 16},
        SizeCase{"UsbRegisterDownloadFlow32Bytes", Bus::Usb, Burn::Download, kUsbRegisters, 32},
        SizeCase{"PcieDownloadFlow16Bytes", Bus::Pcie, Burn::Download, kPcie, 16}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- Reading ------------------------------------------------------------------------------

struct ReadCase {
    const char* name;
    Bus bus;
    std::string scenario;
    uint32_t result;
    // The register row lists 20, then sixteen steps of 5, as many as there are fuses (20 + 16 * 5
    // = 100), then a closing 100. The library and PCIe rows go from 20 to 100 in one step.
    Ids progress;
    Ids failures;
};

void PrintTo(const ReadCase& c, std::ostream* out) {
    *out << c.name;
}

class EfuseReadTest : public ::testing::TestWithParam<ReadCase> {};

// size is the fuse count of the bus and gives the length of the image expected after a failed
// read.
template <class Target>
void CheckRead(const ReadCase& c, size_t size) {
    DeviceFixture<Target> fixture(c.scenario);
    ASSERT_TRUE(fixture.bound);
    // Stale content with a wrong length and an unusual value: whatever Read leaves of it would
    // show in the final comparison.
    fixture.target.ImageData.assign(300, 0x11);
    // A record position belongs to the image it was found in, so Read must clear it along with the
    // old bytes, even when it fails.
    fixture.target.ImageRecord = 3;

    EXPECT_EQ(fixture.target.Read(), c.result);

    EXPECT_EQ(fixture.Progress(), c.progress);
    EXPECT_EQ(fixture.Failures(), c.failures);
    EXPECT_EQ(fixture.Successes(), c.result == 1 ? Ids{ids::kReadEfuseSucceed} : Ids{});
    EXPECT_FALSE(fixture.target.ImageRecord);
    const std::vector<uint8_t> fuses = fixture.sim.Memory(0, "efuse");
    // A failed read leaves an image of the right length filled with 0xFF, neither the old 300
    // bytes nor an empty buffer.
    EXPECT_EQ(fixture.target.ImageData, c.result == 1 ? fuses : std::vector<uint8_t>(size, 0xFF));
}

TEST_P(EfuseReadTest, ReadsTheFusesIntoTheDeviceImage) {
    const ReadCase& c = GetParam();
    if (c.bus == Bus::Usb) {
        CheckRead<CEfuseInfo_USB>(c, 16);
    } else {
        CheckRead<CEfuseInfo_PCIE>(c, 8);
    }
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Reads, EfuseReadTest,
    ::testing::Values(
        ReadCase{"UsbLibrary", Bus::Usb, kUsbLibrary, 1, {20, 100}, {}},
        ReadCase{"UsbRegisters", Bus::Usb, kUsbRegisters, 1,
                 {20, 25, 30, 35, 40, 45, 50, 55, 60, 65, 70, 75, 80, 85, 90, 95, 100, 100}, {}},
        ReadCase{"Pcie", Bus::Pcie, kPcie, 1, {20, 100}, {}},
        ReadCase{"UsbUnreadable", Bus::Usb, kUsbLibrary + "fault VSReadEfuse always\n",
                 0, {20}, {ids::kReadEfuseFail}},
        ReadCase{"PcieUnreadable", Bus::Pcie, kPcie + "fault VSReadEfuse always\n",
                 0, {20}, {ids::kReadEfuseFail}}),
    [](const auto& info) { return std::string(info.param.name); });
// clang-format on

// ---- What never reaches the device --------------------------------------------------------

template <class Target>
void CheckEraseNotSupported() {
    // A throwaway target is asked for its bus, where 0 selects the USB scenario, so the template
    // needs no extra parameter.
    DeviceFixture<Target> fixture(Target().Bus() == 0 ? kUsbLibrary : kPcie);
    ASSERT_TRUE(fixture.bound);
    EXPECT_EQ(fixture.target.Erase(), 0U);
    EXPECT_EQ(fixture.Failures(), Ids{ids::kNotSupport});
    EXPECT_TRUE(fixture.sim.Journal().empty())
        << "fuses cannot be erased: the device is not opened";
}

TEST(EfuseEraseTest, NotSupportedAndNoDeviceOpened) {
    CheckEraseNotSupported<CEfuseInfo_USB>();
    CheckEraseNotSupported<CEfuseInfo_PCIE>();
}

struct RefusedFileCase {
    const char* name;
    Bus bus;
    // No value and 0 are different cases: with no value the path names a file that does not exist,
    // with 0 an empty file is written.
    std::optional<size_t> fileSize;  // none: no file
};

void PrintTo(const RefusedFileCase& c, std::ostream* out) {
    *out << c.name;
}

class EfuseRefusedFileTest : public ::testing::TestWithParam<RefusedFileCase> {};

// Refuses the same size twice, first through a file and then through the buffer, and expects the
// device to stay untouched both times.
template <class Target>
void CheckRefusedFile(const RefusedFileCase& c) {
    DeviceFixture<Target> fixture(c.bus == Bus::Usb ? kUsbLibrary : kPcie);
    ASSERT_TRUE(fixture.bound);
    TempFolder folder;
    std::wstring path = (folder.path() / "missing.bin").wstring();
    // A size of 0 also enters here, because the test is for a value being present and not for its
    // amount.
    if (c.fileSize) {
        path = folder.Write("image.bin", std::string(*c.fileSize, '\0')).wstring();
    }

    EXPECT_EQ(fixture.target.DownloadFile(path), 0U);
    EXPECT_EQ(fixture.Failures(), Ids{ids::kLoadEfuseDataFail});
    EXPECT_TRUE(fixture.sim.Journal().empty()) << "refused before counting or opening";

    // The same refusal when the file image is set some other way.
    fixture.target.FileData.assign(c.fileSize.value_or(0), 0x00);
    // Download checks the size itself and does not rely on DownloadFile having done so. A missing
    // file becomes an empty buffer here.
    EXPECT_EQ(fixture.target.Download(), 0U);
    // The fixture keeps collecting reports, so the second refusal is added to the first.
    EXPECT_EQ(fixture.Failures(), (Ids{ids::kLoadEfuseDataFail, ids::kLoadEfuseDataFail}));
    EXPECT_TRUE(fixture.sim.Journal().empty());
}

TEST_P(EfuseRefusedFileTest, RefusedBeforeTheDeviceIsTouched) {
    const RefusedFileCase& c = GetParam();
    if (c.bus == Bus::Usb) {
        CheckRefusedFile<CEfuseInfo_USB>(c);
    } else {
        CheckRefusedFile<CEfuseInfo_PCIE>(c);
    }
}

// 8 bytes on USB and 16 on PCIe are the valid sizes of the other bus, so the check must depend on
// the class and not accept both.
INSTANTIATE_TEST_SUITE_P(Files, EfuseRefusedFileTest,
                         ::testing::Values(RefusedFileCase{"UsbMissing", Bus::Usb, std::nullopt},
                                           RefusedFileCase{"UsbEmpty", Bus::Usb, 0},
                                           RefusedFileCase{"Usb17Bytes", Bus::Usb, 17},
                                           RefusedFileCase{"Usb8Bytes", Bus::Usb, 8},
                                           RefusedFileCase{"PcieMissing", Bus::Pcie, std::nullopt},
                                           RefusedFileCase{"Pcie16Bytes", Bus::Pcie, 16}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Files --------------------------------------------------------------------------------

TEST(EfuseFileTest, DownloadFileBurnsTheFileAndReadToFileSavesTheFuses) {
    // Blank fuses let the bit rule accept whatever image the file holds.
    DeviceFixture<CEfuseInfo_USB> fixture("controller usb-stor efuse=16 efuse-content=blank\n");
    ASSERT_TRUE(fixture.bound);
    TempFolder folder;
    std::string image(16, '\xFF');
    // These two bytes differ from the 0xFF around them, so swapped or shifted bytes would be
    // noticed in both the burn and the saved file.
    image[0] = '\x34';
    image[1] = '\x12';
    const std::filesystem::path in = folder.Write("in.bin", image);

    EXPECT_EQ(fixture.target.DownloadFile(in.wstring()), 1U);
    EXPECT_EQ(fixture.target.FilePath, in.wstring());
    const std::vector<uint8_t> fuses = fixture.sim.Memory(0, "efuse");
    EXPECT_EQ(fuses, std::vector<uint8_t>(image.begin(), image.end()));

    // The test never creates the folder "made", so a successful save means that ReadToFile made
    // it.
    EXPECT_EQ(fixture.target.ReadToFile((folder.path() / "made/out.bin").wstring()), 1U);
    EXPECT_EQ(folder.Read("made/out.bin"), image);
    EXPECT_TRUE(fixture.Failures().empty());
}

// Reading and saving report separately: the read succeeds and says so, then the save fails, and
// the overall result is 0.
TEST(EfuseFileTest, AFailedSaveIsReported) {
    DeviceFixture<CEfuseInfo_PCIE> fixture(kPcie);
    ASSERT_TRUE(fixture.bound);
    TempFolder folder;
    // A folder stands where the file should go.
    EXPECT_EQ(fixture.target.ReadToFile(folder.path().wstring()), 0U);
    EXPECT_EQ(fixture.Failures(), Ids{ids::kSaveImageFileFail});
    EXPECT_EQ(fixture.Successes(), Ids{ids::kReadEfuseSucceed}) << "the read itself went through";
}

// ---- Trace lines of the PCIe update -------------------------------------------------------

std::vector<std::string> Scoped(const std::string& scope, std::vector<std::string> messages) {
    // Forms lines as the trace log holds them: scope "CEfuseInfo::EFP_Update" and message "START
    // --->>>" give "CEfuseInfo::EFP_Update:> START --->>>". The vector is a copy, so it can be
    // changed in place.
    for (std::string& message : messages) {
        message = scope + ":> " + message;
    }
    return messages;
}

TEST(EfusePcieTraceTest, UpdateTracesEveryLevel) {
    DeviceFixture<CEfuseInfo_PCIE> fixture(kPcie);
    ASSERT_TRUE(fixture.bound);
    fixture.target.ImageData.assign(8, 0xFF);
    ASSERT_EQ(trelvik::DeviceChainOf(fixture.target).OpenDevice(), 1U);
    // The update then burns equal content. The 0xFF bytes set above would be refused, since byte 4
    // already has a burnt bit.
    trelvik::DeviceChainOf(fixture.target).MP_ReadEfuse(fixture.target.ImageData);
    trelvik::DeviceChainOf(fixture.target).CloseDevice();
    TempFolder logFolder;
    // The log starts only after the preparation, so the expected lines cover Update alone.
    ScopedTraceLog log(logFolder, kTraceDevice);

    EXPECT_EQ(fixture.target.Update(), 1U);

    const std::string start = "START --->>>";
    const std::string exit = "EXIT <<<---";
    // The expected order follows the nesting of the calls: target, flow, device command, then the
    // exits from the inside out.
    std::vector<std::string> expected = Scoped("CEfuseInfo::EFP_Update", {start});
    for (const auto& part : {Scoped("CMpFlow_Efuse::EFP_UpdateEx", {start}),
                             Scoped("CMpFlow2::MP_UpdateEfuse", {start, exit}),
                             Scoped("CMpFlow_Efuse::EFP_UpdateEx", {exit}),
                             Scoped("CEfuseInfo::EFP_Update", {exit})}) {
        expected.insert(expected.end(), part.begin(), part.end());
    }
    // The whole list is compared, so an extra line or a changed order fails as well as a missing
    // one.
    EXPECT_EQ(TraceLines(log), expected);
}

TEST(EfusePcieTraceTest, UpdateWithTwoControllersStillTracesStartAndExit) {
    DeviceFixture<CEfuseInfo_PCIE> fixture(kPcie + kPcie);
    ASSERT_TRUE(fixture.bound);
    // The image has the right size, which leaves the second controller as the reason for the
    // refusal.
    fixture.target.ImageData.assign(8, 0xFF);
    TempFolder logFolder;
    ScopedTraceLog log(logFolder, kTraceDevice);

    EXPECT_EQ(fixture.target.Update(), 0U);

    EXPECT_EQ(fixture.Failures(), Ids{ids::kMoreThanOneDevice});
    // Only the outer pair appears. The refusal comes before the flow is entered, and the exit line
    // is written on this early return too.
    EXPECT_EQ(TraceLines(log), Scoped("CEfuseInfo::EFP_Update", {"START --->>>", "EXIT <<<---"}));
}

TEST(EfusePcieTraceTest, DownloadTracesItsFlow) {
    DeviceFixture<CEfuseInfo_PCIE> fixture("controller pcie efuse=8 efuse-content=blank\n");
    ASSERT_TRUE(fixture.bound);
    // On blank fuses 0x5A only clears bits, so the burn goes through and the flow is traced to its
    // end.
    fixture.target.FileData.assign(8, 0x5A);
    TempFolder logFolder;
    ScopedTraceLog log(logFolder, kTraceDevice);

    EXPECT_EQ(fixture.target.Download(), 1U);

    const std::vector<std::string> lines = TraceLines(log);
    // An assertion, because front and back on an empty vector are undefined. Unlike Update,
    // Download has no pair of its own at the target level: the flow's pair is the outermost, and
    // two more lines lie between.
    ASSERT_EQ(lines.size(), 4U);
    EXPECT_EQ(lines.front(), "CMpFlow_Efuse::EFP_DownloadEx:> START --->>>");
    EXPECT_EQ(lines.back(), "CMpFlow_Efuse::EFP_DownloadEx:> EXIT <<<---");
}

}  // namespace
}  // namespace trelvik::testing
