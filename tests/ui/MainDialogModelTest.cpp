// The main dialog's behaviour without a window, end to end against the simulated card reader:
// the messages it takes, the boxes it shows, the fields and the states it sets.
#include <gtest/gtest.h>

#include "tests/ui/MainDialogFixture.h"

namespace trelvik::testing {
namespace {

using namespace control;

TEST_F(MainDialogModelFixture, StartsIdleWithEveryFieldNull) {
    Open();
    ASSERT_TRUE(view_.layout_);
    EXPECT_EQ(view_.layout_->title, L"KelvarFF 2.04 (Vostrel USB Card Reader)");
    EXPECT_EQ(view_.controls_.device, MissingIdentity());
    EXPECT_EQ(view_.controls_.file, MissingIdentity());
    EXPECT_EQ(view_.controls_.downloadPath, L"");
    EXPECT_EQ(EnabledControls(view_.state_),
              (std::set<int>{kRead, kErase, kDetail, kBrowse, kDownloadPath, kDeviceManufacturer,
                             kDeviceProduct, kDeviceSerial, kDeviceVid, kDevicePid,
                             kFileManufacturer, kFileProduct, kFileSerial, kFileVid, kFilePid}));
    for (const ControlSetting& setting : view_.state_) {
        if (setting.readOnly) {
            EXPECT_TRUE(*setting.readOnly) << "control " << setting.id;
        }
    }
    EXPECT_GE(view_.downloadFocused_, 1) << "clearing the file fields focuses Download";
    EXPECT_TRUE(sleeper_.Waits().empty()) << "nothing holds back the first paint";
    CloseAndWait();
}

// Follows one read from the click to idle and pins the order the operator sees: progress 100, the
// result box, the filled fields, then progress 0 and the normal captions.
TEST_F(MainDialogModelFixture, ReadShowsTheResultThenTheDeviceFields) {
    Open();
    Click(kRead);
    // Only "Cancel" can be pressed while the read runs.
    EXPECT_EQ(EnabledControls(view_.state_), std::set<int>{kUpdate});
    // The button that stops an operation depends on the side: a read turns Update into "Cancel",
    // while loading a file turns Download into it.
    EXPECT_EQ(StateOf(kUpdate).caption, L"Cancel");
    const size_t from = taken_.size();
    ASSERT_TRUE(PumpUntilMessage(WM_DEVICE_IMAGE_CHANGED));
    const Messages read = TakenSince(from);

    EXPECT_EQ(Results(read),
              (Messages{{WM_OP_SUCCEEDED, ids::kReadFlashSucceed}, {WM_DEVICE_IMAGE_CHANGED, 1}}));
    const auto success =
        std::find(read.begin(), read.end(), PostedMessage{WM_OP_SUCCEEDED, ids::kReadFlashSucceed});
    // The next check looks at the element before the success message. If success came first there
    // would be none, so the test has to end here and not just note a failure.
    ASSERT_NE(success, read.begin());
    // Progress has to reach 100 directly before the success message, with nothing between, so that
    // the bar is full while the box is up.
    EXPECT_EQ(*(success - 1), (PostedMessage{WM_PROGRESS, 100}));

    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0].text, L"Read Flash Code Succeed.");
    EXPECT_EQ(boxes_[0].caption, L"KelvarFF");
    EXPECT_EQ(boxes_[0].icon, BoxIcon::None);
    EXPECT_EQ(view_.controls_.device, kSimulatorIdentity);
    // The box's progress 0 comes after the 100.
    ASSERT_TRUE(PumpUntil([&] { return view_.progress_ == 0; }));
    EXPECT_TRUE(StateOf(kUpdate).enabled);
    EXPECT_EQ(StateOf(kUpdate).caption, L"Update");
    // With an image held, the device fields become editable; at start the same field was
    // read-only.
    EXPECT_FALSE(*StateOf(kDeviceVid).readOnly);
    CloseAndWait();
}

