// What the operator window must never do in a person's hands: start a write on Enter, show an
// image the controller is known not to hold, keep a refused file armed, take a click before the
// worker is ready, call a stop a failure, or leave a box behind a closed window. Every action is
// real input through the display server; every check is what the window shows or what the
// simulated controller holds.
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/gauge.h>
#include <wx/listctrl.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/timer.h>
#include <wx/uiaction.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/BuildTarget.h"
#include "core/IniFile.h"
#include "platform/Files.h"
#include "tests/wx/MenuKeys.h"
#include "tests/wx/RealQuestions.h"
#include "tests/wx/WindowDriving.h"
#include "tests/wx/WindowFixture.h"
#include "ui/ControlIds.h"
#include "wx/DetailDlg.h"
#include "wx/ToolkitPrompts.h"

namespace trelvik::testing {
namespace {

using namespace control;

// Every library call slow enough that an operator can act while an operation runs.
constexpr const char* kSlowController = "controller usb-stor\nlatency * ms=12\n";

class OperatorSafetyFixture : public WindowFixture {
  protected:
    // A download file holding the simulated controller's flash, as read, with another PID.
    std::wstring DownloadFile(const char* name, uint16_t pid) {
        std::vector<uint8_t> image = sim_->Memory(0, "flash");
        g_pDevTypeInfo->SetPid(image, pid);
        return programFolder_.Write(name, std::string(image.begin(), image.end())).wstring();
    }
    void ChooseDownloadFile(const std::wstring& path) {
        chosenFile_ = path;
        Click(kBrowse);
        ASSERT_TRUE(PumpUntil([&] { return !dialog_->Model().RequestInFlight(); }));
        SettleInput();
    }
    // The library calls that change the controller.
    std::vector<std::string> ChangingCalls() const {
        std::vector<std::string> calls;
        for (const JournalRecord& record : sim_->Journal()) {
            for (const char* word : {"Write", "Erase", "Reset", "Rst"}) {
                if (record.name.find(word) != std::string::npos) {
                    calls.push_back(record.name);
                    break;
                }
            }
        }
        return calls;
    }
    const ShownBox& LastBox() const { return boxes_.back(); }
    // Restore Backup... from the context menu, as the operator opens it (a right click, the
    // arrow keys, Enter); `inList` acts in the real list of backups. What the list offered, once
    // the file it gave is loaded.
    std::optional<ListChoiceRequest> RestoreThroughTheMenu(
        const std::function<void(wxListView*)>& inList) {
        std::optional<ListChoiceRequest> offered;
        // Asks every 300 ms until the list is up (a slow display shows it late), acts once, and
        // after 15 s ends the list so that the test fails instead of waiting for ever.
        wxTimer act;
        int ticks = 0;
        act.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
            for (wxWindow* window : wxTopLevelWindows) {
                auto* dialog = dynamic_cast<wxDialog*>(window);
                if (dialog == nullptr || dialog->GetTitle() != L"Restore Backup" ||
                    !dialog->IsShown()) {
                    continue;
                }
                if (++ticks > 50) {
                    ADD_FAILURE() << "the list of backups took no input";
                    act.Stop();
                    dialog->EndModal(wxID_CANCEL);
                    return;
                }
                for (wxWindow* child : dialog->GetChildren()) {
                    if (auto* list = dynamic_cast<wxListView*>(child);
                        list != nullptr && ticks == 1) {
                        inList(list);
                    }
                }
                return;
            }
        });
        SetListChoiceHandler([&](const ListChoiceRequest& request) {
            offered = request;
            act.Start(300);
            const std::optional<size_t> chosen = ToolkitChooseFromList(request);
            act.Stop();
            return chosen;
        });
        const MenuKeys chooseEntry(*dialog_, [] {
            wxUIActionSimulator input;
            input.Char(WXK_DOWN);  // Production Station...
            input.Char(WXK_DOWN);  // Restore Backup...
            input.Char(WXK_RETURN);
        });
        const ExpectedModalDialog listOfBackups(L"Restore Backup");
        EXPECT_TRUE(RealClick(dialog_, wxPoint(3, 3), wxMOUSE_BTN_RIGHT));
        EXPECT_TRUE(PumpUntil([&] {
            return offered.has_value() && !dialog_->Model().RequestInFlight() &&
                   !Text(kDownloadPath).empty();
        }));
        SetListChoiceHandler(nullptr);
        return offered;
    }
};

