// A download never destroys the controller's code for nothing, and a read that cannot be saved
// is a failure.
#include <filesystem>

#include "core/StringTable.h"
#include "platform/Seams.h"
#include "tests/targets/flash/FlashFixture.h"

namespace trelvik::testing {
namespace {

// The refusal has to come from the file image alone. A journal that stays empty proves more than
// an unchanged flash would, because it also rules out counting or opening devices.
TEST_F(FlashBenchFixture, DownloadRefusesAFileImageItCannotWriteBeforeTouchingTheDevice) {
    struct Case {
        const char* why;
        std::vector<uint8_t> file;
    };
    std::vector<uint8_t> unsigned64k = MakeFlashImage(0x10000, 0xFF00, 2);
    // The image keeps its full 64K length and loses one byte at 0xFF00, so this case cannot be
    // refused for its size.
    unsigned64k[0xFF00] = 0x00;
    const Case cases[] = {
        {"no file image", {}},
        {"one byte", {0x55}},
        {"no signed block", unsigned64k},
    };
    for (const Case& c : cases) {
        Start("controller usb-stor\n");
        const std::vector<uint8_t> before = Flash();
        // Clearing after Start leaves only the calls made by Download in the journal.
        sim_->ClearJournal();
        target_.ReplaceFileImage(c.file);
        EXPECT_EQ(target_.Download(), 0U) << c.why;
        EXPECT_EQ(Failures(), std::vector<uint32_t>{ids::kLoadFlashDataFail}) << c.why;
        EXPECT_TRUE(sim_->Journal().empty()) << c.why << ": nothing was counted or opened";
        EXPECT_EQ(Flash(), before);
    }
}

TEST_F(FlashBenchFixture, DownloadFileOfAMissingFileOpensNothing) {
    Start("controller usb-stor\n", /*withDialog=*/false);
    sim_->ClearJournal();
    EXPECT_EQ(target_.DownloadFile(L"/nonexistent/folder/image.bin"), 0U);
    // Without the dialog the test reads the report from g_dwErrorCode instead of Failures().
    EXPECT_EQ(g_dwErrorCode, ids::kLoadFlashDataFail);
    EXPECT_TRUE(sim_->Journal().empty());
}

TEST_F(FlashBenchFixture, ImageLongerThanTheCodeIsRefusedBeforeTheErase) {
    for (int mode : {2, 1, 0}) {
        // 60K is 0xF000 bytes, so the 0x10000-byte image is 0x1000 bytes too long in every mode.
        Start("controller usb-stor flash=60K mode=" + std::to_string(mode) + "\n");
        const std::vector<uint8_t> before = Flash();
        target_.ReplaceImage(MakeFlashImage(0x10000, 0xFF00, 4));
        EXPECT_EQ(target_.Update(), 0U) << mode;
        EXPECT_EQ(Failures(), std::vector<uint32_t>{ids::kUpdateFlashDataFail}) << mode;
        // All three erase calls are checked in each mode, so an erase through an unexpected one is
        // caught too.
        for (const char* erase : {"VSEraseFlash", "VSEraseFlash2", "VSDmEraseFlash"}) {
            EXPECT_TRUE(Calls(erase).empty()) << mode << " " << erase;
        }
        EXPECT_EQ(Flash(), before);
        target_.FreeKxLib();
    }
}

TEST_F(FlashBenchFixture, StatusThatCannotBeReadErasesNothing) {
    struct Case {
        const char* why;
        std::string fault;
        Operation operation;
        uint32_t report;
    };
    // The controller is in mode 2; the zeros of a failed read would say mode 0 (or 1).
    const Case cases[] = {
        {"erase", "fault VSReadStatus always", Operation::Erase, ids::kGetDownloadModeFail},
        {"update", "fault VSReadStatus always", Operation::Update, ids::kGetDownloadModeFail},
        {"download", "fault VSReadStatus always", Operation::Download, ids::kGetDownloadModeFail},
        {"download, extended status", "fault VSPpStatus always", Operation::Download,
         ids::kGetDownloadModeFail},
        // The third status read, after the one of the open and the mode's: the code size.
        {"update, code size", "fault VSReadStatus call=3", Operation::Update,
         ids::kGetDownloadModeFail},
        {"read keeps its own report", "fault VSReadStatus always", Operation::Read,
         ids::kReadFlashFail},
    };
    const std::vector<uint8_t> image = MakeFlashImage(0x10000, 0xFF00, 5);
    for (const Case& c : cases) {
        // The fault line belongs to the script given to Start, so it is in place before the
        // operation makes its first call.
        Start("controller usb-stor mode=2\n" + c.fault + "\n");
        const std::vector<uint8_t> before = Flash();
        const uint32_t result = Run(c.operation, image);
        EXPECT_EQ(result, 0U) << c.why;
        EXPECT_EQ(Failures(), std::vector<uint32_t>{c.report}) << c.why;
        EXPECT_EQ(FlowCalls(), std::vector<std::string>{}) << c.why << ": no erase, read or write";
        EXPECT_EQ(Flash(), before) << c.why;
        // A failed operation must also leave no device handle open.
        EXPECT_EQ(trelvik::DeviceChainOf(target_).DeviceHandle(), 0U) << c.why;
        target_.FreeKxLib();
    }
}

TEST_F(FlashBenchFixture, ReadThatCannotBeSavedIsAFailure) {
    TempFolder folder;
    // A regular file named blocker is used as the parent folder of out.bin, so the path cannot be
    // created whatever rights the test runs with.
    folder.Write("blocker", "a file where a folder should be");
    Start("controller usb-stor\n", /*withDialog=*/false);
    // The replacement swallows the message, so no box waits for a user. It is taken out again
    // before the checks, so later tests do not inherit it.
    platform::SetMessageBoxFunction([](const std::wstring&, const std::wstring&) {});
    uint32_t result = target_.ReadToFile((folder.path() / "blocker" / "out.bin").wstring());
    platform::SetMessageBoxFunction(nullptr);
    EXPECT_EQ(result, 0U);
    EXPECT_EQ(g_dwErrorCode, ids::kSaveImageFileFail);
}

TEST_F(FlashBenchFixture, ReadToFileSavesExactlyTheFlash) {
    TempFolder folder;
    Start("controller usb-stor flash=52K\n", /*withDialog=*/false);
    // The test does not create new/dir itself, so ReadToFile has to make both folders.
    const std::filesystem::path out = folder.path() / "new" / "dir" / "out.bin";
    // This is an ASSERT because without a saved file the comparisons below mean nothing.
    ASSERT_EQ(target_.ReadToFile(out.wstring()), 1U);
    std::string saved = folder.Read("new/dir/out.bin");
    std::vector<uint8_t> flash = Flash();
    EXPECT_EQ(std::vector<uint8_t>(saved.begin(), saved.end()), flash);
    // 52K is 52 * 1024 = 53248 = 0xD000 bytes. The fixed number catches a wrong size that Flash()
    // and the file might share.
    EXPECT_EQ(saved.size(), 0xD000U);
    EXPECT_EQ(g_dwErrorCode, 0U);
}

}  // namespace
}  // namespace trelvik::testing