// A Read that succeeds on a controller whose memory holds no configuration record (erased, or
// never programmed) says so under the success, which the string table keeps as it is.
struct ReadWithoutRecordCase {
    const char* name;
    const char* scenario;
    uint32_t code;
    BuildTargetInfo target;
    const wchar_t* text;
    bool fieldsEmpty;
};

void PrintTo(const ReadWithoutRecordCase& c, std::ostream* out) {
    *out << c.name;
}

class ReadWithoutRecord : public MainDialogModelFixture,
                          public ::testing::WithParamInterface<ReadWithoutRecordCase> {};

TEST_P(ReadWithoutRecord, SaysWhyTheFieldsAreEmpty) {
    const ReadWithoutRecordCase& c = GetParam();
    StartFixture(c.scenario, c.code);
    OpenDialog(c.target);
    RunUntilResult(kRead);
    ASSERT_TRUE(PumpUntil([&] { return !model_->RequestInFlight(); }));
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0].text, c.text);
    EXPECT_EQ(boxes_[0].icon, BoxIcon::None);
    EXPECT_EQ(view_.controls_.device == MissingIdentity(), c.fieldsEmpty);
    CloseAndWait();
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, ReadWithoutRecord,
    ::testing::Values(
        ReadWithoutRecordCase{"ErasedFlash", "controller usb-stor flash-content=blank\n",
                              kTargetFlashUsb, kFlashUsb,
                              L"Read Flash Code Succeed.\n\nThe FLASH image holds no "
                              L"configuration record, so the fields are empty.",
                              true},
        ReadWithoutRecordCase{"ErasedEeprom", "controller usb-stor eeprom-content=blank\n",
                              kTargetEepromUsb, BuildTargetInfo{kEeprom, kUsb, 4, 0},
                              L"Read EEPROM Code Succeed.\n\nThe EEPROM image holds no "
                              L"configuration record, so the fields are empty.",
                              true},
        ReadWithoutRecordCase{"ProgrammedFlash", kOneController, kTargetFlashUsb, kFlashUsb,
                              L"Read Flash Code Succeed.", false},
        // Unburnt fuses still read as an identifier: the fields show it.
        ReadWithoutRecordCase{"UnburntEfuse", "controller usb-stor efuse-content=blank\n",
                              kTargetEfuseUsb, kEfuseUsb, L"Read EFUSE Code Succeed.", false}),
    [](const ::testing::TestParamInfo<ReadWithoutRecordCase>& info) {
        return std::string(info.param.name);
    });

TEST_F(MainDialogModelFixture, NothingCanBeAskedBeforeTheWorkerIsReady) {
    // The model is built step by step here, so that the state between OnInitDialog() and
    // WM_WORKER_READY can be looked at. StartFixture() has to come first because the model is
    // given g_pDevTypeInfo.
    StartFixture(kOneController, kTargetFlashUsb);
    model_ = std::make_unique<MainDialogModel>(view_, kFlashUsb, g_pDevTypeInfo.get());
    model_->OnInitDialog();
    EXPECT_TRUE(EnabledControls(view_.state_).empty()) << "every control waits for the worker";
    Click(kRead);  // should a click come through all the same, it is dropped
    ASSERT_TRUE(PumpUntilMessage(WM_WORKER_READY));
    // The condition is never true, so this pumps for the full 100 ms. It gives a request that
    // slipped through time to show itself in the messages or the journal.
    PumpUntil([] { return false; }, std::chrono::milliseconds(100));
    EXPECT_EQ(Results(taken_), (Messages{{WM_WORKER_READY, 0}}));
    EXPECT_TRUE(sim_->Journal().empty()) << "the controller was never touched";
    EXPECT_TRUE(StateOf(kRead).enabled) << "ready now";
    CloseAndWait();
}