TEST_F(OperatorSafetyFixture, EnterInAFieldStartsNothingAndDownloadStaysOnTheKeyboard) {
    Open();
    RunToEnd(kRead);
    ChooseDownloadFile(DownloadFile("next.bin", 0x0D00));
    ASSERT_TRUE(Control(kDownload)->IsEnabled()) << "a file is armed";
    // Drops the calls made up to here, so the check after the loop sees just what the Enter keys
    // caused.
    sim_->ClearJournal();
    for (int id : {kDeviceManufacturer, kDeviceProduct, kDeviceSerial, kDeviceVid, kDevicePid,
                   kFileManufacturer, kFileSerial, kFilePid}) {
        SCOPED_TRACE(id);
        wxTextCtrl* edit = Edit(id);
        // The VID and PID fields get four hexadecimal digits and the string fields get plain text,
        // so each field holds a plausible entry when Enter arrives.
        TypeInto(edit, id == kDeviceVid || id == kDevicePid || id == kFilePid ? "0C31" : "Unit");
        RealKey(WXK_RETURN);
        SettleInput();
        EXPECT_FALSE(dialog_->Model().RequestInFlight()) << "Enter started a request";
    }
    // The condition is never true, so this runs the event loop for the whole 200 ms and gives a
    // late request time to show itself before the journal is checked.
    PumpUntil([] { return false; }, std::chrono::milliseconds(200));
    EXPECT_TRUE(ChangingCalls().empty()) << "Enter in a field reached the controller";

    // Unit after unit with the keyboard: Download, and Enter again once it is back on Download.
    RunToEnd(kDownload);
    EXPECT_EQ(LastBox().text, L"Download Flash Code Succeed.");
    ASSERT_TRUE(PumpUntil([&] { return wxWindow::FindFocus() == Control(kDownload); }))
        << "the keyboard went back to the button that started the download";
    // Both downloads end with the same text, so the text alone can't prove a second one ran. The
    // count taken before Enter makes the wait below ask for a box that is new.
    const size_t boxes = boxes_.size();
    RealKey(WXK_RETURN);
    ASSERT_TRUE(PumpUntil(
        [&] { return ResultBoxShownSince(boxes) && !dialog_->Model().RequestInFlight(); }));
    EXPECT_EQ(LastBox().text, L"Download Flash Code Succeed.");
    CloseAndWait();
}

TEST_F(OperatorSafetyFixture, AfterADownloadTheOldImageIsNeitherShownNorWritten) {
    Open();
    RunToEnd(kRead);
    // Confirms that the serial number was on show before the download; without this the NULL
    // expected below could pass on a window that never displayed anything.
    ASSERT_EQ(Text(kDeviceSerial), L"VR2024000001");
    const std::wstring file = DownloadFile("new.bin", 0x0D00);
    ChooseDownloadFile(file);
    RunToEnd(kDownload);
    EXPECT_EQ(LastBox().text, L"Download Flash Code Succeed.");
    // A download changes the flash behind the image that was read, so the device fields go back to
    // NULL until the next Read.
    for (int id : {kDeviceSerial, kDeviceVid, kDevicePid}) {
        EXPECT_EQ(Text(id), L"NULL") << id;
    }
    EXPECT_FALSE(Control(kUpdate)->IsEnabled()) << "nothing the controller holds to write back";
    // Looks into the simulated flash itself, which proves that the file arrived even though the
    // window no longer shows a PID.
    EXPECT_EQ(g_pDevTypeInfo->GetPid(sim_->Memory(0, "flash")), 0x0D00);

    // A Read shows the new content again, and Update may write it.
    RunToEnd(kRead);
    EXPECT_EQ(Text(kDevicePid), L"0D00");
    EXPECT_TRUE(Control(kUpdate)->IsEnabled());
    CloseAndWait();
}

