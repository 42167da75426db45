// The operator window itself on a virtual display: its controls, its layout per target, and the
// device operations driven through its buttons and edits against the simulated card reader.
#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/gauge.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include <ostream>
#include <set>

#include "core/BuildTarget.h"
#include "core/Configuration.h"
#include "core/Reports.h"
#include "operations/KxThread.h"
#include "platform/Text.h"
#include "tests/wx/WindowDriving.h"
#include "tests/wx/WindowFixture.h"
#include "ui/ControlIds.h"

namespace trelvik::testing {
namespace {

using namespace control;

// Slow enough that a pointer's click lands while the read still runs.
constexpr const char* kSlowController = "controller usb-stor\nlatency VSReadFlash2 ms=40\n";

// The order is manufacturer, product, serial, VID, PID, and kFileEdits has the same order:
// HasEveryControlOfItsTemplate walks both lists with one index and expects the same label beside
// each pair.
const std::vector<int> kDeviceEdits = {kDeviceManufacturer, kDeviceProduct, kDeviceSerial,
                                       kDeviceVid, kDevicePid};
const std::vector<int> kFileEdits = {kFileManufacturer, kFileProduct, kFileSerial, kFileVid,
                                     kFilePid};

// Every control the operator can use.
std::vector<int> OperatorControls() {
    // EnabledControls looks at these ids only, so a control left out here would escape the checks
    // that everything, or everything but Cancel, is disabled. The progress bar, the labels and the
    // group boxes are not operated and stay out.
    std::vector<int> ids = {kRead, kErase, kUpdate, kBrowse, kDownload, kDownloadPath, kDetail};
    ids.insert(ids.end(), kDeviceEdits.begin(), kDeviceEdits.end());
    ids.insert(ids.end(), kFileEdits.begin(), kFileEdits.end());
    return ids;
}

// Adds to the shared window fixture a way to run one operation to its end and a snapshot of which
// controls are enabled.
class MainWindowFixture : public WindowFixture {
  protected:
    // Clicks and runs the window until the result box was shown and the window is idle again.
    void RunUntilResult(int button) {
        // Counted before the click, so that a box shown while the click is still being handled
        // counts as new.
        const size_t boxes = boxes_.size();
        Click(button);
        // All three must hold in the same pass: a new result box, no request in flight, and the
        // gauge back at 0. The fields are not part of the condition, so tests that read them after
        // a Read mostly pump again for the value they expect.
        ASSERT_TRUE(PumpUntil([&] {
            return ResultBoxShownSince(boxes) && !dialog_->Model().RequestInFlight() &&
                   dynamic_cast<wxGauge*>(Control(kProgress))->GetValue() == 0;
        }));
    }
    std::set<int> EnabledControls() const {
        // A set, so that a test compares the whole state at once: one control too many fails just
        // as one too few does.
        std::set<int> enabled;
        for (int id : OperatorControls()) {
            if (Control(id)->IsEnabled()) {
                enabled.insert(id);
            }
        }
        return enabled;
    }
};

// ---- The controls and their layout ----------------------------------------------------------

TEST_F(MainWindowFixture, HasEveryControlOfItsTemplate) {
    Open();
    EXPECT_EQ(dialog_->GetId(), kMainTemplate);
    EXPECT_EQ(dialog_->GetTitle(), L"KelvarFF 2.04 (Vostrel USB Card Reader)");
    const std::pair<int, const wchar_t*> buttons[] = {{kRead, L"Read"},         {kErase, L"Erase"},
                                                      {kUpdate, L"Update"},     {kBrowse, L"..."},
                                                      {kDownload, L"Download"}, {kDetail, L">"}};
    for (const auto& [id, label] : buttons) {
        ASSERT_NE(Button(id), nullptr) << id;
        EXPECT_EQ(Button(id)->GetLabel(), label) << id;
        EXPECT_TRUE(Button(id)->IsShown()) << id;
    }
    // Windows makes a focused button the default for a while; the template's stays behind it.
    wxWindow* focusedDefault = dialog_->GetTmpDefaultItem();
    // GetDefaultItem returns the temporary default while there is one, so it is taken away for the
    // check and put back afterwards, leaving the window as it was found.
    dialog_->SetTmpDefaultItem(nullptr);
    EXPECT_EQ(dialog_->GetDefaultItem(), Control(kDownload));
    dialog_->SetTmpDefaultItem(focusedDefault);
    ASSERT_NE(Edit(kDownloadPath), nullptr);
    EXPECT_FALSE(Edit(kDownloadPath)->IsEditable()) << "only \"...\" fills the path";
    auto* progress = dynamic_cast<wxGauge*>(Control(kProgress));
    ASSERT_NE(progress, nullptr);
    EXPECT_EQ(progress->GetRange(), 100);

    ASSERT_NE(dynamic_cast<wxStaticBox*>(Control(kDeviceGroup)), nullptr);
    EXPECT_EQ(Text(kDeviceGroup), L"FLASH From Vostrel Card Reader");
    ASSERT_NE(dynamic_cast<wxStaticBox*>(Control(kFileGroup)), nullptr);
    EXPECT_EQ(Text(kFileGroup), L"FLASH From Binary File");
    const wchar_t* labels[] = {L"Manufacturer : ", L"Product : ", L"Serial Number : ", L"VID : ",
                               L"PID : "};
    // Index i picks the label text and the edit on either side; the label's id is its edit's id
    // plus kLabelOffset. For i = 3 both kDeviceVid and kFileVid must have "VID : " beside them.
    for (size_t i = 0; i < 5; ++i) {
        for (int edit : {kDeviceEdits[i], kFileEdits[i]}) {
            ASSERT_NE(Edit(edit), nullptr) << edit;
            auto* label = dynamic_cast<wxStaticText*>(Control(edit + kLabelOffset));
            ASSERT_NE(label, nullptr) << edit + kLabelOffset;
            EXPECT_EQ(label->GetLabel(), labels[i]) << edit + kLabelOffset;
        }
    }
    CloseAndWait();
}

// One target and what its window must show: strings covers the manufacturer, product and serial
// edits of both sides with their labels, erase and detail cover one button each. The expected PID
// label is not stored but follows from vidLabel.
struct TargetWindow {
    const char* name;
    BuildTargetInfo target;
    bool strings, erase, detail;
    const wchar_t* vidLabel;
};

// googletest finds this by argument-dependent lookup and prints a failing case by its name;
// without it the struct would be printed as raw bytes.
void PrintTo(const TargetWindow& c, std::ostream* out) {
    *out << c.name;
}

// Builds on WindowFixture directly, as these cases only look at the layout and run no operation.
class TargetLayoutTest : public WindowFixture,
                         public ::testing::WithParamInterface<TargetWindow> {};

TEST_P(TargetLayoutTest, ShowsTheControlsOfItsTarget) {
    const TargetWindow& c = GetParam();
    // The fixture and the window are given the same target, one as its code and the other as the
    // whole record; each parameter thus gets a window of its own kind.
    StartFixture(kOneController, c.target.TargetCode());
    OpenWindow(c.target);
    for (int edit : {kDeviceManufacturer, kDeviceProduct, kDeviceSerial, kFileManufacturer,
                     kFileProduct, kFileSerial}) {
        // IsShown asks for the control's own flag, so this tells a control hidden by the layout
        // from one that is merely covered or outside the visible area.
        EXPECT_EQ(Control(edit)->IsShown(), c.strings) << edit;
        EXPECT_EQ(Control(edit + kLabelOffset)->IsShown(), c.strings) << edit + kLabelOffset;
    }
    EXPECT_EQ(Control(kErase)->IsShown(), c.erase);
    EXPECT_EQ(Control(kDetail)->IsShown(), c.detail);
    EXPECT_EQ(Text(kDeviceVidLabel), c.vidLabel);
    EXPECT_EQ(Text(kFileVidLabel), c.vidLabel);
    // The two labels change together: "SSVID" goes with "SSDID", and otherwise the plain "PID : "
    // is expected. The wstring makes the comparison one of text, not of pointers.
    EXPECT_EQ(Text(kDevicePidLabel), std::wstring(c.vidLabel) == L"SSVID" ? L"SSDID" : L"PID : ");
    CloseAndWait();
}

// Variant1 differs from FlashUsb only in the last number of its target, and of the expectations
// only in the hidden detail button. The names become part of the test names, so they must be
// unique and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Targets, TargetLayoutTest,
    ::testing::Values(TargetWindow{"EfuseUsb", {0, 0, 2, 0}, false, false, true, L"VID : "},
                      TargetWindow{"EfusePcie", {0, 1, 5, 0}, false, false, true, L"SSVID"},
                      TargetWindow{"FlashUsb", {1, 0, 4, 0}, true, true, true, L"VID : "},
                      TargetWindow{"EepromPcie", {2, 1, 5, 0}, false, true, true, L"SSVID"},
                      TargetWindow{"Variant1", {1, 0, 4, 1}, true, true, false, L"VID : "}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- States ---------------------------------------------------------------------------------

TEST_F(MainWindowFixture, StartsIdleWithReadOnlyNullFields) {
    Open();
    for (int id : OperatorControls()) {
        // Ids without a text control are passed over by the null check. The path field is left out
        // because it starts empty rather than as "NULL", which is checked on its own below.
        if (wxTextCtrl* edit = Edit(id); edit != nullptr && id != kDownloadPath) {
            EXPECT_EQ(edit->GetValue(), L"NULL") << id;
            EXPECT_FALSE(edit->IsEditable()) << id;
        }
    }
    EXPECT_EQ(Text(kDownloadPath), L"");
    EXPECT_TRUE(Control(kRead)->IsEnabled());
    EXPECT_TRUE(Control(kErase)->IsEnabled());
    EXPECT_FALSE(Control(kUpdate)->IsEnabled());
    EXPECT_FALSE(Control(kDownload)->IsEnabled());
    CloseAndWait();
}

TEST_F(MainWindowFixture, DuringAReadOnlyCancelCanBePressed) {
    Open(kSlowController);
    Click(kRead);
    // The button that reads "Update" when idle serves as Cancel during the read, so kUpdate is the
    // one id left. This is checked straight after the click, before the test waits for any
    // progress.
    EXPECT_EQ(EnabledControls(), std::set<int>{kUpdate});
    EXPECT_EQ(Text(kUpdate), L"Cancel");
    // Waiting for the gauge to pass 20 puts the cancel in the middle of the read instead of before
    // its first calls.
    ASSERT_TRUE(
        PumpUntil([&] { return dynamic_cast<wxGauge*>(Control(kProgress))->GetValue() > 20; }));
    Click(kUpdate);
    EXPECT_EQ(dialog_->Model().GetStopFlag(), 1u);
    ASSERT_TRUE(PumpUntil([&] { return Control(kRead)->IsEnabled(); }));
    // The journal lists the library calls the simulator received; fewer than 16 reads means that
    // the cancel cut the operation short and did not just hide its result.
    EXPECT_LT(sim_->Journal("VSReadFlash2").size(), 16u);
    EXPECT_EQ(Text(kUpdate), L"Update");
    CloseAndWait();
}

// ---- The operations end to end --------------------------------------------------------------

TEST_F(MainWindowFixture, ReadFillsTheDeviceFields) {
    Open();
    RunUntilResult(kRead);
    // RunUntilResult waits for the box and the idle state but not for the fields, so their filling
    // is awaited before any of them is compared.
    ASSERT_TRUE(PumpUntil([&] { return Text(kDeviceVid) != L"NULL"; }));
    EXPECT_EQ(boxes_.back().text, L"Read Flash Code Succeed.");
    EXPECT_EQ(boxes_.back().caption, L"KelvarFF");
    EXPECT_EQ(Text(kDeviceManufacturer), L"Vostrel");
    EXPECT_EQ(Text(kDeviceProduct), L"Vostrel Card Reader");
    EXPECT_EQ(Text(kDeviceSerial), L"VR2024000001");
    EXPECT_EQ(Text(kDeviceVid), L"F7E1");
    EXPECT_EQ(Text(kDevicePid), L"0C31");
    EXPECT_TRUE(Edit(kDeviceVid)->IsEditable());
    EXPECT_TRUE(Control(kUpdate)->IsEnabled());
    EXPECT_EQ(Text(kFileVid), L"NULL") << "the file side is untouched";
    CloseAndWait();
}

TEST_F(MainWindowFixture, FailedReadShowsTheBoxThenNullFields) {
    // Two controllers are attached, so the read ends in an error box.
    Open("controller usb-stor\ncontroller usb-stor\n");
    RunUntilResult(kRead);
    EXPECT_EQ(boxes_.back().text, L"Detected more than one device!");
    EXPECT_EQ(boxes_.back().icon, BoxIcon::Error);
    for (int id : kDeviceEdits) {
        EXPECT_EQ(Text(id), L"NULL") << id;
    }
    CloseAndWait();
}

TEST_F(MainWindowFixture, ReadOfAnErasedControllerSaysWhyTheFieldsAreEmpty) {
    Open();
    RunUntilResult(kRead);
    ASSERT_TRUE(PumpUntil([&] { return Text(kDeviceVid) == L"F7E1"; }));
    EXPECT_EQ(boxes_.back().text, L"Read Flash Code Succeed.");
    const std::vector<uint8_t> programmed = sim_->Memory(0, "flash");
    // An erased flash reads as 0xFF in every byte. The size stays the same, so only the content
    // differs from the first read.
    sim_->SetMemory(0, "flash", std::vector<uint8_t>(programmed.size(), 0xFF));

    RunUntilResult(kRead);
    // The first read left F7E1 in this field, so "NULL" can only come from the second read and not
    // from the window's starting state.
    ASSERT_TRUE(PumpUntil([&] { return Text(kDeviceVid) == L"NULL"; }));
    EXPECT_EQ(boxes_.back().text,
              L"Read Flash Code Succeed.\n\nThe FLASH image holds no configuration record, so "
              L"the fields are empty.");
    // The read itself succeeded; the missing record is a remark in the same box and must not turn
    // it into an error.
    EXPECT_EQ(boxes_.back().icon, BoxIcon::None);
    for (int id : kDeviceEdits) {
        EXPECT_EQ(Text(id), L"NULL") << id;
    }

    // Programmed again (at another bench, say): the next Read has nothing more to say.
    sim_->SetMemory(0, "flash", programmed);
    RunUntilResult(kRead);
    ASSERT_TRUE(PumpUntil([&] { return Text(kDeviceVid) == L"F7E1"; }));
    EXPECT_EQ(boxes_.back().text, L"Read Flash Code Succeed.");
    CloseAndWait();
}

TEST_F(MainWindowFixture, TypedIdentifiersAndStringsGoIntoTheImage) {
    Open();
    RunUntilResult(kRead);
    // The operator's typing, as the toolkit delivers it.
    Edit(kDeviceVid)->SetValue(L"12G4");
    // SetValue raises the text event but no key events, so the G gets past the keyboard's filter.
    // It counts as a zero digit in the image: 12G4 becomes 0x1204.
    EXPECT_EQ(g_pDevTypeInfo->GetVid(g_pDevTypeInfo->ImageData), 0x1204);
    // Only four hexadecimal digits are written; the keyboard gives no other (below).
    Edit(kDeviceVid)->SetValue(L"12a4");
    EXPECT_EQ(g_pDevTypeInfo->GetVid(g_pDevTypeInfo->ImageData), 0x12A4);
    Edit(kDeviceManufacturer)->SetValue(L"Acme");
    EXPECT_EQ(GetManufacturerOf(ImageSide::Device), L"Acme");
    RunUntilResult(kUpdate);
    EXPECT_EQ(boxes_.back().text, L"Update Flash Code Succeed.");
    // Read back from the simulated controller and not from ImageData, which held the typing even
    // before Update.
    const std::vector<uint8_t> flash = sim_->Memory(0, "flash");
    EXPECT_EQ(g_pDevTypeInfo->GetVid(flash), 0x12A4);
    EXPECT_EQ(g_pDevTypeInfo->GetManufacturer(flash), L"Acme");
    CloseAndWait();
}

// The device group's caption says "(edited)" exactly while the image holds typing that the
// controller does not.
TEST_F(MainWindowFixture, DeviceGroupCaptionMarksEditsNotYetWritten) {
    constexpr const wchar_t* kCaption = L"FLASH From Vostrel Card Reader";
    constexpr const wchar_t* kEdited = L"FLASH From Vostrel Card Reader (edited)";
    Open();
    RunUntilResult(kRead);
    ASSERT_TRUE(PumpUntil([&] { return Text(kDeviceSerial) == L"VR2024000001"; }));
    EXPECT_EQ(Text(kDeviceGroup), kCaption);
    // The keys arrive one by one and the caption may change on the way, so the text and the
    // caption must both be right at the same moment. Typing the original serial again, for
    // example, passes through texts that differ from the controller's.
    const auto typeAndWait = [&](int id, const wxString& text, const wchar_t* caption) {
        TypeInto(Edit(id), text);
        EXPECT_TRUE(PumpUntil([&] { return Text(id) == text && Text(kDeviceGroup) == caption; },
                              std::chrono::seconds(5)))
            << "after typing \"" << text << "\" the caption reads \""
            << wxString(Text(kDeviceGroup)) << "\"";
    };

    typeAndWait(kDeviceSerial, "VR2024000002", kEdited);
    // Typed back as it was read, the image is the controller's again.
    typeAndWait(kDeviceSerial, "VR2024000001", kCaption);
    // One digit differs from the 0C31 that was read. Update then writes the image, and the mark
    // must go without another Read.
    typeAndWait(kDevicePid, "0C32", kEdited);
    RunUntilResult(kUpdate);
    ASSERT_TRUE(PumpUntil([&] { return Text(kDeviceGroup) == kCaption; }))
        << "written by Update, the caption still reads \"" << wxString(Text(kDeviceGroup)) << "\"";
    EXPECT_EQ(g_pDevTypeInfo->GetPid(sim_->Memory(0, "flash")), 0x0C32);

    typeAndWait(kDeviceManufacturer, "Acme", kEdited);
    RunUntilResult(kRead);
    ASSERT_TRUE(PumpUntil([&] { return Text(kDeviceManufacturer) == L"Vostrel"; }));
    EXPECT_EQ(Text(kDeviceGroup), kCaption) << "a Read replaces the edits with the controller's";
    CloseAndWait();
}

TEST_F(MainWindowFixture, IdentifierFieldsTakeOnlyHexDigitsFromTheKeyboard) {
    Open();
    RunUntilResult(kRead);
    wxTextCtrl* vid = Edit(kDeviceVid);
    TypeInto(vid, "12g4x5");
    ASSERT_TRUE(PumpUntil([&] { return vid->GetValue().size() == 4; }, std::chrono::seconds(5)))
        << "the field reads \"" << vid->GetValue().ToStdString() << "\"";
    // The wait above ends as soon as four characters are in; keys still on their way are let
    // through first, so that a character wrongly accepted late would show in the comparison.
    SettleInput();
    EXPECT_EQ(vid->GetValue(), L"1245") << "g and x are refused, and a fifth digit too";
    EXPECT_EQ(g_pDevTypeInfo->GetVid(g_pDevTypeInfo->ImageData), 0x1245);
    CloseAndWait();
}

TEST_F(MainWindowFixture, StringFieldStopsTakingCharactersWhenTheRecordIsFull) {
    Open();
    RunUntilResult(kRead);
    const size_t boxes = boxes_.size();
    wxTextCtrl* serial = Edit(kDeviceSerial);
    // Far more than the record's string area holds beside the other two strings.
    TypeInto(serial, wxString('7', 40));
    SettleInput();
    const std::wstring typed = serial->GetValue().ToStdWstring();
    // Only bounds are checked, since the room left for the serial depends on the lengths of the
    // manufacturer and product strings.
    EXPECT_LT(typed.size(), 40u) << "the field kept taking characters";
    EXPECT_GT(typed.size(), 5u);
    // The field and the image must stop at the same character; otherwise the operator would see
    // text that Update does not write.
    EXPECT_EQ(g_pDevTypeInfo->GetSerialNumber(g_pDevTypeInfo->ImageData), typed)
        << "every character the field took is in the image";
    EXPECT_EQ(boxes_.size(), boxes) << "no box for a keystroke";
    CloseAndWait();
}

TEST_F(MainWindowFixture, FileStringsThatDoNotFitAreNotDownloaded) {
    Open();
    RunUntilResult(kRead);
    const std::vector<uint8_t>& image = g_pDevTypeInfo->ImageData;
    // The file is a copy of the image just read, so its VID is the same F7E1 that is awaited
    // below. The path has to be set before the click, because it answers the file box.
    chosenFile_ = programFolder_.Write("d.bin", std::string(image.begin(), image.end())).wstring();
    Click(kBrowse);
    ASSERT_TRUE(PumpUntil([&] { return Text(kFileVid) == L"F7E1"; }));
    EXPECT_EQ(Text(kDownloadPath), *chosenFile_);
    // Three strings of 60 characters, 180 together, set without key events, so the refusal has to
    // come from Download itself.
    Edit(kFileManufacturer)->SetValue(std::wstring(60, L'M'));
    Edit(kFileProduct)->SetValue(std::wstring(60, L'P'));
    Edit(kFileSerial)->SetValue(std::wstring(60, L'S'));
    // Emptied after the Read, so that any entry found later must come from the Download.
    sim_->ClearJournal();
    RunUntilResult(kDownload);
    EXPECT_EQ(boxes_.back().text, L"Too many characters to be download!");
    EXPECT_TRUE(sim_->Journal().empty()) << "nothing was downloaded";
    CloseAndWait();
}

TEST_F(MainWindowFixture, RememberedMissingFileShowsTheBoxAndKeepsNullFields) {
    // An absolute path on this host (Windows reads one without a drive as relative).
#ifdef _WIN32
    const std::string missing = "C:\\nowhere\\gone.bin";
#else
    const std::string missing = "/nowhere/gone.bin";
#endif
    StartFixture(kOneController, kTargetFlashUsb);
    g_pIniFile = std::make_unique<CIniFile>((programFolder_.path() / "config.ini").wstring());
    // The entry has to be in place before OpenWindow, as the window loads the remembered file when
    // it opens.
    g_pIniFile->SetEntry("KelvarFF_USB", "Download File", missing, true);
    OpenWindow(kFlashUsb);
    // Counted from zero because the box belongs to the opening of the window; there is no click
    // before which to take a count.
    ASSERT_TRUE(PumpUntil([&] { return ResultBoxShownSince(0) && Control(kRead)->IsEnabled(); }));
    EXPECT_EQ(boxes_.back().text,
              L"Load Flash Data Fail!\n\nThe file does not exist (or its name "
              L"matches several files).");
    EXPECT_EQ(Text(kDownloadPath), platform::NativeToWide(missing));
    for (int id : kFileEdits) {
        EXPECT_EQ(Text(id), L"NULL") << id;
    }
    CloseAndWait();
    // The entry is compared only after the destruction, which is when the window saves it, and the
    // settings object is released after that, since the window still writes to it here.
    DestroyWindow();
    EXPECT_EQ(g_pIniFile->GetEntry("KelvarFF_USB", "Download File", ""), missing)
        << "saved back when the window is destroyed";
    g_pIniFile.reset();
}

TEST_F(MainWindowFixture, WithoutTheLibraryEverythingIsDisabledAndClosingWorks) {
    StartFixture(kOneController, kTargetFlashUsb, /*withLibrary=*/false);
    OpenWindow(kFlashUsb);
    ASSERT_TRUE(PumpUntil([&] { return !Control(kRead)->IsEnabled(); }));
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_TRUE(boxes_[0].text.starts_with(L"Load KX Lib Fail!\n\nNo card-reader library "));
    EXPECT_EQ(boxes_[0].caption, L"KelvarFF");
    EXPECT_EQ(boxes_[0].icon, BoxIcon::Error);
    EXPECT_TRUE(EnabledControls().empty());
    CloseAndWait();
    EXPECT_EQ(g_dwErrorCode, 0u);
}

TEST_F(MainWindowFixture, ClosingDuringALongReadWaitsForTheWorker) {
    Open(kSlowController);
    Click(kRead);
    ASSERT_TRUE(
        PumpUntil([&] { return dynamic_cast<wxGauge*>(Control(kProgress))->GetValue() > 20; }));
    // The event allows a veto, so the dialog may put off the closing. It is processed before
    // ProcessWindowEvent returns, which lets the next checks see the window while the read is
    // still going on.
    wxCloseEvent close(wxEVT_CLOSE_WINDOW, dialog_->GetId());
    close.SetCanVeto(true);
    dialog_->ProcessWindowEvent(close);
    EXPECT_FALSE(dialog_->Ended()) << "never while the worker runs";
    // While an operation runs, a reporter other than CommandLineRule is installed, and the
    // worker's end brings that one back. Comparing addresses thus tells whether the worker is
    // alive; the same check after Ended proves the order.
    EXPECT_NE(&g_pDevTypeInfo->Reporter(), &CommandLineRule()) << "the read still runs";
    ASSERT_TRUE(PumpUntil([&] { return dialog_->Ended(); }));
    EXPECT_EQ(&g_pDevTypeInfo->Reporter(), &CommandLineRule()) << "the worker ended first";
    EXPECT_LT(sim_->Journal("VSReadFlash2").size(), 16u) << "the read stopped early";
}

TEST_F(MainWindowFixture, EscapeClosesLikeTheCloseBox) {
    Open();
    // A dialog gets wxEVT_CHAR_HOOK before the focused control sees the key. Sent to the dialog
    // directly, it does not depend on which control has the focus.
    wxKeyEvent escape(wxEVT_CHAR_HOOK);
    escape.m_keyCode = WXK_ESCAPE;
    dialog_->ProcessWindowEvent(escape);
    ASSERT_TRUE(PumpUntil([&] { return dialog_->Ended(); }));
}

// ---- EFUSE ----------------------------------------------------------------------------------

TEST_F(MainWindowFixture, FuseBurnAnsweredNoBurnsNothing) {
    StartFixture("controller usb-stor efuse=16\n", kTargetEfuseUsb);
    OpenWindow(kEfuseUsb);
    RunUntilResult(kRead);
    const std::vector<uint8_t> fuses = sim_->Memory(0, "efuse");
    // Changes F7E1 to F7E0. The low byte is stored first, so the question must name byte 0 going
    // from E1 to E0.
    Edit(kDeviceVid)->SetValue(L"F7E0");
    sim_->ClearJournal();
    // Set before the click, because the question is asked and answered while the click is handled;
    // the box count is compared right after it without pumping.
    questionAnswer_ = BoxAnswer::No;
    const size_t boxes = boxes_.size();
    Click(kUpdate);
    ASSERT_EQ(boxes_.size(), boxes + 1);
    EXPECT_EQ(boxes_.back().buttons, BoxButtons::YesNo);
    EXPECT_NE(boxes_.back().text.find(L"byte 0: E1 -> E0"), std::wstring::npos);
    EXPECT_TRUE(Control(kRead)->IsEnabled()) << "back to idle";
    EXPECT_EQ(Text(kUpdate), L"Update");
    // The condition is never true, so this simply runs the window for 200 ms: a burn started in
    // spite of the answer would have time to reach the journal or the fuses.
    PumpUntil([] { return false; }, std::chrono::milliseconds(200));
    EXPECT_TRUE(sim_->Journal().empty());
    EXPECT_EQ(sim_->Memory(0, "efuse"), fuses);
    CloseAndWait();
}

}  // namespace
}  // namespace trelvik::testing