// Stops a read in the middle. It needs the slow controller: 16 blocks at 15 ms each take at least
// 240 ms, which leaves time for the second click.
TEST_F(MainDialogModelFixture, CancelDuringAReadStopsIt) {
    Open(kSlowController);
    Click(kRead);
    EXPECT_EQ(model_->GetStopFlag(), 0u);
    // Waits for real progress first, so that the stop meets a read that has begun and not one that
    // is still waiting to start.
    ASSERT_TRUE(PumpUntil([&] { return view_.progress_ > 20; }));
    Click(kUpdate);  // reads "Cancel"
    // The click itself raises the flag; the worker notices it later, which is why the test still
    // has to wait for the last message.
    EXPECT_EQ(model_->GetStopFlag(), 1u);
    ASSERT_TRUE(PumpUntilMessage(WM_DEVICE_IMAGE_CHANGED));
    // A full read takes 16 calls, so fewer of them prove that the worker gave up between blocks
    // and did not finish first.
    EXPECT_LT(sim_->Journal("VSReadFlash2").size(), 16u);
    EXPECT_EQ(LastBox().text,
              L"Read stopped by the operator.\n\nNothing on the controller was "
              L"changed.")
        << "a stop is no failure";
    EXPECT_EQ(LastBox().icon, BoxIcon::Warning);
    // The blocks read before the stop are not shown as an image; the fields stay as they are
    // without one.
    EXPECT_EQ(view_.controls_.device, MissingIdentity());
    EXPECT_EQ(view_.focused_, kRead) << "the keyboard goes back to the button that started it";
    CloseAndWait();
}

TEST_F(MainDialogModelFixture, FailedReadShowsTheBoxThenNullFields) {
    // Two controller lines give the simulator two devices, which the read refuses. The 0 in the
    // last message says that no device image is held, where a successful read reports 1.
    Open("controller usb-stor\ncontroller usb-stor\n");
    EXPECT_EQ(Results(RunDevice(kRead)),
              (Messages{{WM_OP_FAILED, ids::kMoreThanOneDevice}, {WM_DEVICE_IMAGE_CHANGED, 0}}));
    EXPECT_EQ(LastBox().text, L"Detected more than one device!");
    EXPECT_EQ(LastBox().icon, BoxIcon::Error);
    EXPECT_EQ(view_.controls_.device, MissingIdentity());
    EXPECT_FALSE(StateOf(kUpdate).enabled);
    EXPECT_TRUE(StateOf(kRead).enabled);
    CloseAndWait();
}

TEST_F(MainDialogModelFixture, EditedImageIsUpdatedThenEraseClearsTheFields) {
    Open();
    RunDevice(kRead);
    Type(IdentityField::Vid, L"12a4");
    Type(IdentityField::Product, L"Bench Reader");
    const Messages update = RunDevice(kUpdate);
    // Every write of the window first keeps what the controller held.
    EXPECT_EQ(Results(update), (Messages{{WM_BACKUP_MADE, 1},
                                         {WM_OP_SUCCEEDED, ids::kUpdateFlashSucceed},
                                         {WM_DEVICE_IMAGE_CHANGED, 1}}));
    EXPECT_EQ(LastBox().text, L"Update Flash Code Succeed.");
    EXPECT_EQ(view_.controls_.device.vid, L"12A4") << "the image written is still shown";
    EXPECT_EQ(view_.focused_, kUpdate);
    const std::vector<uint8_t> flash = sim_->Memory(0, "flash");
    EXPECT_EQ(g_pDevTypeInfo->GetVid(flash), 0x12A4);
    EXPECT_EQ(g_pDevTypeInfo->GetProduct(flash), L"Bench Reader");

    // Erase asks first; "No" keeps the controller as it is.
    questionAnswer_ = BoxAnswer::No;
    sim_->ClearJournal();
    Click(kErase);
    ASSERT_FALSE(boxes_.empty());
    EXPECT_EQ(LastBox().buttons, BoxButtons::YesNo);
    EXPECT_TRUE(LastBox().text.starts_with(L"Erase the FLASH of the controller?"));
    EXPECT_FALSE(model_->RequestInFlight());
    PumpUntil([] { return false; }, std::chrono::milliseconds(50));
    EXPECT_TRUE(sim_->Journal().empty()) << "\"No\" leaves the controller untouched";
    questionAnswer_ = BoxAnswer::Yes;
    EXPECT_EQ(Results(RunDevice(kErase)), (Messages{{WM_BACKUP_MADE, 1},
                                                    {WM_OP_SUCCEEDED, ids::kEraseFlashSucceed},
                                                    {WM_DEVICE_IMAGE_CHANGED, 0}}));
    EXPECT_EQ(LastBox().text, L"Erase Flash Code Succeed.");
    EXPECT_EQ(view_.controls_.device, MissingIdentity());
    const std::vector<uint8_t> erased = sim_->Memory(0, "flash");
    EXPECT_EQ(std::count(erased.begin(), erased.end(), 0xFF), 0x10000);
    CloseAndWait();
}