TEST_F(OperatorSafetyFixture, RefusedFileDisarmsDownloadAndSaysWhy) {
    Open();
    RunToEnd(kRead);
    // A good file is armed first, so that the refusal has something to disarm. Starting with the
    // bad file would pass even if an earlier file stayed armed.
    ChooseDownloadFile(DownloadFile("good.bin", 0x0D00));
    ASSERT_EQ(Text(kFilePid), L"0D00");
    ASSERT_TRUE(Control(kDownload)->IsEnabled());
    sim_->ClearJournal();
    // 4096 bytes of one repeated value hold no configuration record, which is the reason the box
    // must give.
    ChooseDownloadFile(programFolder_.Write("noise.bin", std::string(4096, '\x11')).wstring());
    EXPECT_EQ(LastBox().text,
              L"Load Flash Data Fail!\n\nThe file holds no valid configuration record.");
    EXPECT_EQ(Text(kFilePid), L"NULL");
    EXPECT_FALSE(Control(kDownload)->IsEnabled()) << "the good file before it is not armed";
    // The bytes of the good file must be gone from the shared object too; a disabled button over a
    // kept image would leave it one click away from being written.
    EXPECT_TRUE(g_pDevTypeInfo->FileData.empty());
    EXPECT_TRUE(ChangingCalls().empty());
    CloseAndWait();
}

TEST_F(OperatorSafetyFixture, SlowIncompleteLibraryTakesNoEarlyClickAndEndsCleanly) {
    // The fixture starts without a library so that the slow, incomplete one can be copied in under
    // the expected file name. The copy has to be there before the window is created, since the
    // window starts the loading.
    StartFixture(kOneController, kTargetFlashUsb, /*withLibrary=*/false);
    std::filesystem::copy_file(std::filesystem::path(SLOW_PARTIAL_LIBRARY),
                               programFolder_.path() / SimFixture::LibraryFileName());
    // The window is built by hand so that the test gets control as soon as it is on the screen,
    // while loading still runs.
    dialog_ = new CTrelvikDlg(nullptr, kFlashUsb, g_pDevTypeInfo.get());
    dialogRef_ = dialog_;
    dialog_->ShowOperatorWindow();
    ASSERT_TRUE(PumpUntil([&] { return dialog_->IsShownOnScreen(); }));
    // The operator clicks Read at once, while the library is still loading.
    EXPECT_FALSE(Control(kRead)->IsEnabled()) << "nothing can be asked before the worker is ready";
    // The pointer really presses the disabled button; the count of boxes further down shows
    // whether that press was kept and run later.
    ASSERT_TRUE(RealClick(Control(kRead)));
    ASSERT_TRUE(PumpUntil([&] { return !boxes_.empty(); })) << "no fatal box";
    EXPECT_EQ(boxes_[0].text,
              L"Load KX Fun Fail!\n\n" + std::wstring(SimFixture::LibraryFileName().wstring()) +
                  L" in " + programFolder_.WideFolder() + L" lacks the entry point VSDmGetPID.");
    EXPECT_EQ(boxes_.size(), 1u) << "the early click ran nothing";
    EXPECT_EQ(dialog_->GetTitle(), L"KelvarFF 2.04 (Vostrel USB Card Reader)");
    // Escape closes the dead window.
    ASSERT_TRUE(RealClick(Control(kProgress)));
    RealKey(WXK_ESCAPE);
    ASSERT_TRUE(PumpUntil([&] { return dialog_->Ended(); })) << "Escape did not close it";
}

TEST_F(OperatorSafetyFixture, CancelIsAStopAndSaysWhatTheControllerMayHold) {
    Open(kSlowController);
    RunToEnd(kRead);
    // Edits the image directly, so it differs from what was just read when Update starts. The VID
    // field is checked again at the end, where it must show neither value.
    g_pDevTypeInfo->SetVid(g_pDevTypeInfo->ImageData, 0x1234);
    Click(kUpdate);
    // The Update button turns into the Cancel button while the operation runs, so the same control
    // id first starts the work and then stops it.
    ASSERT_TRUE(PumpUntil([&] { return Text(kUpdate) == L"Cancel"; }));
    // Waits for visible progress, so the stop arrives in the middle of the work and not before it
    // has begun.
    ASSERT_TRUE(
        PumpUntil([&] { return dynamic_cast<wxGauge*>(Control(kProgress))->GetValue() > 0; }));
    const size_t boxes = boxes_.size();
    Click(kUpdate);  // "Cancel"
    ASSERT_TRUE(PumpUntil(
        [&] { return ResultBoxShownSince(boxes) && !dialog_->Model().RequestInFlight(); }));
    EXPECT_EQ(LastBox().icon, BoxIcon::Warning);
    // The lines after this opening depend on how far the write got, so they are checked by the
    // phrases they must contain and not as a whole.
    EXPECT_TRUE(LastBox().text.starts_with(L"Update stopped by the operator.\n\n"))
        << wxString(LastBox().text);
    // The controller is read back: the box says what it holds and which backup brings back what
    // it held.
    EXPECT_NE(LastBox().text.find(L"The controller is "), std::wstring::npos);
    EXPECT_NE(LastBox().text.find(L"Restore the backup with Download: "), std::wstring::npos)
        << wxString(LastBox().text);
    EXPECT_EQ(Text(kDeviceVid), L"NULL") << "the image is not the controller's any more";
    EXPECT_FALSE(Control(kUpdate)->IsEnabled());
    CloseAndWait();
}

