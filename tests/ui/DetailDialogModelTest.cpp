// The detail dialog's behaviour without a window: its first contents, its states, the hex view's
// messages, "Save ..." and "Load ..." through replaced file dialogs (with the refusal of a file
// that is not the memory's size) and its closing.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/BuildTarget.h"
#include "core/Messages.h"
#include "core/Reports.h"
#include "core/StringTable.h"
#include "operations/KxThread.h"
#include "targets/DevTypeInfo.h"
#include "tests/support/RecordingDialog.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TraceLogTesting.h"
#include "ui/ControlIds.h"
#include "ui/DetailDialogModel.h"
#include "ui/DetailPage1Model.h"
#include "ui/HexListing.h"
#include "ui/OperatorPrompts.h"

namespace trelvik::testing {
namespace {

// Stands in for the window: each call the tests look at is stored or counted, and the rest do
// nothing. The model holds the logic, so a test drives the model and then reads these fields.
class FakeDetailView final : public DetailDialogView {
  public:
    // The message is kept and not delivered, so a test that wants it handled has to call OnMessage
    // itself.
    void PostToDetail(uint32_t message, uint32_t wParam) override {
        selfPosted_.push_back({message, wParam});
    }
    // The main dialog is not part of these tests.
    void MakeWindow() override {}
    void SetUiState(uint32_t, uint32_t) override {}
    void ShowBeside() override {}
    void ApplyTitle(const std::wstring& title) override { title_ = title; }
    void FocusSave() override { ++saveFocused_; }
    void InitHexView() override { ++hexInits_; }
    void ShowHexText(const std::wstring& text) override { hexText_ = text; }
    void PostHexLineDown() override { ++lineSteps_; }
    void EnableButtons(bool load, bool save) override {
        loadEnabled_ = load;
        saveEnabled_ = save;
    }
    void EnableDialog(bool enabled) override { dialogEnabled_ = enabled; }
    void ShowDialog(bool shown) override { shown_ = shown; }
    void FocusDialog() override { ++dialogFocused_; }
    // The dialog is run without its second page, which is why the page 2 calls below can be empty.
    bool HasPage2() const override { return false; }
    void LoadPagesBinaryInfo() override { ++pagesLoaded_; }
    void ShowPageMembers() override { ++pagesShown_; }
    void EnablePage1(uint32_t deviceBusy, uint32_t fileBusy) override {
        page1States_.push_back({deviceBusy, fileBusy});
    }
    void EnablePage2(uint32_t, uint32_t) override {}
    void EnablePage2Window(bool) override {}

    std::vector<PostedMessage> selfPosted_;
    std::wstring title_;
    // Empty until the model first sets a text, so "never rendered" can be told from "rendered as
    // an empty text".
    std::optional<std::wstring> hexText_;
    int saveFocused_ = 0, hexInits_ = 0, lineSteps_ = 0, dialogFocused_ = 0;
    int pagesLoaded_ = 0, pagesShown_ = 0;
    bool loadEnabled_ = false, saveEnabled_ = false, dialogEnabled_ = false;
    // Empty until ShowDialog is called, so a dialog that was hidden differs from one that was
    // never touched.
    std::optional<bool> shown_;
    // The whole history of page 1 states, oldest first; the tests look at the last entry.
    std::vector<std::pair<uint32_t, uint32_t>> page1States_;
};

struct ShownBox {
    std::wstring text;
    std::wstring caption;
    BoxIcon icon;
};

constexpr uint32_t kEepromDefaultImage = 2382;
// The first two values are the storage kind and the bus, the pair that also decides whether the
// dialog has a LUN page.
constexpr BuildTargetInfo kEepromUsb{kEeprom, kUsb, 4, 0};
constexpr BuildTargetInfo kEfuseUsb{kEfuse, kUsb, 2, 0};

// Stands in for the main dialog: records what the detail dialog tells it.
class RecordingMainWindow final : public DetailMainWindow {
  public:
    void Post(uint32_t message, uint32_t wParam) override {
        messages_.push_back({message, wParam});
    }
    bool StopRequested() override { return false; }
    IdentityTexts DeviceTexts() const override { return {}; }
    const std::vector<PostedMessage>& Messages() const { return messages_; }