// Proves that a download combines two sources: the PID comes from the file's bytes and the serial
// number from the text typed into the file fields after loading.
TEST_F(MainDialogModelFixture, DownloadWritesTheFileWithItsEditedFields) {
    Open();
    RunDevice(kRead);
    // A copy, so that SetPid() changes only what goes into the file. The device image keeps its
    // own PID, and 0105 on the chip can then only have come from the download.
    std::vector<uint8_t> image = g_pDevTypeInfo->ImageData;
    g_pDevTypeInfo->SetPid(image, 0x0105);
    const auto file =
        programFolder_.Write("images/new.bin", std::string(image.begin(), image.end()));
    ChooseFile(file);
    EXPECT_TRUE(model_->FileImageValid());
    EXPECT_EQ(view_.controls_.downloadPath, file.wstring());
    EXPECT_EQ(view_.controls_.file.pid, L"0105");
    EXPECT_EQ(view_.controls_.file.manufacturer, L"Vostrel");
    EXPECT_TRUE(StateOf(kDownload).enabled);

    // Set in the control without telling the model. The click on Download has to fetch the text
    // from the controls itself, or the old serial number would be written.
    view_.controls_.file.serial = L"SN-7";
    // The worker lets the device image go right after the result.
    EXPECT_EQ(Results(RunDevice(kDownload)),
              (Messages{{WM_BACKUP_MADE, 1},
                        {WM_OP_SUCCEEDED, ids::kDownloadFlashSucceed},
                        {WM_DEVICE_IMAGE_CHANGED, 0}}));
    EXPECT_EQ(LastBox().text, L"Download Flash Code Succeed.");
    const std::vector<uint8_t> flash = sim_->Memory(0, "flash");
    EXPECT_EQ(g_pDevTypeInfo->GetPid(flash), 0x0105);
    EXPECT_EQ(g_pDevTypeInfo->GetSerialNumber(flash), L"SN-7");
    EXPECT_EQ(StateOf(kDownload).caption, L"Download");
    CloseAndWait();
}