TEST_F(OperatorSafetyFixture, ClosingDuringAnUpdateWaitsAndLeavesNoBox) {
    Open(kSlowController);
    RunToEnd(kRead);
    Click(kUpdate);
    ASSERT_TRUE(PumpUntil([&] { return Text(kUpdate) == L"Cancel"; }));
    const size_t boxes = boxes_.size();
    // A close event that may be vetoed lets the window refuse for the moment. ProcessWindowEvent
    // runs the handler before it returns, so the checks right after it see the window's first
    // reaction while the worker is still busy.
    wxCloseEvent close(wxEVT_CLOSE_WINDOW, dialog_->GetId());
    close.SetEventObject(dialog_);
    close.SetCanVeto(true);
    dialog_->ProcessWindowEvent(close);  // the window manager's close box
    EXPECT_FALSE(dialog_->Ended()) << "never while the worker runs";
    EXPECT_TRUE(dialog_->IsShown());
    EXPECT_NE(dialog_->GetTitle().Find(L"stopping"), wxNOT_FOUND) << "it says it is stopping";
    // No second close is sent: the window has to remember the request and end by itself once the
    // worker has stopped.
    ASSERT_TRUE(PumpUntil([&] { return dialog_->Ended(); }));
    EXPECT_EQ(boxes_.size(), boxes) << "no box for a window that is going";
}

TEST_F(OperatorSafetyFixture, EraseAsksFirstAndNoKeepsTheController) {
    Open();
    RunToEnd(kRead);
    sim_->ClearJournal();
    // The answer is set before the click, because the question can come up and be answered while
    // the click is still being handled.
    questionAnswer_ = BoxAnswer::No;
    Click(kErase);
    SettleInput();
    ASSERT_FALSE(boxes_.empty());
    EXPECT_EQ(LastBox().buttons, BoxButtons::YesNo);
    EXPECT_TRUE(LastBox().text.starts_with(L"Erase the FLASH of the controller?"));
    PumpUntil([] { return false; }, std::chrono::milliseconds(200));
    // The whole journal must be empty, which is stricter than ChangingCalls(): after "No" not even
    // a reading call may have been made.
    EXPECT_TRUE(sim_->Journal().empty()) << "\"No\" leaves the controller untouched";
    EXPECT_EQ(Text(kDeviceVid), L"F7E1");
    CloseAndWait();
}

// Read as the default, "Keep=0 ; all" would prune every backup but 100: whether the operator
// wanted that is not known, so no write starts, and the box names the key.
TEST_F(OperatorSafetyFixture, BackupSettingsThatAreNoNumbersLetNoWriteStart) {
    StartFixture(kOneController, kTargetFlashUsb);
    g_pIniFile = std::make_unique<CIniFile>((programFolder_.path() / "config.ini").wstring());
    ASSERT_TRUE(g_pIniFile->LoadFromText("[Trelvik Backup]\nKeep=0 ; all\n"));
    OpenWindow(kFlashUsb);
    RunToEnd(kRead);
    sim_->ClearJournal();
    questionAnswer_ = BoxAnswer::Yes;
    const size_t boxes = boxes_.size();
    Click(kErase);
    ASSERT_TRUE(PumpUntil([&] {
        return boxes_.size() > boxes && LastBox().buttons == BoxButtons::Ok &&
               !dialog_->Model().RequestInFlight();
    }));
    EXPECT_TRUE(LastBox().text.starts_with(L"Backup settings are invalid!\n\"Keep\""))
        << std::string(LastBox().text.begin(), LastBox().text.end());
    EXPECT_TRUE(ChangingCalls().empty()) << "the controller was not touched";
    EXPECT_TRUE(Control(kRead)->IsEnabled()) << "the window takes the next request";
    EXPECT_EQ(Text(kDeviceVid), L"F7E1") << "the image read is still shown";
    CloseAndWait();
}

