// The main dialog's fields, its detail dialog, the EFUSE burn question and its trace, without a
// window, against the simulated card reader.
#include <gtest/gtest.h>

#include "tests/ui/MainDialogFixture.h"

namespace trelvik::testing {
namespace {

using namespace control;

TEST_F(MainDialogModelFixture, DeviceFieldEditsGoStraightIntoTheImage) {
    Open();
    RecordingDetail detail;
    RunDevice(kRead);
    EXPECT_TRUE(detail.posted_.empty() ||
                detail.posted_ == (Messages{{WM_DEVICE_IMAGE_CHANGED, 1}}))
        << "showing the fields writes nothing back";
    detail.posted_.clear();

    Type(IdentityField::Vid, L"12G4");
    EXPECT_EQ(g_pDevTypeInfo->GetVid(g_pDevTypeInfo->ImageData), 0x1204);
    Type(IdentityField::Pid, L"NULL");
    EXPECT_EQ(g_pDevTypeInfo->GetPid(g_pDevTypeInfo->ImageData), 0x0000);
    EXPECT_EQ(detail.posted_, (Messages{{WM_HEX_REFRESH, 1}, {WM_HEX_REFRESH, 1}}));

    detail.posted_.clear();
    Type(IdentityField::Manufacturer, L"Acme");
    Type(IdentityField::Product, L"Reader");
    Type(IdentityField::Serial, L"42");
    EXPECT_EQ(GetManufacturerOf(ImageSide::Device), L"Acme");
    EXPECT_EQ(GetSerialNumberOf(ImageSide::Device), L"42");
    EXPECT_EQ(detail.posted_, (Messages{{WM_HEX_REFRESH, 1},
                                        {WM_HEX_SCROLL_TO, 9},
                                        {WM_HEX_REFRESH, 1},
                                        {WM_HEX_SCROLL_TO, 4 + 11},
                                        {WM_HEX_REFRESH, 1},
                                        {WM_HEX_SCROLL_TO, 4 + 6 + 13}}));

    // Strings that do not fit the record are refused and the image keeps the old ones.
    Type(IdentityField::Product, std::wstring(64, L'x'));
    detail.posted_.clear();
    const size_t boxes = boxes_.size();
    Type(IdentityField::Serial, std::wstring(64, L'y'));
    EXPECT_EQ(GetSerialNumberOf(ImageSide::Device), L"42");
    EXPECT_TRUE(detail.posted_.empty());
    ASSERT_TRUE(PumpUntil([&] { return ResultBoxShownSince(boxes); }));
    EXPECT_EQ(LastBox().text, L"Too many characters to be download!");

    // Closing with edits never written asks first; "No" keeps the window.
    questionAnswer_ = BoxAnswer::No;
    Click(kCancel);
    EXPECT_EQ(LastBox().buttons, BoxButtons::YesNo);
    EXPECT_EQ(LastBox().text,
              L"The device image holds edits that were never written to the "
              L"controller.\n\nClose and lose them?");
    PumpUntil([] { return false; }, std::chrono::milliseconds(50));
    EXPECT_EQ(view_.ended_, 0);
    questionAnswer_ = BoxAnswer::Yes;
    CloseAndWait();
}

TEST_F(MainDialogModelFixture, OverLongTextStopsTheExchangeWithAMessage) {
    Open();
    RunDevice(kRead);
    view_.controls_.device.vid = L"12345";
    view_.controls_.device.pid = L"0001";
    Type(IdentityField::Manufacturer, L"Acme");
    ASSERT_FALSE(boxes_.empty());
    EXPECT_EQ(LastBox().text, L"Please enter no more than 4 characters.");
    // The exchange stopped at the VID: neither it nor the fields after it were taken.
    EXPECT_EQ(model_->Members().device.vid, L"F7E1");
    EXPECT_EQ(model_->Members().device.pid, L"0C31");
    EXPECT_EQ(model_->Members().device.manufacturer, L"Acme");
    questionAnswer_ = BoxAnswer::Yes;  // close and lose the edit
    CloseAndWait();
}

TEST_F(MainDialogModelFixture, DetailButtonTogglesAndFreesTheFileSide) {
    Open();
    RecordingDetail detail;
    RunDevice(kRead);
    ChooseFile(ImageFile("f.bin"));
    Click(kDetail);
    EXPECT_TRUE(model_->DetailShown());
    EXPECT_TRUE(view_.detailChecked_);
    EXPECT_EQ(detail.shown_, 1);
    for (int id : {kBrowse, kDownloadPath, kDownload, kFileVid, kFileSerial}) {
        EXPECT_FALSE(StateOf(id).enabled) << id;
    }
    EXPECT_EQ(detail.states_.back(), (std::pair<uint32_t, uint32_t>{0, 0}));
    Click(kDetail);
    EXPECT_FALSE(view_.detailChecked_);
    EXPECT_EQ(detail.posted_.back(), (PostedMessage{WM_DETAIL_SHOW, 0}));
    for (int id : {kBrowse, kDownloadPath, kDownload, kFileVid, kFileSerial}) {
        EXPECT_TRUE(StateOf(id).enabled) << id;
    }
    CloseAndWait();
}

TEST_F(MainDialogModelFixture, MakesTheDetailDialogWhenTheWorkerIsReady) {
    RecordingDetail detail(/*install=*/false);
    view_.detailToMake_ = &detail;
    Open();
    EXPECT_EQ(g_pDetailDlg, &detail);
    EXPECT_EQ(detail.windowsMade_, 1);
    Click(kDetail);
    EXPECT_EQ(detail.shown_, 1);
    // Closing the detail dialog posts the ">" command; the main dialog hides it.
    model_->OnMessage(WM_DIALOG_COMMAND, kDetail);
    EXPECT_FALSE(model_->DetailShown());
    EXPECT_FALSE(view_.detailChecked_);
    EXPECT_EQ(detail.posted_.back(), (PostedMessage{WM_DETAIL_SHOW, 0}));
    CloseAndWait();
    model_->OnDestroy();
    EXPECT_EQ(g_pDetailDlg, nullptr);
    EXPECT_EQ(view_.detailDestroyed_, 1);
}

TEST_F(MainDialogModelFixture, ToolVariantOneHasNoDetailDialog) {
    RecordingDetail detail(/*install=*/false);
    view_.detailToMake_ = &detail;
    StartFixture(kOneController, kTargetFlashUsb);
    OpenDialog({kFlash, kUsb, 4, 1});
    EXPECT_EQ(g_pDetailDlg, nullptr);
    EXPECT_EQ(detail.windowsMade_, 0);
    CloseAndWait();
}

TEST_F(MainDialogModelFixture, DetailDialogStaysBusyUntilTheWorkerReportsTheImage) {
    Open();
    RecordingDetail detail;
    const size_t from = detail.states_.size();
    RunDevice(kRead);
    using State = std::pair<uint32_t, uint32_t>;
    // The click; the result box (the worker still checks the image); the image report.
    EXPECT_EQ(std::vector<State>(detail.states_.begin() + static_cast<std::ptrdiff_t>(from),
                                 detail.states_.end()),
              (std::vector<State>{{1, 0}, {1, 0}, {0, 0}}));
    EXPECT_EQ(detail.posted_.back(), (PostedMessage{WM_DEVICE_IMAGE_CHANGED, 1}));
    CloseAndWait();
}

TEST_F(MainDialogModelFixture, CancelledFileChoiceChangesNothing) {
    Open();
    chosenFile_.reset();
    const auto before = view_.state_;
    Click(kBrowse);
    EXPECT_EQ(view_.state_, before);
    EXPECT_EQ(g_pDevTypeInfo->FilePath, L"");
    CloseAndWait();
}

// ---- EFUSE: no burn without the operator's yes ----------------------------------------------

class FuseBurnConfirmationFixture : public MainDialogModelFixture {
  protected:
    void OpenEfuse() {
        StartFixture("controller usb-stor efuse=16\n", kTargetEfuseUsb);
        OpenDialog(kEfuseUsb);
    }
};

TEST_F(FuseBurnConfirmationFixture, NoLeavesTheFusesUntouched) {
    OpenEfuse();
    RunDevice(kRead);
    const std::vector<uint8_t> fuses = sim_->Memory(0, "efuse");
    ASSERT_EQ(fuses[0], 0xE1);
    Type(IdentityField::Vid, L"F7E0");  // burns bit 0 of byte 0
    sim_->ClearJournal();
    questionAnswer_ = BoxAnswer::No;
    Click(kUpdate);
    ASSERT_FALSE(boxes_.empty());
    EXPECT_EQ(LastBox().buttons, BoxButtons::YesNo);
    EXPECT_EQ(LastBox().caption, L"KelvarEfuse");
    EXPECT_NE(LastBox().text.find(L"byte 0: E1 -> E0"), std::wstring::npos) << "lists the byte";
    EXPECT_NE(LastBox().text.find(L"1 bit will be burned"), std::wstring::npos);
    EXPECT_FALSE(model_->DeviceBusy()) << "back to idle, nothing started";
    EXPECT_FALSE(PumpUntil([] { return false; }, std::chrono::milliseconds(100)))
        << "no request reached the worker";
    EXPECT_TRUE(sim_->Journal().empty());
    EXPECT_EQ(sim_->Memory(0, "efuse"), fuses);

    questionAnswer_ = BoxAnswer::Yes;
    const Messages update = RunDevice(kUpdate);
    EXPECT_EQ(Results(update), (Messages{{WM_OP_SUCCEEDED, ids::kUpdateEfuseSucceed},
                                         {WM_DEVICE_IMAGE_CHANGED, 1}}));
    EXPECT_EQ(sim_->Memory(0, "efuse")[0], 0xE0);
    // The fuses are known now: the same image again burns nothing and asks nothing.
    const size_t asked = boxes_.size();
    RunDevice(kUpdate);
    EXPECT_EQ(boxes_.size(), asked + 1) << "only the result box";
    CloseAndWait();
}

TEST_F(FuseBurnConfirmationFixture, DownloadWithUnreadFusesCountsAnUpperBound) {
    OpenEfuse();
    std::vector<uint8_t> file(16, 0xFF);
    file[0] = 0xE1;
    file[1] = 0xF7;
    ChooseFile(programFolder_.Write("fuses.bin", std::string(file.begin(), file.end())));
    ASSERT_TRUE(model_->FileImageValid());
    sim_->ClearJournal();
    questionAnswer_ = BoxAnswer::No;
    Click(kDownload);
    ASSERT_FALSE(boxes_.empty());
    EXPECT_NE(LastBox().text.find(L"At most 5 bits will be burned"), std::wstring::npos)
        << std::string(LastBox().text.begin(), LastBox().text.end());
    EXPECT_FALSE(model_->FileBusy());
    EXPECT_TRUE(sim_->Journal().empty());
    CloseAndWait();
}

TEST_F(MainDialogModelFixture, TracesItsScopesInTheUserInterfaceCategory) {
    StartFixture(kOneController, kTargetFlashUsb);
    {
        ScopedTraceLog log(programFolder_, kTraceUi);
        OpenDialog(kFlashUsb);
        Click(kDetail);
        Click(kDetail);
        CloseAndWait();
        const std::vector<std::string> expected = {"CTrelvikDlg::OnInitDialog:> START --->>>",
                                                   "CTrelvikDlg::OnInitDialog:> EXIT <<<---",
                                                   "CTrelvikDlg::LoadUserSetting:> START --->>>",
                                                   "CTrelvikDlg::LoadUserSetting:> EXIT <<<---",
                                                   "CTrelvikDlg::InitUI:> START --->>>",
                                                   "CTrelvikDlg::InitUI:> EXIT <<<---",
                                                   "CTrelvikDlg::ShowDetailDlg:> START --->>>",
                                                   "CTrelvikDlg::ShowDetailDlg:> EXIT <<<---",
                                                   "CTrelvikDlg::HideDetailDlg:> START --->>>",
                                                   "CTrelvikDlg::HideDetailDlg:> EXIT <<<---"};
        EXPECT_EQ(log.ScopeLines({"CTrelvikDlg::"}), expected);
    }
    model_.reset();
    platform::SetExecutableFolderForTesting(programFolder_.WideFolder());
    {
        ScopedTraceLog log(programFolder_, kTraceDevice);
        OpenDialog(kFlashUsb);
        CloseAndWait();
        EXPECT_TRUE(log.ScopeLines({"CTrelvikDlg::"}).empty())
            << "category 2 leaves the window out";
    }
}

}  // namespace
}  // namespace trelvik::testing