// Read as a number, an emptied or half-typed identifier would be written as 0000 or 0012 and
// reported as a success: the write is refused, the box names the field, the field takes the keys.
TEST_F(MainDialogModelFixture, AnIdentifierThatIsNotFourHexDigitsIsNotWritten) {
    const struct {
        int button;
        IdentityField field;
        const wchar_t* text;
        int focused;
        const wchar_t* box;
    } cases[] = {
        {kUpdate, IdentityField::Vid, L"", kDeviceVid, L"The VID field of the device is empty."},
        {kUpdate, IdentityField::Pid, L"12", kDevicePid,
         L"The PID field of the device holds \"12\", not four hexadecimal digits."},
        {kDownload, IdentityField::Vid, L"", kFileVid, L"The VID field of the file is empty."},
        {kDownload, IdentityField::Pid, L"0C3", kFilePid,
         L"The PID field of the file holds \"0C3\", not four hexadecimal digits."},
    };
    Open();
    RunDevice(kRead);
    const std::vector<uint8_t> image = g_pDevTypeInfo->ImageData;
    ChooseFile(programFolder_.Write("images/same.bin", std::string(image.begin(), image.end())));
    const std::vector<uint8_t> before = sim_->Memory(0, "flash");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.focused);
        if (c.button == kUpdate) {
            Type(c.field, c.text);
        } else {
            view_.controls_.file[c.field] = c.text;
        }
        sim_->ClearJournal();
        Click(c.button);
        PumpUntil([] { return false; }, std::chrono::milliseconds(50));
        EXPECT_FALSE(model_->RequestInFlight());
        EXPECT_TRUE(sim_->Journal().empty()) << "nothing was written";
        ASSERT_FALSE(boxes_.empty());
        EXPECT_TRUE(LastBox().text.starts_with(std::wstring(c.box) + L"\n\nNothing was written."))
            << std::string(LastBox().text.begin(), LastBox().text.end());
        EXPECT_EQ(view_.focused_, c.focused);
        EXPECT_TRUE(StateOf(kRead).enabled) << "the window takes the next request";
        // Mended, the field writes again.
        if (c.button == kUpdate) {
            Type(c.field, c.field == IdentityField::Vid ? L"F7E1" : L"0C31");
        } else {
            view_.controls_.file[c.field] = c.field == IdentityField::Vid ? L"F7E1" : L"0C31";
        }
    }
    EXPECT_EQ(sim_->Memory(0, "flash"), before);
    CloseAndWait();
}

// The question names what this memory holds: only the FLASH holds the controller's code.
struct EraseQuestionCase {
    uint32_t code;
    BuildTargetInfo target;
    const wchar_t* question;
};

class EraseQuestion : public MainDialogModelFixture,
                      public ::testing::WithParamInterface<EraseQuestionCase> {};

TEST_P(EraseQuestion, NamesWhatThisMemoryHolds) {
    StartFixture(kOneController, GetParam().code);
    OpenDialog(GetParam().target);
    questionAnswer_ = BoxAnswer::No;
    Click(kErase);
    ASSERT_FALSE(boxes_.empty());
    EXPECT_TRUE(LastBox().text.starts_with(GetParam().question))
        << std::string(LastBox().text.begin(), LastBox().text.end());
    CloseAndWait();
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, EraseQuestion,
    ::testing::Values(
        EraseQuestionCase{kTargetFlashUsb, kFlashUsb,
                          L"Erase the FLASH of the controller?\n\nEverything it holds now is lost: "
                          L"its code, its identity (VID, PID and strings) and its settings."},
        EraseQuestionCase{kTargetEepromUsb, BuildTargetInfo{kEeprom, kUsb, 4, 0},
                          L"Erase the EEPROM of the controller?\n\nEverything it holds now is "
                          L"lost: its identity (VID, PID and strings) and its settings."}),
    [](const ::testing::TestParamInfo<EraseQuestionCase>& info) {
        return info.param.code == kTargetFlashUsb ? std::string("Flash") : std::string("Eeprom");
    });

// The length check has to come before the device is touched, even before the backup: the only
// result is the failure message, with no WM_BACKUP_MADE ahead of it.
TEST_F(MainDialogModelFixture, FileStringsThatDoNotFitAreNotDownloaded) {
    Open();
    RunDevice(kRead);
    const std::vector<uint8_t>& image = g_pDevTypeInfo->ImageData;
    ChooseFile(programFolder_.Write("d.bin", std::string(image.begin(), image.end())));
    // Each fits its field; together they do not fit the record.
    view_.controls_.file.manufacturer = std::wstring(60, L'M');
    view_.controls_.file.product = std::wstring(60, L'P');
    // Together 60 + 60 + 60 = 180 characters, which is more than the one record shared by the
    // three strings can take.
    view_.controls_.file.serial = std::wstring(60, L'S');
    sim_->ClearJournal();
    // RunDevice() would wait in vain here, since a refused download changes no device image and
    // sends no message about one.
    const Messages download = RunUntilResult(kDownload);
    EXPECT_EQ(Results(download), (Messages{{WM_OP_FAILED, ids::kTooManyCharacters}}));
    EXPECT_EQ(LastBox().text, L"Too many characters to be download!");
    EXPECT_TRUE(sim_->Journal().empty()) << "nothing reached the card reader";
    EXPECT_TRUE(StateOf(kRead).enabled) << "back to idle";
    CloseAndWait();
}