TEST_F(OperatorSafetyFixture, ImageNotReadIsLabelledAndItsUpdateAsksFirst) {
    Open();
    RunToEnd(kRead);
    const std::vector<uint8_t> flash = sim_->Memory(0, "flash");
    const std::wstring file =
        programFolder_.Write("image.bin", std::string(flash.begin(), flash.end())).wstring();
    CloseAndWait();
    DestroyWindow();
    // A new window, never read: the image comes from a file through "Load ...".
    g_pDevTypeInfo = MakeDevTypeInfo(kTargetFlashUsb);
    // Clears the boxes of the first window, so that the later check for a question can't be met by
    // an old one.
    boxes_.clear();
    OpenWindow(kFlashUsb);
    // With no image at all the group carries no mark; the label has to appear with the loaded file
    // and vanish after a Read.
    EXPECT_EQ(Control(kDeviceGroup)->GetLabel().Find(L"not read"), wxNOT_FOUND);
    Click(kDetail);
    ASSERT_TRUE(PumpUntil([&] { return dialog_->DetailDialog()->IsShownOnScreen(); }));
    chosenFile_ = file;
    ClickControl(dialog_->DetailDialog()->FindWindow(kLoadImage));
    ASSERT_TRUE(PumpUntil([&] { return Text(kDeviceVid) == L"F7E1"; }));
    const wxString group = Control(kDeviceGroup)->GetLabel();
    EXPECT_NE(group.Find(L"loaded from a file, not read"), wxNOT_FOUND) << group;
    // The same button that opened the detail dialog hides it again.
    Click(kDetail);
    ASSERT_TRUE(PumpUntil([&] { return !dialog_->DetailDialog()->IsShown(); }));

    sim_->ClearJournal();
    questionAnswer_ = BoxAnswer::No;
    Click(kUpdate);
    SettleInput();
    ASSERT_FALSE(boxes_.empty());
    EXPECT_EQ(LastBox().buttons, BoxButtons::YesNo);
    EXPECT_TRUE(LastBox().text.starts_with(L"The controller has not been read in this window."));
    PumpUntil([] { return false; }, std::chrono::milliseconds(200));
    EXPECT_TRUE(sim_->Journal().empty()) << "\"No\" writes nothing";

    RunToEnd(kRead);
    EXPECT_EQ(Control(kDeviceGroup)->GetLabel().Find(L"not read"), wxNOT_FOUND)
        << "read now: the group shows the controller's image";
    CloseAndWait();
}

// Update is disabled after it failed: the keyboard must not be left on an invisible stop where
// the next Enter presses the default button, Download, and writes the armed file unasked.
TEST_F(OperatorSafetyFixture, AfterAFailedUpdateEnterWritesNothingAndTabNeverStopsUnseen) {
    Open("controller usb-stor\nfault VSWriteFlash2 address=0x8000\n");
    RunToEnd(kRead);
    ChooseDownloadFile(DownloadFile("armed.bin", 0x0D00));
    ASSERT_TRUE(Control(kDownload)->IsEnabled()) << "a file is armed";
    TypeInto(Edit(kDeviceProduct), "Half Written");
    // The boxes on the display, closed with Enter: where the keyboard goes then is the
    // toolkit's doing, as in the operator's hands.
    RealQuestions realBoxes(boxes_, BoxAnswer::No);
    realBoxes.ShowResultBoxes(true);
    RunToEnd(kUpdate);
    ASSERT_TRUE(LastBox().text.starts_with(L"Update Flash Data Fail!"));
    ASSERT_FALSE(Control(kUpdate)->IsEnabled()) << "the failed image is not offered again";
    auto seen = [](wxWindow* focus) {
        return focus != nullptr && focus->IsShownOnScreen() && focus->GetSize().GetWidth() > 0 &&
               focus->GetSize().GetHeight() > 0;
    };
    EXPECT_EQ(wxWindow::FindFocus(), Control(kRead)) << "the keyboard is on Read";

    sim_->ClearJournal();
    const size_t boxes = boxes_.size();
    for (int press = 0; press < 2; ++press) {
        RealKey(WXK_RETURN);
        SettleInput();
        ASSERT_TRUE(PumpUntil([&] { return !dialog_->Model().RequestInFlight(); }));
    }
    EXPECT_TRUE(ChangingCalls().empty()) << "Enter, Enter wrote to the controller";
    for (size_t i = boxes; i < boxes_.size(); ++i) {
        EXPECT_EQ(boxes_[i].text.find(L"Download"), std::wstring::npos)
            << std::string(boxes_[i].text.begin(), boxes_[i].text.end());
    }
    for (int press = 0; press < 25; ++press) {
        RealKey(WXK_TAB);
        SettleInput();
        EXPECT_TRUE(seen(wxWindow::FindFocus())) << "Tab stopped on a control nobody sees";
    }
    CloseAndWait();
}