    std::vector<PostedMessage> messages_;
};

class DetailDialogModelFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        SetMessageBoxHandler([this](const MessageBoxRequest& request) {
            boxes_.push_back({request.text, request.caption, request.icon});
            return BoxAnswer::Ok;
        });
        SetOpenFileHandler([this](const OpenFileRequest& request) {
            openRequests_.push_back(request);
            return chosenFile_;
        });
        SetSaveFileHandler([this](const SaveFileRequest& request) {
            saveRequests_.push_back(request);
            return chosenFile_;
        });
        SetLastFileFolder({});
        g_dwErrorCode = 0;
    }
    void TearDown() override {
        SetLastFileFolder({});
        model_.reset();
        g_pDevTypeInfo.reset();
        SetMessageBoxHandler(nullptr);
        SetOpenFileHandler(nullptr);
        SetSaveFileHandler(nullptr);
    }
    // The target object with its default image and a main dialog that records what it is
    // told: the dialog renders its hex view only as part of a main dialog.
    void Open(uint32_t targetCode, const BuildTargetInfo& target, uint32_t imageId) {
        g_pDevTypeInfo = MakeDevTypeInfo(targetCode);
        LoadDefaultImage(*g_pDevTypeInfo, imageId);
        model_ = std::make_unique<DetailDialogModel>(view_, target, g_pDevTypeInfo.get());
        model_->SetMainWindow(main_);
        model_->OnInitDialog();
    }
    // The main dialog, with nothing recorded yet.
    RecordingMainWindow& Main() {
        main_.messages_.clear();
        return main_;
    }
    void OpenEeprom() { Open(kTargetEepromUsb, kEepromUsb, kEepromDefaultImage); }
    std::vector<uint8_t>& Image() { return g_pDevTypeInfo->ImageData; }

    FakeDetailView view_;
    RecordingMainWindow main_;
    std::unique_ptr<DetailDialogModel> model_;
    TempFolder folder_;
    std::vector<ShownBox> boxes_;
    std::vector<OpenFileRequest> openRequests_;
    std::vector<SaveFileRequest> saveRequests_;
    std::optional<std::wstring> chosenFile_;
};

// ---- Start and states -----------------------------------------------------------------------

TEST_F(DetailDialogModelFixture, StartsWithTheChipTitleAndTheListingOfTheDeviceImage) {
    OpenEeprom();
    EXPECT_EQ(view_.title_, L"Detail Config - KX300");
    EXPECT_EQ(view_.saveFocused_, 1);
    EXPECT_EQ(view_.hexInits_, 1);
    EXPECT_EQ(view_.pagesLoaded_, 1) << "the image decodes";
    ASSERT_TRUE(view_.hexText_);
    // The expected text comes from the same function the dialog is meant to use, and the literal
    // check after it pins the real layout, so an error in that function could not hide in both.
    EXPECT_EQ(*view_.hexText_, HexListing(Image(), std::nullopt));
    EXPECT_TRUE(
        view_.hexText_->starts_with(L"---- :  BINARY DATA (128 BYTES)\n0000h:  10 0A F7 E1"));
    EXPECT_TRUE(view_.loadEnabled_);
    EXPECT_TRUE(view_.saveEnabled_);
    EXPECT_TRUE(view_.dialogEnabled_);
    EXPECT_EQ(view_.page1States_.back(), (std::pair<uint32_t, uint32_t>{0, 0}));
}

TEST_F(DetailDialogModelFixture, WithoutAnImageSaveIsDisabledAndTheViewShowsNothing) {
    g_pDevTypeInfo = MakeDevTypeInfo(kTargetFlashUsb);
    model_ = std::make_unique<DetailDialogModel>(view_, BuildTargetInfo{kFlash, kUsb, 4, 0},
                                                 g_pDevTypeInfo.get());
    model_->SetMainWindow(main_);
    model_->OnInitDialog();
    EXPECT_FALSE(view_.saveEnabled_);
    EXPECT_EQ(view_.pagesLoaded_, 0);
    EXPECT_EQ(view_.hexText_, std::wstring());
}

TEST_F(DetailDialogModelFixture, BusyStatesDisableEverything) {
    OpenEeprom();
    // The first argument is the device's busy state and the second the file's, in the order in
    // which page 1 receives them.
    model_->SetUiState(1, 0);
    EXPECT_FALSE(view_.loadEnabled_);
    EXPECT_FALSE(view_.saveEnabled_);
    EXPECT_FALSE(view_.dialogEnabled_);
    EXPECT_EQ(view_.page1States_.back(), (std::pair<uint32_t, uint32_t>{1, 0}));
    // Back to idle, the buttons return without a new OnInitDialog, because the state is worked out
    // again from the arguments and the image.
    model_->SetUiState(0, 0);
    EXPECT_TRUE(view_.saveEnabled_);
    EXPECT_TRUE(view_.dialogEnabled_);
}