TEST_F(MainDialogModelFixture, RememberedPathLoadsTheFileAtStart) {
    // The fixture and the dialog are started separately, because the file and its entry in
    // config.ini must be in place before the dialog reads its settings.
    StartFixture(kOneController, kTargetFlashUsb);
    // The controller's own image, read without a window, is the remembered file; a relative
    // path is taken from the program's folder.
    CDevTypeInfo& target = *g_pDevTypeInfo;
    ASSERT_TRUE(target.LoadKxLib() && target.LoadKxFun());
    ASSERT_EQ(target.Read(), 1u);
    // The library is let go before the dialog opens, as the dialog's worker loads it for itself.
    target.FreeKxLib();
    programFolder_.Write("images/remembered.bin",
                         std::string(target.ImageData.begin(), target.ImageData.end()));
    // Empties the image left by the direct read, so that the identity shown later has to come from
    // the file.
    target.ReplaceImage({});
    g_pIniFile = std::make_unique<CIniFile>((programFolder_.path() / "config.ini").wstring());
    g_pIniFile->SetEntry("KelvarFF_USB", "Download File", "images/remembered.bin", true);
    OpenDialog(kFlashUsb);
    // In the host's separators ('\\' on Windows), as the program makes absolute paths.
    const std::filesystem::path remembered =
        (programFolder_.path() / "images" / "remembered.bin").make_preferred();
    EXPECT_EQ(model_->Members().downloadPath, remembered.wstring());
    // Loading at start runs through the worker like a chosen file does. Until it ends, Download is
    // the one enabled control and serves as "Cancel".
    EXPECT_EQ(EnabledControls(view_.state_), std::set<int>{kDownload}) << "loading";
    EXPECT_EQ(StateOf(kDownload).caption, L"Cancel");
    ASSERT_TRUE(PumpUntilMessage(WM_FILE_IMAGE_LOADED));
    EXPECT_TRUE(model_->FileImageValid());
    EXPECT_EQ(view_.controls_.file, kSimulatorIdentity);
    EXPECT_TRUE(boxes_.empty());

    // The path is saved back when the window goes.
    g_pIniFile->SetEntry("KelvarFF_USB", "Download File", "", true);
    CloseAndWait();
    // OnDestroy() is what saves the path, and it is called by hand after the close. The entry was
    // emptied just before, so finding the path there proves that it was written again, and in its
    // absolute form although the setting was relative.
    model_->OnDestroy();
    EXPECT_EQ(g_pIniFile->GetEntry("KelvarFF_USB", "Download File", ""), remembered.string());
}

