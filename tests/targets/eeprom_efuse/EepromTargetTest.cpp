// The EEPROM target end to end against the simulated card reader: the block write, the
// write-and-verify, the reset after USB writes only, and every report.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "core/StringTable.h"
#include "targets/Targets.h"
#include "tests/targets/eeprom_efuse/DeviceFixture.h"

namespace trelvik::testing {
namespace {

using Ids = std::vector<uint32_t>;
using Waits = std::vector<long long>;
using Strings = std::vector<std::string>;

// A valid image of either bus: a USB format word, or the PCIe header, then a pattern.
std::vector<uint8_t> Image(size_t size, bool pcie, uint8_t seed = 0x31) {
    std::vector<uint8_t> image(size);
    for (size_t i = 0; i < size; ++i) {
        // The step of 5 wraps at 256 without repeating a value within 256 bytes, so data that
        // lands at a wrong offset shows up in a comparison. With seed 0x31 the bytes run 0x31,
        // 0x36, 0x3B.
        image[i] = static_cast<uint8_t>(seed + i * 5);
    }
    const std::vector<uint8_t> head =
        pcie ? std::vector<uint8_t>{0x0C, 0x00, 0x0C, 0xAA} : std::vector<uint8_t>{0x10, 0x0A};
    // The smaller of the two sizes keeps the copy inside a short image. A size of 0 gives an empty
    // vector, which the rows without an image rely on.
    std::copy_n(head.begin(), std::min(head.size(), size), image.begin());
    return image;
}

enum class Operation { Update, Download, Erase };

// One operation on a simulated controller and everything it should leave behind. A failing row
// lists the progress reached before the failure, so {20, 30} means the run ended after the second
// step.
struct WriteCase {
    const char* name;
    bool pcie;
    Operation operation;
    // Lines for the simulator: a controller line, then optional fault lines. Two controller lines
    // make two devices, as the TwoControllers row does.
    std::string scenario;
    size_t imageSize;
    uint32_t result;
    Ids progress;
    Ids failures;
    Strings transfers;  // EEPROM transfers and resets, in order
    // An empty list skips the check altogether; it does not claim that the operation never waited.
    Waits waits;        // empty: not checked
};

// GoogleTest finds this overload by the argument's type and prints the row's name in a failure
// message instead of dumping the bytes of the struct.
void PrintTo(const WriteCase& c, std::ostream* out) {
    *out << c.name;
}

uint32_t SuccessOf(Operation operation) {
    switch (operation) {
        case Operation::Update:
            return ids::kUpdateEepromSucceed;
        case Operation::Download:
            return ids::kDownloadEepromSucceed;
        case Operation::Erase:
            return ids::kEraseEepromSucceed;
    }
    // Reached only by a value outside the three enumerators, as each of those returns from the
    // switch.
    return 0;
}

// Runs one row against a fresh fixture: it loads the image where the operation looks for it, runs
// the operation, then compares the result, the messages to the dialog, the transfers, the waits
// and finally the memory of the simulated part.
template <class Target>
void CheckWrite(const WriteCase& c) {
    DeviceFixture<Target> fixture(c.scenario);
    // ASSERT leaves only this helper, not the calling test; that is enough, since the callers do
    // nothing after it.
    ASSERT_TRUE(fixture.bound);
    const std::vector<uint8_t> image = Image(c.imageSize, c.pcie);
    uint32_t result = 0;
    switch (c.operation) {
        case Operation::Update:
            fixture.target.ImageData = image;
            result = fixture.target.Update();
            break;
        case Operation::Download:
            // Download takes its bytes from FileData, whereas Update and Erase work from
            // ImageData. Filling the wrong one would test the refusal of an empty image instead.
            fixture.target.FileData = image;
            result = fixture.target.Download();
            break;
        case Operation::Erase:
            // Erase needs an image too: its block carries the image's first bytes, and with an
            // empty ImageData the operation fails before any transfer.
            fixture.target.ImageData = image;
            result = fixture.target.Erase();
            break;
    }
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(fixture.Progress(), c.progress);
    EXPECT_EQ(fixture.Failures(), c.failures);
    // Success means exactly one success message, the one belonging to this operation; a failed run
    // must post none.
    EXPECT_EQ(fixture.Successes(), c.result == 1 ? Ids{SuccessOf(c.operation)} : Ids{});
    // Calls keeps only these three entry points and appends the length where there is one, so a
    // reset appears as its bare name. Counting and opening the device also reach the journal but
    // are left out of the comparison.
    EXPECT_EQ(Calls(fixture.sim.Journal(), {"VSWriteEeprom", "VSReadEeprom", "VSSwReset"}),
              c.transfers);
    if (!c.waits.empty()) {
        EXPECT_EQ(fixture.sleeper.Waits(), c.waits);
    }
    if (c.result == 1) {
        // What the part holds now: the image's first bytes, zeros from the block after them.
        const std::vector<uint8_t> part = fixture.sim.Memory(0, "eeprom");
        // An erase sends just the 511-byte block, while the other two operations write the whole
        // image after it.
        const size_t written =
            c.operation == Operation::Erase ? std::min<size_t>(image.size(), 511) : image.size();
        // The comparison ends at the block's length or the part's size, whichever is smaller. For
        // the 200-byte file on a 512-byte part, bytes 0 to 199 must match the image and bytes 200
        // to 510 must be zero.
        for (size_t i = 0; i < part.size() && i < 511; ++i) {
            ASSERT_EQ(part[i], i < written ? image[i] : 0) << "byte " << i;
        }
    }
    // Checked after failures as well, so an early return that kept the device open would be caught
    // here.
    EXPECT_EQ(trelvik::DeviceChainOf(fixture.target).DeviceHandle(), 0U)
        << "every operation ends closed";
}

class EepromWriteTest : public ::testing::TestWithParam<WriteCase> {};

// A USB update sends the block, writes the image, reads it back and resets, with waits of 128, 128
// and 1024 ms; PCIe ends after the read-back and skips progress 50. A refused transfer is tried
// three times in all. In WriteRefused the fault starts at the second write call, so the block
// passes and the 128-byte write is what appears three times.
TEST_P(EepromWriteTest, BlockThenVerifiedWrite) {
    const WriteCase& c = GetParam();
    // The target is a template argument, fixed at compile time, so the row's flag has to choose
    // between two instantiations here.
    if (c.pcie) {
        CheckWrite<CEepromInfo_PCIE>(c);
    } else {
        CheckWrite<CEepromInfo_USB>(c);
    }
}

// The closing newline matters: rows append fault lines, or a second controller, directly to this
// text.
const std::string kUsb = "controller usb-stor eeprom=128\n";
const std::string kPcie = "controller pcie eeprom=128\n";
// The length is 511 whatever the image size; a shorter image is filled up with zeros. The text
// must match the form that Calls produces, a name followed by key=value.
const std::string kBlock = "VSWriteEeprom length=511";
const std::string kReset = "VSSwReset";

std::string Write(size_t length) {
    return "VSWriteEeprom length=" + std::to_string(length);
}
std::string Read(size_t length) {
    return "VSReadEeprom length=" + std::to_string(length);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Writes, EepromWriteTest,
    ::testing::Values(
        WriteCase{"UsbUpdate", false, Operation::Update, kUsb, 128,
                  1, {20, 30, 50, 100}, {},
                  {kBlock, Write(128), Read(128), kReset}, {128, 128, 1024}},
        WriteCase{"PcieUpdate", true, Operation::Update, kPcie, 128,
                  1, {20, 30, 100}, {},
                  {kBlock, Write(128), Read(128)}, {128, 128}},
        WriteCase{"UsbDownload", false, Operation::Download, kUsb, 128,
                  1, {20, 30, 50, 100}, {},
                  {kBlock, Write(128), Read(128), kReset}, {}},
        WriteCase{"PcieDownload", true, Operation::Download, kPcie, 128,
                  1, {20, 30, 100}, {},
                  {kBlock, Write(128), Read(128)}, {}},
        // A 200-byte file: one block with its bytes and zeros, then written and read as 200.
        WriteCase{"UsbDownload200Bytes", false, Operation::Download,
                  "controller usb-stor eeprom=512\n", 200,
                  1, {20, 30, 50, 100}, {},
                  {kBlock, Write(200), Read(200), kReset}, {}},
        // A 512-byte image: its first 511 bytes in the block, then all of it.
        WriteCase{"UsbUpdate512Bytes", false, Operation::Update,
                  "controller usb-stor eeprom=512\n", 512,
                  1, {20, 30, 50, 100}, {},
                  {kBlock, Write(512), Read(512), kReset}, {}},
        // A difference read back is a failure, and the device is left without a reset.
        WriteCase{"UsbReadBackDiffers", false, Operation::Update,
                  kUsb + "fault VSReadEeprom corrupt\n", 128,
                  0, {20, 30}, {ids::kUpdateEepromDataFail},
                  {kBlock, Write(128), Read(128)}, {}},
        WriteCase{"BlockRefused", false, Operation::Update,
                  kUsb + "fault VSWriteEeprom always\n", 128,
                  0, {20}, {ids::kEraseEepromFail},
                  {kBlock, kBlock, kBlock}, {128, 128, 128}},
        WriteCase{"WriteRefused", true, Operation::Download,
                  kPcie + "fault VSWriteEeprom from=2\n", 128,
                  0, {20, 30}, {ids::kUpdateEepromDataFail},
                  {kBlock, Write(128), Write(128), Write(128)}, {}},
        WriteCase{"UsbNotBackAfterTheReset", false, Operation::Update,
                  "controller usb-stor eeprom=128 back=never\n", 128,
                  0, {20, 30, 50}, {ids::kResetDeviceFail},
                  {kBlock, Write(128), Read(128), kReset}, {}},
        WriteCase{"TwoControllers", false, Operation::Update, kUsb + kUsb, 128,
                  0, {}, {ids::kMoreThanOneDevice}, {}, {}},
        WriteCase{"NoController", true, Operation::Download, kUsb, 128,
                  0, {}, {ids::kDetectDeviceFail}, {}, {128, 128, 128}},
        WriteCase{"UsbErase", false, Operation::Erase, kUsb, 128,
                  1, {20, 40, 100}, {}, {kBlock, kReset}, {128, 1024}},
        WriteCase{"PcieErase", true, Operation::Erase, kPcie, 128,
                  1, {20, 100}, {}, {kBlock}, {128}},
        WriteCase{"EraseRefused", true, Operation::Erase,
                  kPcie + "fault VSWriteEeprom always\n", 128,
                  0, {20}, {ids::kEraseEepromFail}, {kBlock, kBlock, kBlock}, {}},
        // Without a device image nothing is written, not even a block of zeros.
        WriteCase{"UsbUpdateWithoutImage", false, Operation::Update, kUsb, 0,
                  0, {}, {ids::kUpdateEepromDataFail}, {}, {}},
        WriteCase{"PcieEraseWithoutImage", true, Operation::Erase, kPcie, 0,
                  0, {}, {ids::kEraseEepromFail}, {}, {}}),
    [](const auto& info) { return std::string(info.param.name); });
// clang-format on

// ---- Reading ------------------------------------------------------------------------------

template <class Target>
void CheckRead(const std::string& scenario, bool readable) {
    DeviceFixture<Target> fixture(scenario);
    ASSERT_TRUE(fixture.bound);
    // The old content differs from the expected one in both size and value, so the later
    // comparison proves that Read replaced the image, on failure as well as on success.
    fixture.target.ImageData.assign(40, 0x11);

    EXPECT_EQ(fixture.target.Read(), readable ? 1U : 0U);

    EXPECT_EQ(fixture.Progress(), (readable ? Ids{20, 100} : Ids{20}));
    EXPECT_EQ(fixture.Failures(), readable ? Ids{} : Ids{ids::kReadEepromFail});
    EXPECT_EQ(fixture.Successes(), readable ? Ids{ids::kReadEepromSucceed} : Ids{});
    // A failed read leaves 128 bytes of 0xFF, not the 40 old bytes, so stale data cannot pass for
    // what the device holds.
    EXPECT_EQ(fixture.target.ImageData,
              readable ? fixture.sim.Memory(0, "eeprom") : std::vector<uint8_t>(128, 0xFF));
    // One transfer is enough when it works; a refused one is repeated until three have been made.
    EXPECT_EQ(Calls(fixture.sim.Journal(), {"VSReadEeprom"}), Strings(readable ? 1 : 3, Read(128)));
}

TEST(EepromReadTest, Reads128BytesIntoTheDeviceImage) {
    CheckRead<CEepromInfo_USB>(kUsb, true);
    CheckRead<CEepromInfo_PCIE>(kPcie, true);
    CheckRead<CEepromInfo_USB>(kUsb + "fault VSReadEeprom always\n", false);
    CheckRead<CEepromInfo_PCIE>(kPcie + "fault VSReadEeprom always\n", false);
}

// ---- Download refusals and files ----------------------------------------------------------

struct RefusedFileCase {
    const char* name;
    bool pcie;
    std::optional<std::vector<uint8_t>> file;  // none: no file
};

void PrintTo(const RefusedFileCase& c, std::ostream* out) {
    *out << c.name;
}

class EepromRefusedFileTest : public ::testing::TestWithParam<RefusedFileCase> {};

// Tries the same bad content by both routes, first as a path given to DownloadFile and then as
// bytes already in FileData, because each route has to refuse it without help from the other.
template <class Target>
void CheckRefusedFile(const RefusedFileCase& c) {
    DeviceFixture<Target> fixture(c.pcie ? kPcie : kUsb);
    ASSERT_TRUE(fixture.bound);
    TempFolder folder;
    // Nothing creates this file, so the path stays a missing one unless the row brings content.
    std::wstring path = (folder.path() / "missing.bin").wstring();
    if (c.file) {
        path = folder.Write("image.bin", std::string(c.file->begin(), c.file->end())).wstring();
    }

    EXPECT_EQ(fixture.target.DownloadFile(path), 0U);
    EXPECT_EQ(fixture.Failures(), Ids{ids::kLoadEepromDataFail});
    EXPECT_TRUE(fixture.sim.Journal().empty()) << "refused before counting or opening";

    // A row without a file becomes empty data here, since FileData has no way to express a missing
    // file.
    fixture.target.FileData = c.file.value_or(std::vector<uint8_t>{});
    EXPECT_EQ(fixture.target.Download(), 0U);
    // The dialog keeps what it recorded from the first attempt, so two equal entries mean one
    // report per attempt.
    EXPECT_EQ(fixture.Failures(), (Ids{ids::kLoadEepromDataFail, ids::kLoadEepromDataFail}));
    EXPECT_TRUE(fixture.sim.Journal().empty());
}

// The rows sit close to the valid headers: the USB word with 0x0B instead of 0x0A, the PCIe header
// one byte short, and a complete USB image offered to the PCIe target.
TEST_P(EepromRefusedFileTest, RefusedBeforeTheDeviceIsTouched) {
    const RefusedFileCase& c = GetParam();
    if (c.pcie) {
        CheckRefusedFile<CEepromInfo_PCIE>(c);
    } else {
        CheckRefusedFile<CEepromInfo_USB>(c);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Files, EepromRefusedFileTest,
    ::testing::Values(RefusedFileCase{"UsbMissing", false, std::nullopt},
                      RefusedFileCase{"UsbEmpty", false, std::vector<uint8_t>{}},
                      RefusedFileCase{"UsbUnknownFormatWord", false,
                                      std::vector<uint8_t>{0x10, 0x0B, 0x00, 0x00}},
                      RefusedFileCase{"PcieMissing", true, std::nullopt},
                      RefusedFileCase{"PcieThreeHeaderBytes", true,
                                      std::vector<uint8_t>{0x0C, 0x00, 0x0C}},
                      RefusedFileCase{"PcieUsbImage", true, Image(128, false)}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(EepromFileTest, DownloadFileThenReadToFileRoundTrips) {
    DeviceFixture<CEepromInfo_PCIE> fixture(kPcie);
    ASSERT_TRUE(fixture.bound);
    TempFolder folder;
    // The seed differs from the default, and 128 bytes is also the length that Read fetches, so
    // the saved file can be compared whole with the one that went in.
    const std::vector<uint8_t> image = Image(128, true, 0x77);
    const std::filesystem::path in =
        folder.Write("in.bin", std::string(image.begin(), image.end()));

    EXPECT_EQ(fixture.target.DownloadFile(in.wstring()), 1U);
    EXPECT_EQ(fixture.target.FilePath, in.wstring());
    // The folders a/b do not exist yet, so saving has to create them before it can write the file.
    EXPECT_EQ(fixture.target.ReadToFile((folder.path() / "a/b/out.bin").wstring()), 1U);
    EXPECT_EQ(folder.Read("a/b/out.bin"), std::string(image.begin(), image.end()));
    EXPECT_EQ(fixture.Successes(), (Ids{ids::kDownloadEepromSucceed, ids::kReadEepromSucceed}));
}

TEST(EepromFileTest, AFailedSaveIsReported) {
    DeviceFixture<CEepromInfo_USB> fixture(kUsb);
    ASSERT_TRUE(fixture.bound);
    TempFolder folder;
    // The path names an existing folder, which cannot be written as a file. The device read before
    // it works, so the save failure is the only one reported.
    EXPECT_EQ(fixture.target.ReadToFile(folder.path().wstring()), 0U);
    EXPECT_EQ(fixture.Failures(), Ids{ids::kSaveImageFileFail});
}

}  // namespace
}  // namespace trelvik::testing