// A PID typed half-way would be written as 0012 and called a success.
TEST_F(OperatorSafetyFixture, AHalfTypedPidIsNotWrittenAndKeepsTheKeyboard) {
    Open();
    RunToEnd(kRead);
    sim_->ClearJournal();
    TypeInto(Edit(kDevicePid), "12");
    Click(kUpdate);
    ASSERT_TRUE(PumpUntil([&] { return !boxes_.empty() && LastBox().buttons == BoxButtons::Ok; }));
    EXPECT_TRUE(LastBox().text.starts_with(
        L"The PID field of the device holds \"12\", not four hexadecimal digits."))
        << std::string(LastBox().text.begin(), LastBox().text.end());
    SettleInput();
    EXPECT_TRUE(ChangingCalls().empty()) << "the controller was written";
    EXPECT_EQ(wxWindow::FindFocus(), Edit(kDevicePid)) << "the field to mend has the keyboard";
    TypeInto(Edit(kDevicePid), "0C32");
    RunToEnd(kUpdate);
    EXPECT_EQ(g_pDevTypeInfo->GetPid(sim_->Memory(0, "flash")), 0x0C32);
    CloseAndWait();
}

// Two failed writes: the second backup is the wreck the first left. The list opens on the last
// backup that holds a valid record, so Enter alone restores the controller.
TEST_F(OperatorSafetyFixture, AfterTwoFailedWritesEnterInTheRestoreListBringsTheFlashBack) {
    Open("controller usb-stor\nfault VSWriteFlash2 address=0x2000\n");
    RunToEnd(kRead);
    const std::vector<uint8_t> before = sim_->Memory(0, "flash");
    ChooseDownloadFile(DownloadFile("other.bin", 0x0D00));
    TypeInto(Edit(kDeviceProduct), "Half Written");
    RunToEnd(kUpdate);
    RunToEnd(kDownload);
    EXPECT_NE(LastBox().text.find(L"holds no valid record: do not restore it."), std::wstring::npos)
        << wxString(LastBox().text);

    const std::vector<uint8_t> wreck = sim_->Memory(0, "flash");
    sim_->SwapControllers(kOneController);
    sim_->SetMemory(0, "flash", wreck);
    const std::optional<ListChoiceRequest> offered = RestoreThroughTheMenu([](wxListView* list) {
        list->SetFocus();
        RealKey(WXK_RETURN);
    });
    ASSERT_TRUE(offered.has_value());
    ASSERT_EQ(offered->rows.size(), 2u);
    EXPECT_EQ(offered->rows[0][1], L"- (no valid record)");
    ASSERT_TRUE(Control(kDownload)->IsEnabled());
    RunToEnd(kDownload);
    EXPECT_EQ(LastBox().text, L"Download Flash Code Succeed.");
    EXPECT_EQ(sim_->Memory(0, "flash"), before);
    CloseAndWait();
}