TEST(DetailDialog, OnlyFlashAndEepromOnUsbHaveTheLunPage) {
    // Runs through all eight pairs of kind and bus; two of them, Flash and EEPROM on USB, have the
    // page. A new kind has to be added here by hand.
    for (int32_t kind : {kEfuse, kFlash, kEeprom, kSerialFlash}) {
        for (int32_t bus : {kUsb, kPcie}) {
            EXPECT_EQ(DetailHasLunPage({kind, bus, 4, 0}),
                      bus == kUsb && (kind == kFlash || kind == kEeprom))
                << kind << " " << bus;
        }
    }
}

// ---- The hex view's messages ----------------------------------------------------------------

TEST_F(DetailDialogModelFixture, RefreshRendersTheImageInPlace) {
    OpenEeprom();
    // Offset 0x0A is the third byte of the line at 0x0008, which is why 41 follows 73 and 09 in
    // the text searched for. The view still shows the old byte until the refresh message arrives.
    Image()[0x0A] = 0x41;
    model_->OnMessage(WM_HEX_REFRESH, 1);
    EXPECT_EQ(*view_.hexText_, HexListing(Image(), std::nullopt));
    EXPECT_NE(view_.hexText_->find(L"0008h:  73 09 41 "), std::wstring::npos);
}

TEST_F(DetailDialogModelFixture, ScrollMessagesStepTheViewDown) {
    OpenEeprom();  // L = 0x73 = 115
    // The expected steps follow from the target offset: offset / 8 + 1. Offset 9 gives 1 + 1 = 2.
    // Below the base it is 115 - 28 = 87, so 10 + 1 = 11; above it, 115 + 10 = 125, so 15 + 1 =
    // 16. A distance of 116 would lead before the start of the image, and the view does not move.
    const std::pair<std::pair<uint32_t, uint32_t>, int> cases[] = {
        {{WM_HEX_SCROLL_TO, 0}, 1},           {{WM_HEX_SCROLL_TO, 9}, 2},
        {{WM_HEX_SCROLL_BELOW_BASE, 28}, 11}, {{WM_HEX_SCROLL_BELOW_BASE, 116}, 0},
        {{WM_HEX_SCROLL_ABOVE_BASE, 10}, 16},
    };
    for (const auto& [message, steps] : cases) {
        // The fake adds up the steps, so the count starts again for each message.
        view_.lineSteps_ = 0;
        model_->OnMessage(message.first, message.second);
        EXPECT_EQ(view_.lineSteps_, steps) << message.first << " " << message.second;
    }
}

TEST_F(DetailDialogModelFixture, ShowMessageShowsOrHides) {
    OpenEeprom();
    model_->OnMessage(WM_DETAIL_SHOW, 0);
    // Fails for an untouched view too, since an empty optional is not equal to false.
    EXPECT_EQ(view_.shown_, false);
}

// ---- Save and load --------------------------------------------------------------------------

TEST_F(DetailDialogModelFixture, SaveWritesTheImageToTheChosenFile) {
    OpenEeprom();
    chosenFile_ = folder_.WidePath("saved.bin");
    model_->OnSave();
    ASSERT_EQ(saveRequests_.size(), 1u);
    EXPECT_EQ(saveRequests_[0].defaultExtension, L"bin");
    EXPECT_EQ(saveRequests_[0].filter, L"Binary Files (*.bin)|*.bin|All Files (*.*)|*.*||");
    EXPECT_TRUE(saveRequests_[0].overwritePrompt);
    const std::string saved = folder_.Read("saved.bin");
    // The text is turned into unsigned bytes before it is compared, since bytes from 0x80 up may
    // be negative as char.
    EXPECT_EQ(std::vector<uint8_t>(saved.begin(), saved.end()), Image());
    EXPECT_TRUE(boxes_.empty());
}

TEST_F(DetailDialogModelFixture, FailedSaveTellsTheOperator) {
    OpenEeprom();
    // The folder in this path was never made, so opening the file for writing fails.
    chosenFile_ = folder_.WidePath("no such folder/saved.bin");
    model_->OnSave();
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0].text, L"Save Image File Fail!");
    EXPECT_EQ(boxes_[0].caption, L"KelvarEE");
    EXPECT_EQ(boxes_[0].icon, BoxIcon::Error);
}