// Takes a file name that does not survive the narrow character set through a whole cycle: choose,
// save at exit, start again, load.
TEST_F(MainDialogModelFixture, RememberedPathKeepsItsBytesAcrossAStart) {
    StartFixture(kOneController, kTargetFlashUsb);
    CDevTypeInfo& target = *g_pDevTypeInfo;
    ASSERT_TRUE(target.LoadKxLib() && target.LoadKxFun());
    ASSERT_EQ(target.Read(), 1u);
    target.FreeKxLib();
    // A name the ANSI code page cannot hold: on Linux bytes that are not UTF-8, on Windows a
    // character outside Windows-1252. A '?' in its place would name no file, or another one.
#ifdef _WIN32
    const std::filesystem::path name = L"unit\u03A9.bin";
    const std::wstring wideName = name.wstring();
#else
    const std::filesystem::path name = std::string("unit\xE9.bin");
    const std::wstring wideName = platform::NativeToWide(name.string());
#endif
    programFolder_.Write("unit?.bin", "another file that '?' would match");
    const std::filesystem::path file = programFolder_.path() / name;
    {
        // The stream lives only in this block, so its bytes are written out and the file is closed
        // before the dialog loads it.
        std::ofstream out(file, std::ios::binary);
        out.write(reinterpret_cast<const char*>(target.ImageData.data()),
                  static_cast<std::streamsize>(target.ImageData.size()));
    }
    target.ReplaceImage({});
    g_pIniFile = std::make_unique<CIniFile>((programFolder_.path() / "config.ini").wstring());
    OpenDialog(kFlashUsb);
    // WideFolder() already ends in a separator, so the name is joined on directly. Both parts are
    // wide, which keeps the unusual character out of any narrow conversion on the way in.
    ChooseFile(programFolder_.WideFolder() + wideName);
    ASSERT_TRUE(model_->FileImageValid());
    // A copy, because the model it comes from is destroyed before the second start and the path is
    // compared after that.
    const std::wstring chosen = model_->Members().downloadPath;
    CloseAndWait();
    model_->OnDestroy();
    // A path that the plain entry cannot hold exactly is left out of it and kept under the
    // "(escaped)" key, so the plain entry never names a different file.
    EXPECT_EQ(g_pIniFile->GetEntry("KelvarFF_USB", "Download File", ""), "");
    EXPECT_FALSE(g_pIniFile->GetEntry("KelvarFF_USB", "Download File (escaped)", "").empty());

    // The next start takes the same file again.
    model_.reset();
    OpenDialog(kFlashUsb);
    EXPECT_EQ(model_->Members().downloadPath, chosen);
    ASSERT_TRUE(PumpUntil([&] { return !model_->RequestInFlight(); }));
    EXPECT_TRUE(model_->FileImageValid());
    EXPECT_EQ(view_.controls_.file, kSimulatorIdentity);
    CloseAndWait();
}

TEST_F(MainDialogModelFixture, BeforeAnyFileDialogTheFirstOpensBesideTheRememberedDownloadFile) {
    StartFixture(kOneController, kTargetFlashUsb);
    const std::filesystem::path images = programFolder_.path() / "images";
    g_pIniFile = std::make_unique<CIniFile>((programFolder_.path() / "config.ini").wstring());
    g_pIniFile->SetEntry("KelvarFF_USB", "Download File",
                         platform::WideToAnsi((images / "gone.bin").wstring()), true);
    OpenDialog(kFlashUsb);
    ASSERT_TRUE(PumpUntil([&] { return !model_->RequestInFlight(); }));
    chosenFile_.reset();
    Click(kBrowse);
    ASSERT_EQ(openRequests_.size(), 1u);
    EXPECT_EQ(openRequests_[0].title, L"Choose the download file");
    EXPECT_EQ(openRequests_[0].folder, (images / "").wstring());
    CloseAndWait();
}

// A remembered file that is gone must not block the start: the box is shown, the file side stays
// empty and the device side can be used as usual.
TEST_F(MainDialogModelFixture, RememberedMissingFileShowsTheBoxAndNullFields) {
    StartFixture(kOneController, kTargetFlashUsb);
    g_pIniFile = std::make_unique<CIniFile>((programFolder_.path() / "config.ini").wstring());
    g_pIniFile->SetEntry("KelvarFF_USB", "Download File", "/nowhere/gone.bin", true);
    OpenDialog(kFlashUsb);
    ASSERT_TRUE(PumpUntil([&] { return !boxes_.empty(); }));
    EXPECT_EQ(boxes_[0].text,
              L"Load Flash Data Fail!\n\nThe file does not exist (or its name "
              L"matches several files).");
    EXPECT_EQ(boxes_[0].icon, BoxIcon::Error);
    // The box may be up while the request is still being finished, so the states are looked at
    // only once nothing is in flight.
    ASSERT_TRUE(PumpUntil([&] { return !model_->RequestInFlight(); }));
    EXPECT_EQ(view_.controls_.file, MissingIdentity());
    EXPECT_FALSE(model_->FileImageValid());
    EXPECT_TRUE(StateOf(kRead).enabled);
    EXPECT_FALSE(StateOf(kDownload).enabled) << "nothing to download";
    CloseAndWait();
}