// A backup's name carries the controller's serial and can be long: the list shows every column
// whole, and below it the full path of the row the keyboard chose; the row under the pointer
// names its path in a tooltip.
TEST_F(OperatorSafetyFixture, RestoreListShowsLongNamesWholeAndTheFullPathOfTheChosenRow) {
    Open();
    RunToEnd(kRead);
    const std::vector<uint8_t> flash = sim_->Memory(0, "flash");
    const std::string content(flash.begin(), flash.end());
    const std::string longName = "FLASH-USB-20240102-101500-000-VR2024000001-LINE07-REWORK.bin";
    // In the host's own form, as the list names them.
    const std::wstring newer =
        programFolder_.Write("backups/" + longName, content).make_preferred().wstring();
    const std::wstring older =
        programFolder_.Write("backups/FLASH-USB-20240101-090000-000-VR1.bin", content)
            .make_preferred()
            .wstring();

    struct Seen {
        int fileColumn = 0;
        int fileName = 0;
        int columns = 0;
        int listWidth = 0;
        int screen = 0;
        int pathWidth = 0;  // of the first row's path, written out
        int lineWidth = 0;
        std::vector<std::wstring> pathLines;  // what the line below the list said, row by row
        std::wstring tip;
    } seen;
    // The text below the list; the prompt is above it.
    auto pathLine = [](wxWindow* dialog) -> wxStaticText* {
        for (wxWindow* child : dialog->GetChildren()) {
            if (auto* text = dynamic_cast<wxStaticText*>(child);
                text != nullptr && !text->GetLabel().StartsWith(L"Choose a backup.")) {
                return text;
            }
        }
        return nullptr;
    };
    const std::optional<ListChoiceRequest> offered = RestoreThroughTheMenu([&](wxListView* list) {
        seen.fileColumn = list->GetColumnWidth(3);
        seen.fileName = list->GetTextExtent(wxString::FromUTF8(longName)).GetWidth();
        for (int column = 0; column < list->GetColumnCount(); ++column) {
            seen.columns += list->GetColumnWidth(column);
        }
        seen.listWidth = list->GetClientSize().GetWidth();
        seen.screen = WorkAreaOf(list).GetWidth();
        wxWindow* dialog = list->GetParent();
        for (int row = 0; row < 2; ++row) {
            wxStaticText* line = pathLine(dialog);
            seen.pathLines.push_back(line != nullptr ? line->GetLabel().ToStdWstring()
                                                     : L"<no path line>");
            if (row == 0 && line != nullptr) {
                seen.pathWidth = line->GetTextExtent(line->GetLabel()).GetWidth();
                seen.lineWidth = line->GetClientSize().GetWidth();
            }
            if (row == 0) {
                RealKey(WXK_DOWN);
                PumpUntil([&] { return list->GetFirstSelected() == 1; }, std::chrono::seconds(2));
            }
        }
        wxRect first;
        list->GetItemRect(0, first);
        RealMouseMove(list->ClientToScreen(first.GetPosition() + wxPoint(20, first.height / 2)));
        PumpUntil([&] { return !list->GetToolTipText().empty(); }, std::chrono::seconds(2));
        seen.tip = list->GetToolTipText().ToStdWstring();
        RealKey(WXK_RETURN);
    });
    ASSERT_TRUE(offered.has_value());
    ASSERT_EQ(offered->rows.size(), 2u);
    EXPECT_GE(seen.fileColumn, seen.fileName) << "the File column cuts the long name";
    // Only a display narrower than the columns leaves the path line alone to show the name.
    if (seen.columns < seen.screen * 3 / 4) {
        EXPECT_LE(seen.columns, seen.listWidth) << "the columns run past the list's edge";
    }
    if (seen.pathWidth < seen.screen * 3 / 4) {
        EXPECT_LE(seen.pathWidth, seen.lineWidth) << "the path line is cut";
    }
    ASSERT_EQ(seen.pathLines.size(), 2u);
    EXPECT_EQ(seen.pathLines[0], newer) << "the full path of the row chosen when the list opened";
    EXPECT_EQ(seen.pathLines[1], older) << "the full path of the row the Down key chose";
    EXPECT_EQ(seen.tip, newer) << "the row under the pointer names its path";
    EXPECT_EQ(Text(kDownloadPath), older) << "Enter loaded the row the keyboard chose";
    CloseAndWait();
}