TEST_F(DetailDialogModelFixture, CancelledSaveWritesNothing) {
    OpenEeprom();
    // An empty answer is what the dialog gives on Cancel. It must not count as a failure, so no
    // box appears.
    chosenFile_.reset();
    model_->OnSave();
    EXPECT_TRUE(boxes_.empty());
}

TEST_F(DetailDialogModelFixture, LoadReplacesTheImageAndTellsTheMainDialog) {
    OpenEeprom();
    RecordingMainWindow& main = Main();
    std::string bytes(128, '\x5A');
    chosenFile_ = folder_.Write("other.bin", bytes).wstring();
    model_->OnLoad();
    ASSERT_EQ(openRequests_.size(), 1u);
    EXPECT_TRUE(openRequests_[0].mustExist);
    EXPECT_EQ(Image(), std::vector<uint8_t>(128, 0x5A));
    EXPECT_EQ(g_pDevTypeInfo->ImagePath, *chosenFile_);
    EXPECT_EQ(main.Messages(), (std::vector<PostedMessage>{{WM_DEVICE_IMAGE_CHANGED, 1}}));
}

// "Save ..." offers the kind, the bus and the image's serial as the name, in the folder of the
// file chosen last in any file dialog.
TEST_F(DetailDialogModelFixture, SaveAfterALoadOpensInTheLoadedFilesFolder) {
    OpenEeprom();
    std::vector<uint8_t> unit = Image();
    ASSERT_TRUE(g_pDevTypeInfo->SetDescriptorStrings(unit, L"Acme", L"Reader", L"SN 07/B:x"));
    // Paths in the host's own form, as its file dialogs give them.
    const std::filesystem::path loaded =
        folder_.Write("images/unit.bin", std::string(unit.begin(), unit.end())).make_preferred();
    chosenFile_ = loaded.wstring();
    model_->OnLoad();
    ASSERT_EQ(openRequests_.size(), 1u);
    EXPECT_EQ(openRequests_[0].title, L"Load a file into the device image");
    EXPECT_EQ(openRequests_[0].folder, L"") << "no file dialog was used before";
    ASSERT_EQ(Image(), unit);

    const std::filesystem::path saved = folder_.path() / "saved";
    std::filesystem::create_directories(saved);
    chosenFile_ = (saved / "copy.bin").wstring();
    model_->OnSave();
    ASSERT_EQ(saveRequests_.size(), 1u);
    EXPECT_EQ(saveRequests_[0].title, L"Save the device image");
    EXPECT_EQ(saveRequests_[0].folder, (loaded.parent_path() / "").wstring());
    EXPECT_EQ(folder_.Read("saved/copy.bin"), std::string(unit.begin(), unit.end()));

    // The folder saved to is the one the next dialog opens in.
    chosenFile_.reset();
    model_->OnLoad();
    ASSERT_EQ(openRequests_.size(), 2u);
    EXPECT_EQ(openRequests_[1].folder, (saved / "").wstring());
}