TEST_F(MainDialogModelFixture, ALibraryOfTheOtherWordSizeIsNamedInTheBox) {
    // The fixture puts no library in the folder, which leaves its name free for the one written
    // next. That file has the expected name but cannot be loaded into this process.
    StartFixture(kOneController, kTargetFlashUsb, /*withLibrary=*/false);
    const OtherWordSize other = OtherWordSizeLibrary();
    programFolder_.Write(platform::WideToNative(platform::CardReaderLibraryName()), other.bytes);
    OpenDialog(kFlashUsb);
    ASSERT_TRUE(PumpUntil([&] { return !boxes_.empty(); }));
    // OtherWordSizeLibrary() supplies the expected wording along with the bytes, so the test does
    // not depend on the word size it was built for.
    EXPECT_EQ(boxes_[0].text, L"Load KX Lib Fail!\n\n" + other.problem + L".\n\nFolder: " +
                                  programFolder_.WideFolder());
    EXPECT_TRUE(EnabledControls(view_.state_).empty());
    CloseAndWait();
}

// Without a library the dialog stays open but can do nothing except close, and closing must still
// end it exactly once.
TEST_F(MainDialogModelFixture, WithoutTheLibraryEveryControlIsDisabledAndClosingWorks) {
    StartFixture(kOneController, kTargetFlashUsb, /*withLibrary=*/false);
    OpenDialog(kFlashUsb);
    ASSERT_TRUE(PumpUntil([&] { return !boxes_.empty(); }));
    // The box names the library and the folder it was looked for in.
    EXPECT_EQ(boxes_[0].text, L"Load KX Lib Fail!\n\nNo card-reader library " +
                                  std::wstring(platform::CardReaderLibraryName()) +
                                  L" could be loaded from " + programFolder_.WideFolder() + L".");
    EXPECT_EQ(boxes_[0].caption, L"KelvarFF");
    EXPECT_EQ(boxes_[0].icon, BoxIcon::Error);
    EXPECT_TRUE(EnabledControls(view_.state_).empty());
    ASSERT_TRUE(view_.layout_) << "the window keeps its real title and captions";
    EXPECT_EQ(view_.layout_->title, L"KelvarFF 2.04 (Vostrel USB Card Reader)");
    Click(kRead);
    EXPECT_FALSE(model_->RequestInFlight()) << "nothing is asked of a worker without a library";
    CloseAndWait();
    EXPECT_EQ(view_.ended_, 1);
    EXPECT_EQ(g_dwErrorCode, 0u) << "window mode exits with 0";
}

TEST_F(MainDialogModelFixture, ClosingDuringALongReadEndsAfterTheWorker) {
    Open(kSlowController);
    Click(kRead);
    ASSERT_TRUE(PumpUntil([&] { return view_.progress_ > 20; }));
    Click(kCancel);  // the close box
    EXPECT_EQ(model_->GetStopFlag(), 1u);
    EXPECT_EQ(view_.ended_, 0) << "never while the worker runs";
    ASSERT_TRUE(PumpUntil([&] { return view_.ended_ > 0; }));
    EXPECT_LT(sim_->Journal("VSReadFlash2").size(), 16u) << "the read stopped early";
    EXPECT_EQ(taken_.back(), (PostedMessage{WM_WORKER_EXITED, 0}));
    EXPECT_EQ(sleeper_.Waits().back(), 128);
    EXPECT_EQ(&g_pDevTypeInfo->Reporter(), &CommandLineRule())
        << "nothing reports to the window that has ended";
}

}  // namespace
}  // namespace trelvik::testing