// Load ... replaces the device image: with edits never written, it asks first, as closing does;
// a file without a record leaves nothing of the image before on the pages.
TEST_F(OperatorSafetyFixture, LoadInTheDetailDialogAsksBeforeItDropsEditsAndEmptiesThePages) {
    Open();
    RunToEnd(kRead);
    TypeInto(Edit(kDeviceProduct), "Edited Not Written");
    Click(kDetail);
    ASSERT_TRUE(PumpUntil([&] { return dialog_->DetailDialog()->IsShown(); }));
    CDetailDlg* detail = dialog_->DetailDialog();
    auto* vendor = dynamic_cast<wxTextCtrl*>(detail->FindWindow(kInquiryVendor));
    ASSERT_NE(vendor, nullptr);
    ASSERT_NE(vendor->GetValue(), L"NULL") << "the LUN page shows the image read";
    chosenFile_ = programFolder_.Write("erased.bin", std::string(0x10000, '\xFF')).wstring();

    const size_t boxes = boxes_.size();
    questionAnswer_ = BoxAnswer::No;
    ClickControl(detail->FindWindow(kLoadImage));
    ASSERT_TRUE(PumpUntil([&] { return boxes_.size() > boxes; }));
    EXPECT_EQ(LastBox().buttons, BoxButtons::YesNo);
    EXPECT_TRUE(LastBox().text.starts_with(L"The device image holds edits that were never written"))
        << wxString(LastBox().text);
    SettleInput();
    EXPECT_EQ(Text(kDeviceProduct), L"Edited Not Written") << "No keeps the edits";

    questionAnswer_ = BoxAnswer::Yes;
    ClickControl(detail->FindWindow(kLoadImage));
    ASSERT_TRUE(PumpUntil([&] { return Text(kDeviceProduct) == L"NULL"; }));
    ASSERT_TRUE(PumpUntil([&] { return vendor->GetValue() == L"NULL"; }))
        << "the LUN page still shows " << vendor->GetValue();
    CloseAndWait();
}

// The whole way of a bench engineer whose Update is cut off half-way: the box says what the flash
// now holds and names the backup, and the context menu's Restore Backup... with a Download brings
// the flash back as it was.
TEST_F(OperatorSafetyFixture, AnUpdateCutOffHalfWayIsNamedAndItsBackupRestoresTheFlash) {
    Open("controller usb-stor\nfault VSWriteFlash2 address=0x8000\n");
    RunToEnd(kRead);
    const std::vector<uint8_t> before = sim_->Memory(0, "flash");
    TypeInto(Edit(kDeviceProduct), "Half Written");
    RunToEnd(kUpdate);
    const std::wstring text = LastBox().text;
    EXPECT_TRUE(
        text.starts_with(L"Update Flash Data Fail!\n\nThe controller is partly written, "
                         L"0x8000 to 0xFFFF differ from the image.\n"))
        << wxString(text);
    const std::filesystem::path backups = programFolder_.path() / "backups";
    ASSERT_TRUE(std::filesystem::is_directory(backups));
    std::vector<std::filesystem::path> saved;
    for (const auto& entry : std::filesystem::directory_iterator(backups)) {
        saved.push_back(entry.path());
    }
    ASSERT_EQ(saved.size(), 1u);
    const std::optional<std::string> backup = platform::ReadWholeFile(saved[0].wstring());
    ASSERT_TRUE(backup);
    EXPECT_EQ(std::vector<uint8_t>(backup->begin(), backup->end()), before);
    EXPECT_NE(text.find(L"Restore the backup with Download: " + saved[0].wstring()),
              std::wstring::npos)
        << wxString(text);

    // The controller works again; the operator restores with the mouse and the keyboard.
    sim_->WriteScenario(kOneController);
    const std::optional<ListChoiceRequest> offered =
        RestoreThroughTheMenu([this](wxListView* list) {
            wxRect row;
            list->GetItemRect(0, row);
            RealClick(list, row.GetPosition() + wxPoint(20, row.GetHeight() / 2));
            RealKey(WXK_RETURN);
        });
    ASSERT_TRUE(offered.has_value());
    EXPECT_EQ(Text(kDownloadPath), saved[0].wstring()) << "the backup became the download file";
    ASSERT_EQ(offered->rows.size(), 1u);
    EXPECT_EQ(offered->rows[0][1], L"VR2024000001");
    ASSERT_TRUE(Control(kDownload)->IsEnabled());
    RunToEnd(kDownload);
    EXPECT_EQ(LastBox().text, L"Download Flash Code Succeed.");
    EXPECT_EQ(sim_->Memory(0, "flash"), before);
    CloseAndWait();
}

}  // namespace
}  // namespace trelvik::testing