// One file size that a target must refuse: how to open the dialog, the size to write, and the
// failure the main dialog must be told.
struct RefusedLoad {
    const char* name;
    uint32_t targetCode;
    BuildTargetInfo target;
    uint32_t imageId;
    size_t fileSize;
    uint32_t failure;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name; without it a
// failure would show the raw bytes of the struct.
void PrintTo(const RefusedLoad& c, std::ostream* out) {
    *out << c.name;
}

class RefusedLoadTest : public DetailDialogModelFixture,
                        public ::testing::WithParamInterface<RefusedLoad> {};

TEST_P(RefusedLoadTest, FileOfAnotherSizeLeavesTheImageAsItWas) {
    const RefusedLoad& c = GetParam();
    Open(c.targetCode, c.target, c.imageId);
    RecordingMainWindow& main = Main();
    const std::vector<uint8_t> before = Image();
    chosenFile_ = folder_.Write("wrong.bin", std::string(c.fileSize, '\x11')).wstring();
    model_->OnLoad();
    EXPECT_EQ(Image(), before);
    // The target tells the operator; the image is as it was, so nothing is shown again, and it
    // stays what it was (read from the controller, say) rather than becoming a loaded file.
    EXPECT_EQ(main.Messages(), (std::vector<PostedMessage>{{WM_OP_FAILED, c.failure}}));
}

// The EEPROM takes 128 bytes, so 127 is one too few and 256 is twice the size: neither padding nor
// cutting is allowed. The names become part of the test names and must therefore be unique and
// made of letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Kinds, RefusedLoadTest,
    ::testing::Values(RefusedLoad{"EfuseUsbTakesNo32Bytes", kTargetEfuseUsb, kEfuseUsb, 2182, 32,
                                  ids::kLoadEfuseDataFail},
                      RefusedLoad{"EfuseUsbTakesNo8Bytes", kTargetEfuseUsb, kEfuseUsb, 2182, 8,
                                  ids::kLoadEfuseDataFail},
                      RefusedLoad{"EepromTakesNo256Bytes", kTargetEepromUsb, kEepromUsb, 2382, 256,
                                  ids::kLoadEepromDataFail},
                      RefusedLoad{"EepromTakesNo127Bytes", kTargetEepromUsb, kEepromUsb, 2382, 127,
                                  ids::kLoadEepromDataFail}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DetailDialogModelFixture, FlashTakesAFileOfAnySize) {
    g_pDevTypeInfo = MakeDevTypeInfo(kTargetFlashUsb);
    model_ = std::make_unique<DetailDialogModel>(view_, BuildTargetInfo{kFlash, kUsb, 4, 0},
                                                 g_pDevTypeInfo.get());
    model_->SetMainWindow(main_);
    RecordingMainWindow& main = Main();
    chosenFile_ = folder_.Write("small.bin", std::string(33, '\x22')).wstring();
    model_->OnLoad();
    EXPECT_EQ(Image().size(), 33u);
    EXPECT_EQ(main.Messages(), (std::vector<PostedMessage>{{WM_DEVICE_IMAGE_CHANGED, 1}}));
}

// ---- Files dropped on the dialog -------------------------------------------------------------
// Model tests: the drop arrives as the dialog's drop target hands it over once the drag ended.

TEST_P(RefusedLoadTest, DroppedFileIsRefusedExactlyAsLoadRefusesIt) {
    const RefusedLoad& c = GetParam();
    Open(c.targetCode, c.target, c.imageId);
    const std::vector<uint8_t> before = Image();
    const std::wstring wrong =
        folder_.Write("wrong.bin", std::string(c.fileSize, '\x11')).wstring();
    std::vector<std::vector<PostedMessage>> told;
    for (bool drop : {false, true}) {
        RecordingMainWindow& main = Main();
        if (drop) {
            model_->OnFilesDropped({wrong});
        } else {
            chosenFile_ = wrong;
            model_->OnLoad();
        }
        EXPECT_EQ(Image(), before) << (drop ? "drop" : "Load ...");
        told.push_back(main.Messages());
    }
    EXPECT_EQ(told[0], (std::vector<PostedMessage>{{WM_OP_FAILED, c.failure}}));
    EXPECT_EQ(told[1], told[0]);
    EXPECT_EQ(openRequests_.size(), 1u) << "a drop opens no file dialog";
}

TEST_F(DetailDialogModelFixture, DroppedBinFileIsLoadedAndAnythingElseIsRefused) {
    OpenEeprom();
    RecordingMainWindow& main = Main();
    const std::wstring other = folder_.Write("other.bin", std::string(128, '\x5A')).wstring();
    model_->OnFilesDropped({other});
    EXPECT_EQ(Image(), std::vector<uint8_t>(128, 0x5A));
    EXPECT_EQ(g_pDevTypeInfo->ImagePath, other);
    EXPECT_EQ(main.Messages(), (std::vector<PostedMessage>{{WM_DEVICE_IMAGE_CHANGED, 1}}));
    EXPECT_TRUE(boxes_.empty());

    const std::wstring next = folder_.Write("next.bin", std::string(128, '\x33')).wstring();
    const struct {
        const char* name;
        std::vector<std::wstring> dropped;
        std::pair<uint32_t, uint32_t> busy;
        const wchar_t* says;
    } refusals[] = {
        {"two files", {next, other}, {0, 0}, L"2 files were dropped"},
        {"not a .bin file", {folder_.Write("a.hex", "x").wstring()}, {0, 0}, L"not a .bin file"},
        {"during a Read", {next}, {1, 0}, L"while an operation runs"},
        {"during a Download", {next}, {0, 1}, L"while an operation runs"},
    };
    for (const auto& r : refusals) {
        SCOPED_TRACE(r.name);
        model_->SetUiState(r.busy.first, r.busy.second);
        const size_t boxes = boxes_.size();
        model_->OnFilesDropped(r.dropped);
        ASSERT_EQ(boxes_.size(), boxes + 1);
        EXPECT_NE(boxes_.back().text.find(r.says), std::wstring::npos) << boxes_.back().text;
        EXPECT_EQ(boxes_.back().icon, BoxIcon::Warning);
        EXPECT_EQ(Image(), std::vector<uint8_t>(128, 0x5A)) << "the image stays";
        EXPECT_EQ(main.Messages().size(), 1u) << "the main dialog was told nothing more";
    }
    // Idle again, the same drop is taken.
    model_->SetUiState(0, 0);
    model_->OnFilesDropped({next});
    EXPECT_EQ(Image(), std::vector<uint8_t>(128, 0x33));
}

// ---- Closing --------------------------------------------------------------------------------

TEST_F(DetailDialogModelFixture, EnterEscapeAndTheCloseBoxAskTheMainDialogToHideIt) {
    OpenEeprom();
    RecordingMainWindow& main = Main();
    model_->OnCancel();
    model_->OnOK();
    EXPECT_EQ(main.Messages(), (std::vector<PostedMessage>{{WM_DIALOG_COMMAND, control::kDetail},
                                                           {WM_DIALOG_COMMAND, control::kDetail}}));
    EXPECT_EQ(view_.dialogFocused_, 2);
    EXPECT_FALSE(view_.shown_) << "it never hides itself";
}

// ---- Trace scopes ---------------------------------------------------------------------------

// A page view that shows nothing; the page's own scopes are what is looked at.
class SilentPageView final : public DetailPage1View {
  public:
    void ShowMembers(const DetailPage1Members&) override {}
    DetailPage1Members TakeMembers() override { return {}; }
    void ShowLunRow(uint32_t, bool) override {}
    void SetPreview(uint32_t, const std::wstring&) override {}
    void ApplyControls(const DetailPage1Controls&) override {}
};

TEST_F(DetailDialogModelFixture, TracesItsScopesInTheUserInterfaceCategory) {
    ScopedTraceLog log(folder_, kTraceUi);
    g_pDevTypeInfo = MakeDevTypeInfo(kTargetEepromUsb);
    LoadDefaultImage(*g_pDevTypeInfo, kEepromDefaultImage);
    SilentPageView pageView;
    DetailPage1Model page(pageView, kEepromUsb, g_pDevTypeInfo.get(), nullptr);
    page.OnInitDialog();
    model_ = std::make_unique<DetailDialogModel>(view_, kEepromUsb, g_pDevTypeInfo.get());
    model_->SetMainWindow(main_);
    model_->OnInitDialog();
    model_->OnCancel();
    const std::vector<std::string> expected = {"CDetailPage_1::OnInitDialog:> START --->>>",
                                               "CDetailPage_1::LoadUserSetting:> START --->>>",
                                               "CDetailPage_1::LoadUserSetting:> EXIT <<<---",
                                               "CDetailPage_1::LoadBinaryInfo:> START --->>>",
                                               "CDetailPage_1::LoadBinaryInfo:> EXIT <<<---",
                                               "CDetailPage_1::OnInitDialog:> EXIT <<<---",
                                               "CDetailDlg::OnInitDialog:> START --->>>",
                                               "CDetailDlg::LoadUserSetting:> START --->>>",
                                               "CDetailDlg::LoadUserSetting:> EXIT <<<---",
                                               "CDetailDlg::InitUI:> START --->>>",
                                               "CDetailDlg::LoadBinaryInfo:> START --->>>",
                                               "CDetailDlg::LoadBinaryInfo:> EXIT <<<---",
                                               "CBinaryEditCtrl::InitUI:> START --->>>",
                                               "CBinaryEditCtrl::InitUI:> EXIT <<<---",
                                               "CDetailDlg::InitUI:> EXIT <<<---",
                                               "CDetailDlg::OnInitDialog:> EXIT <<<---",
                                               "CDetailDlg::OnCancel:> START --->>>",
                                               "CDetailDlg::OnCancel:> EXIT <<<---"};
    EXPECT_EQ(log.ScopeLines({"CDetail", "CBinaryEditCtrl"}), expected);
}

}  // namespace
}  // namespace trelvik::testing
