// The production station window against the simulated card reader, driven with real input:
// units attached and removed one after another get consecutive serials in their flash, a unit
// that fails shows FAIL and the log says why, two attached ask for one to be removed, and
// Escape stops the loop and gives the main window back.
#include <wx/button.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/timer.h>
#include <wx/uiaction.h>

#include <algorithm>

#include "core/BuildTarget.h"
#include "core/Configuration.h"
#include "core/Crc32.h"
#include "core/StringTable.h"
#include "platform/Files.h"
#include "platform/Text.h"
#include "production/ProductionLog.h"
#include "tests/wx/MenuKeys.h"
#include "tests/wx/WindowDriving.h"
#include "tests/wx/WindowFixture.h"
#include "ui/ControlIds.h"
#include "wx/StationDlg.h"

namespace trelvik::testing {
namespace {

constexpr std::string_view kNoController = "# every unit removed\n";
constexpr std::string_view kOneUnit = "controller usb-stor\n";
constexpr std::string_view kTwoUnits = "controller usb-stor\ncontroller usb-stor\n";
// Every write of the code is refused, by whichever entry the flow writes with.
constexpr std::string_view kUnitThatFailsToWrite =
    "controller usb-stor\n"
    "fault VSWriteFlash2 always\n"
    "fault VSWriteFlash always\n"
    "fault VSDmWriteFlashWithRetry always\n";

// Slow enough that Stop comes while the unit is written.
constexpr std::string_view kSlowWrites =
    "latency VSWriteFlash2 ms=100\n"
    "latency VSDmWriteFlashWithRetry ms=100\n";

class StationWindowFixture : public WindowFixture {
  protected:
    // A simulator with no controller, a flash image with a record, the production settings, and
    // the main window; PrepareStation opens the station window from it too.
    void PrepareFixture() {
        StartFixture(kOneUnit, kTargetFlashUsb);
        CDevTypeInfo& target = *g_pDevTypeInfo;
        ASSERT_TRUE(target.LoadKxLib() && target.LoadKxFun());
        ASSERT_EQ(target.Read(), 1u);
        target.FreeKxLib();
        image_ = programFolder_.Write(
            "unit.bin", std::string(target.ImageData.begin(), target.ImageData.end()));
        target.ReplaceImage({});
        sim_->SwapControllers(kNoController);
        logPath_ = programFolder_.WidePath("line-7.csv");
        g_pIniFile = std::make_unique<CIniFile>(programFolder_.WidePath("config.ini"));
        for (const auto& [key, value] : {std::pair<std::string, std::string>{"Serial Prefix", "VT"},
                                         {"Serial Digits", "6"},
                                         {"Next Serial", "100"},
                                         {"Image File", image_.string()},
                                         {"Log File", platform::WideToAnsi(logPath_)}}) {
            g_pIniFile->SetEntry("Trelvik Production", key, value, true);
        }
        OpenWindow(kFlashUsb);
    }
    void PrepareStation() {
        ASSERT_NO_FATAL_FAILURE(PrepareFixture());
        dialog_->ShowStation();
        ASSERT_NO_FATAL_FAILURE(WaitForStation());
    }
    void WaitForStation() {
        ASSERT_TRUE(PumpUntil([&] { return dialog_->StationDialog() != nullptr; }));
        station_ = dialog_->StationDialog();
        ASSERT_TRUE(PumpUntil([&] { return Button(control::kStationStart)->IsEnabled(); }));
    }

    wxButton* Button(int id) const { return dynamic_cast<wxButton*>(station_->FindWindow(id)); }
    // Empty once the station window is gone, so that a wait for a text fails instead of
    // reaching into a destroyed window.
    std::wstring Label(int id) const {
        return station_ ? station_->FindWindow(id)->GetLabel().ToStdWstring() : L"";
    }
    bool PanelShows(const std::wstring& headline, const std::wstring& detailPart = L"") const {
        return Label(control::kStationHeadline) == headline &&
               Label(control::kStationDetail).find(detailPart) != std::wstring::npos;
    }
    void WaitForPanel(const std::wstring& headline, const std::wstring& detailPart = L"") {
        ASSERT_TRUE(station_) << "the station window is gone";
        ASSERT_TRUE(
            PumpUntil([&] { return PanelShows(headline, detailPart); }, std::chrono::seconds(30)))
            << "the panel shows " << wxString(Label(control::kStationHeadline)) << ": "
            << wxString(Label(control::kStationDetail));
    }
    // Whether the simulated controller's flash holds the serial, as an ASCII or as a USB
    // (UTF-16LE) string.
    bool FlashHolds(size_t controller, const std::wstring& serial) const {
        const std::vector<uint8_t> flash = sim_->Memory(controller, "flash");
        std::string ascii;
        std::string wide;
        for (wchar_t c : serial) {
            ascii += static_cast<char>(c);
            wide += static_cast<char>(c);
            wide += '\0';
        }
        const std::string bytes(flash.begin(), flash.end());
        return bytes.find(ascii) != std::string::npos || bytes.find(wide) != std::string::npos;
    }

    // The close box, as the window manager asks a window to close: a request it may refuse.
    void CloseFromTheWindowManager() {
        ASSERT_TRUE(station_);
        wxCloseEvent close(wxEVT_CLOSE_WINDOW, station_->GetId());
        close.SetEventObject(station_);
        close.SetCanVeto(true);
        station_->ProcessWindowEvent(close);
    }

    std::filesystem::path image_;
    std::wstring logPath_;
    // Gone when the station window closes with the main window.
    wxWeakRef<StationDlg> station_;
};

TEST_F(StationWindowFixture, UnitsOneAfterAnotherGetConsecutiveSerialsAndAFailureIsLogged) {
    PrepareStation();
    ClickControl(Button(control::kStationStart));
    ASSERT_NO_FATAL_FAILURE(WaitForPanel(L"WAITING", L"Attach one controller"));
    EXPECT_FALSE(dialog_->FindWindow(control::kRead)->IsEnabled())
        << "the main window's buttons wait while the station runs";

    for (const auto& [serial, next] :
         {std::pair<std::wstring, std::wstring>{L"VT000100", L"VT000101"},
          {L"VT000101", L"VT000102"}}) {
        SCOPED_TRACE(wxString(serial).ToStdString());
        sim_->SwapControllers(kOneUnit);
        ASSERT_NO_FATAL_FAILURE(WaitForPanel(L"PASS", serial));
        EXPECT_TRUE(FlashHolds(0, serial));
        EXPECT_EQ(Label(control::kStationNextSerial), next) << "as the unit's reservation found";
        // The result stays while the unit is attached.
        SettleInput();
        PumpUntil([] { return false; }, std::chrono::milliseconds(1200));
        EXPECT_TRUE(PanelShows(L"PASS", L"Remove the controller"));
        sim_->SwapControllers(kNoController);
        ASSERT_NO_FATAL_FAILURE(WaitForPanel(L"WAITING", L"next"));
    }
    EXPECT_EQ(g_pIniFile->GetEntry("Trelvik Production", "Next Serial", ""), "102");

    sim_->SwapControllers(kUnitThatFailsToWrite);
    ASSERT_NO_FATAL_FAILURE(WaitForPanel(L"FAIL", L"VT000102"));
    EXPECT_EQ(Label(control::kStationCounts).find(L"Passed: 2"), 0U)
        << wxString(Label(control::kStationCounts));
    EXPECT_NE(Label(control::kStationCounts).find(L"Failed: 1"), std::wstring::npos);
    const std::vector<ProductionRecord> records = ProductionLog(logPath_).NewestRecords(1);
    ASSERT_EQ(records.size(), 1U);
    EXPECT_EQ(records[0].serial, L"VT000102");
    EXPECT_EQ(records[0].outcome, L"failed");
    ASSERT_FALSE(records[0].resultId.empty());
    // The failure's text, then what the unit was read back to hold, in the log and on the panel.
    const std::wstring failure = LoadStringText(std::stoul(records[0].resultId));
    EXPECT_TRUE(records[0].result.starts_with(failure + L" (controller ")) << records[0].result;
    const std::wstring opening = failure + L" (controller ";
    const std::wstring holds =
        records[0].result.substr(opening.size(), records[0].result.size() - opening.size() - 1);
    EXPECT_NE(Label(control::kStationDetail).find(failure), std::wstring::npos)
        << "the panel says what the log says";
    // In short lines, none inside another: the serial, the failure, what the controller holds
    // and what to do with it.
    EXPECT_EQ(Label(control::kStationDetail),
              L"Serial VT000102\n" + failure + L"\nThe controller is " + holds +
                  L".\nRemove it; attached again, it gets a new serial.")
        << wxString(Label(control::kStationDetail));

    sim_->SwapControllers(kNoController);
    ASSERT_NO_FATAL_FAILURE(WaitForPanel(L"WAITING"));
    sim_->SwapControllers(kTwoUnits);
    ASSERT_NO_FATAL_FAILURE(WaitForPanel(L"WAITING", L"Remove all but one controller"));
    EXPECT_FALSE(FlashHolds(0, L"VT000103") || FlashHolds(1, L"VT000103"))
        << "neither of two attached units is programmed";

    // Escape stops; the pointer rests on the station window since the click on Start.
    RealKey(WXK_ESCAPE);
    ASSERT_NO_FATAL_FAILURE(WaitForPanel(L"STOPPED"));
    ASSERT_TRUE(PumpUntil([&] { return dialog_->FindWindow(control::kRead)->IsEnabled(); }))
        << "the main window has its buttons back";
    EXPECT_TRUE(Button(control::kStationStart)->IsEnabled());
    // Enter starts it again.
    RealKey(WXK_RETURN);
    ASSERT_NO_FATAL_FAILURE(WaitForPanel(L"WAITING", L"Remove all but one controller"));
    RealKey(WXK_ESCAPE);
    ASSERT_NO_FATAL_FAILURE(WaitForPanel(L"STOPPED"));
    // Once stopped, Escape closes the station window, as in any dialog; the main window stays.
    RealKey(WXK_ESCAPE);
    EXPECT_TRUE(PumpUntil([&] { return dialog_->StationDialog() == nullptr; }))
        << "the station window stays after Escape";
    ASSERT_TRUE(dialog_);
    EXPECT_TRUE(dialog_->IsShown());
}

TEST_F(StationWindowFixture, StopWhileAUnitIsProgrammedShowsTheStopAndWhatTheControllerHolds) {
    PrepareStation();
    sim_->SwapControllers(std::string(kOneUnit) + std::string(kSlowWrites));
    ClickControl(Button(control::kStationStart));
    // Stopped once the write has begun (its progress shows): on a loaded machine a Stop right
    // after the panel turns comes before the controller is even opened.
    ASSERT_NO_FATAL_FAILURE(WaitForPanel(L"PROGRAMMING", L" %"));
    ClickControl(Button(control::kStationStop));
    ASSERT_NO_FATAL_FAILURE(WaitForPanel(L"STOPPED", std::wstring(kUnitStoppedText)));
    const std::wstring detail = Label(control::kStationDetail);
    EXPECT_NE(detail.find(L"VT000100"), std::wstring::npos) << wxString(detail);
    EXPECT_NE(detail.find(L"The controller is "), std::wstring::npos) << wxString(detail);
    EXPECT_NE(station_->FindWindow(control::kStationPanel)->GetBackgroundColour(),
              wxColour(0xD0, 0x2B, 0x2B))
        << "a stop is not shown as a failure";
    EXPECT_NE(Label(control::kStationCounts).find(L"Failed: 0"), std::wstring::npos)
        << wxString(Label(control::kStationCounts));

    const std::vector<ProductionRecord> records = ProductionLog(logPath_).NewestRecords(1);
    ASSERT_EQ(records.size(), 1U);
    EXPECT_EQ(records[0].outcome, L"stopped");
    EXPECT_EQ(records[0].serial, L"VT000100");
    EXPECT_TRUE(records[0].result.starts_with(std::wstring(kUnitStoppedText) + L" (controller "))
        << wxString(records[0].result);
    EXPECT_EQ(records[0].resultId, L"");
    EXPECT_FALSE(records[0].durationMs.empty());
}

// A unit that passed keeps its serial and its label: Stop and Start wait for its removal, and a
// station opened afresh, which knows nothing of it, finds its serial in the log as passed and
// asks before it programs it again.
TEST_F(StationWindowFixture, AUnitThatPassedIsNotProgrammedAgainWithoutTheOperatorsWord) {
    PrepareStation();
    ClickControl(Button(control::kStationStart));
    sim_->SwapControllers(kOneUnit);
    ASSERT_NO_FATAL_FAILURE(WaitForPanel(L"PASS", L"VT000100"));
    ClickControl(Button(control::kStationStop));
    ASSERT_NO_FATAL_FAILURE(WaitForPanel(L"STOPPED"));
    ClickControl(Button(control::kStationStart));
    ASSERT_NO_FATAL_FAILURE(WaitForPanel(L"WAITING", L"Remove the controller VT000100"));
    PumpUntil([] { return false; }, std::chrono::milliseconds(1200));
    EXPECT_TRUE(PanelShows(L"WAITING", L"VT000100"));
    EXPECT_TRUE(FlashHolds(0, L"VT000100"));
    EXPECT_EQ(Label(control::kStationCounts).find(L"Passed: 1"), 0U)
        << wxString(Label(control::kStationCounts));
    const auto newest = [&] {
        const std::vector<ProductionRecord> records = ProductionLog(logPath_).NewestRecords(1);
        return records.empty() ? std::wstring() : records[0].serial + L" " + records[0].outcome;
    };
    EXPECT_EQ(newest(), L"VT000100 passed");

    const auto reopen = [&] {
        ClickControl(Button(control::kStationStop));
        ASSERT_NO_FATAL_FAILURE(WaitForPanel(L"STOPPED"));
        RealKey(WXK_ESCAPE);
        ASSERT_TRUE(PumpUntil([&] { return dialog_->StationDialog() == nullptr; }));
        dialog_->ShowStation();
        ASSERT_NO_FATAL_FAILURE(WaitForStation());
    };
    for (const BoxAnswer answer : {BoxAnswer::No, BoxAnswer::Yes}) {
        SCOPED_TRACE(answer == BoxAnswer::Yes ? "yes" : "no");
        ASSERT_NO_FATAL_FAILURE(reopen());
        questionAnswer_ = answer;
        const size_t boxesBefore = boxes_.size();
        ClickControl(Button(control::kStationStart));
        if (answer == BoxAnswer::No) {
            ASSERT_NO_FATAL_FAILURE(WaitForPanel(L"WAITING", L"holds VT000100"));
            EXPECT_TRUE(FlashHolds(0, L"VT000100"));
            EXPECT_EQ(newest(), L"VT000100 passed") << "no serial was reserved";
        } else {
            ASSERT_NO_FATAL_FAILURE(WaitForPanel(L"PASS", L"VT000101"));
            EXPECT_TRUE(FlashHolds(0, L"VT000101"));
        }
        ASSERT_EQ(boxes_.size(), boxesBefore + 1);
        EXPECT_EQ(boxes_.back().buttons, BoxButtons::YesNo);
        EXPECT_NE(boxes_.back().text.find(L"VT000100"), std::wstring::npos)
            << wxString(boxes_.back().text);
    }
}

// Before a unit the worker reads the controller, to see whether it holds a serial that passed. A
// Stop then comes before programming: no serial is reserved, the log gets no record, nothing is
// written, and the next Start programs the unit with the serial that was next.
TEST_F(StationWindowFixture, AStopWhileTheControllerIsLookedAtSpendsNoSerial) {
    ASSERT_NO_FATAL_FAILURE(PrepareStation());
    ClickControl(Button(control::kStationStart));
    ASSERT_NO_FATAL_FAILURE(WaitForPanel(L"WAITING", L"Attach one controller"));
    const auto writes = [&] {
        return sim_->Journal("VSWriteFlash2").size() + sim_->Journal("VSWriteFlash").size() +
               sim_->Journal("VSDmWriteFlashWithRetry").size();
    };
    const size_t writesBefore = writes();
    const size_t readsBefore = sim_->Journal("VSReadFlash2").size();
    // A read of the whole flash takes 16 blocks: well over a second.
    sim_->SwapControllers(std::string(kOneUnit) + "latency VSReadFlash2 ms=100\n");
    ASSERT_NO_FATAL_FAILURE(WaitForPanel(L"PROGRAMMING", L"VT000100"));
    ASSERT_TRUE(PumpUntil([&] { return sim_->Journal("VSReadFlash2").size() > readsBefore; }))
        << "the controller was never looked at";
    ASSERT_EQ(writes(), writesBefore);
    ClickControl(Button(control::kStationStop));
    ASSERT_NO_FATAL_FAILURE(WaitForPanel(L"STOPPED", std::wstring(kUnitStoppedText)));
    EXPECT_LT(sim_->Journal("VSReadFlash2").size(), readsBefore + 16) << "the look was not stopped";
    EXPECT_NE(Label(control::kStationDetail).find(L"Nothing was written and no serial was used."),
              std::wstring::npos)
        << wxString(Label(control::kStationDetail));
    EXPECT_EQ(Label(control::kStationDetail).find(L"VT000100"), std::wstring::npos)
        << "no serial was being programmed: " << wxString(Label(control::kStationDetail));
    EXPECT_EQ(writes(), writesBefore) << "the controller was written";
    EXPECT_TRUE(ProductionLog(logPath_).NewestRecords(1).empty()) << "the log has a record";
    EXPECT_EQ(Label(control::kStationNextSerial), L"VT000100");
    EXPECT_EQ(g_pIniFile->GetEntry("Trelvik Production", "Next Serial", ""), "100");
    EXPECT_NE(Label(control::kStationCounts).find(L"Failed: 0"), std::wstring::npos)
        << wxString(Label(control::kStationCounts));

    sim_->SwapControllers(kOneUnit);
    ClickControl(Button(control::kStationStart));
    ASSERT_NO_FATAL_FAILURE(WaitForPanel(L"PASS", L"VT000100"));
    EXPECT_TRUE(FlashHolds(0, L"VT000100"));
    const std::vector<ProductionRecord> records = ProductionLog(logPath_).NewestRecords(3);
    ASSERT_EQ(records.size(), 2U) << "more than the unit's own two records";
    EXPECT_EQ(records[0].serial + L" " + records[0].outcome, L"VT000100 started");
    EXPECT_EQ(records[1].serial + L" " + records[1].outcome, L"VT000100 passed");
}

// Closing the main window while a unit is programmed asks first; yes stops the unit, which the
// station shows until the worker is done, and the unit's end is in the log when both have gone.
TEST_F(StationWindowFixture, ClosingTheMainWindowWhileAUnitIsProgrammedAsksThenShowsTheStop) {
    PrepareStation();
    sim_->SwapControllers(std::string(kOneUnit) + std::string(kSlowWrites) +
                          "latency VSReadFlash2 ms=60\n");
    ClickControl(Button(control::kStationStart));
    ASSERT_NO_FATAL_FAILURE(WaitForPanel(L"PROGRAMMING"));
    // Past the look at the controller's serial: the unit is being written.
    ASSERT_TRUE(PumpUntil([&] {
        return !sim_->Journal("VSWriteFlash2").empty() ||
               !sim_->Journal("VSDmWriteFlashWithRetry").empty();
    }));
    station_->Move(dialog_->GetScreenRect().GetRight() + 20, 0);
    ASSERT_TRUE(RealClick(Control(control::kProgress)));
    for (const BoxAnswer answer : {BoxAnswer::No, BoxAnswer::Yes}) {
        questionAnswer_ = answer;
        const size_t boxesBefore = boxes_.size();
        RealKey(WXK_ESCAPE);
        ASSERT_TRUE(PumpUntil([&] { return boxes_.size() > boxesBefore; }))
            << "closing during a unit asks first";

        EXPECT_EQ(boxes_.back().buttons, BoxButtons::YesNo);
        EXPECT_NE(boxes_.back().text.find(L"programming a unit"), std::wstring::npos)
            << wxString(boxes_.back().text);
        if (answer == BoxAnswer::No) {
            SettleInput();
            EXPECT_TRUE(PanelShows(L"PROGRAMMING")) << "no closes nothing";
            EXPECT_FALSE(dialog_->Ended());
        }
    }
    // The read-back after the stop is slow, so that the window can be seen meanwhile.
    ASSERT_TRUE(station_) << "the station window went before the unit had stopped";
    EXPECT_TRUE(PanelShows(L"STOPPING"));
    EXPECT_TRUE(station_->IsShown());
    EXPECT_NE(station_->GetTitle().Find(L"stopping, then closing"), wxNOT_FOUND)
        << station_->GetTitle();
    ASSERT_TRUE(PumpUntil([&] { return dialog_->Ended(); }));
    EXPECT_TRUE(PumpUntil([&] { return !station_; }))
        << "the station window went with the main window";
    // The unit was stopped and recorded; its serial is never handed out again.
    const std::vector<ProductionRecord> records = ProductionLog(logPath_).NewestRecords(2);
    ASSERT_EQ(records.size(), 2U);
    EXPECT_EQ(records[0].outcome, L"started");
    EXPECT_EQ(records[1].outcome, L"stopped") << "the unit ended " << wxString(records[1].outcome)
                                              << " in " << wxString(records[1].durationMs) << " ms";
    EXPECT_EQ(records[1].serial, L"VT000100");
}

// The station window's own close box during a unit asks the main window's question: no keeps
// the unit going; yes stops it, shows the stop, and the window goes once the unit's record is in
// the log, leaving the main window open with its buttons back.
TEST_F(StationWindowFixture, TheStationsOwnCloseDuringAUnitAsksThenShowsTheStopAndItsRecord) {
    ASSERT_NO_FATAL_FAILURE(PrepareStation());
    sim_->SwapControllers(std::string(kOneUnit) + std::string(kSlowWrites) +
                          "latency VSReadFlash2 ms=60\n");
    ClickControl(Button(control::kStationStart));
    ASSERT_NO_FATAL_FAILURE(WaitForPanel(L"PROGRAMMING"));
    ASSERT_TRUE(PumpUntil([&] {
        return !sim_->Journal("VSWriteFlash2").empty() ||
               !sim_->Journal("VSDmWriteFlashWithRetry").empty();
    })) << "the unit is never written";
    for (const BoxAnswer answer : {BoxAnswer::No, BoxAnswer::Yes}) {
        questionAnswer_ = answer;
        const size_t boxesBefore = boxes_.size();
        CloseFromTheWindowManager();
        ASSERT_EQ(boxes_.size(), boxesBefore + 1) << "closed during a unit without a question";
        EXPECT_EQ(boxes_.back().buttons, BoxButtons::YesNo);
        EXPECT_NE(boxes_.back().text.find(L"programming a unit"), std::wstring::npos)
            << wxString(boxes_.back().text);
        if (answer == BoxAnswer::No) {
            SettleInput();
            ASSERT_TRUE(station_);
            EXPECT_TRUE(PanelShows(L"PROGRAMMING")) << "no stops nothing";
        }
    }
    ASSERT_TRUE(station_) << "the station window went before the unit had stopped";
    EXPECT_TRUE(station_->IsShown());
    EXPECT_TRUE(PanelShows(L"STOPPING", L"the window closes then"));
    EXPECT_NE(station_->GetTitle().Find(L"stopping, then closing"), wxNOT_FOUND)
        << station_->GetTitle();
    const std::vector<ProductionRecord> before = ProductionLog(logPath_).NewestRecords(1);
    ASSERT_EQ(before.size(), 1U);
    EXPECT_EQ(before[0].outcome, L"started") << "the unit had ended already";
    ASSERT_TRUE(PumpUntil([&] { return !station_; })) << "the station window never went";
    const std::vector<ProductionRecord> records = ProductionLog(logPath_).NewestRecords(2);
    ASSERT_EQ(records.size(), 2U);
    EXPECT_EQ(records[0].outcome, L"started");
    EXPECT_EQ(records[1].serial, L"VT000100");
    EXPECT_EQ(records[1].outcome, L"stopped");
    EXPECT_EQ(g_pIniFile->GetEntry("Trelvik Production", "Next Serial", ""), "101");
    EXPECT_FALSE(dialog_->Ended()) << "the main window stays";
    EXPECT_TRUE(PumpUntil([&] { return dialog_->FindWindow(control::kRead)->IsEnabled(); }))
        << "the main window has its buttons back";
}

// While the station waits for a unit its close box asks too: no keeps it waiting, yes closes it
// at once. Escape there is the loop's Stop, which needs no question, and only a stopped station
// closes on Escape.
TEST_F(StationWindowFixture, TheStationsOwnCloseWhileItWaitsAsksAndEscapeOnlyStopsIt) {
    ASSERT_NO_FATAL_FAILURE(PrepareStation());
    const auto startWaiting = [&] {
        ClickControl(Button(control::kStationStart));
        ASSERT_NO_FATAL_FAILURE(WaitForPanel(L"WAITING", L"Attach one controller"));
    };
    ASSERT_NO_FATAL_FAILURE(startWaiting());
    questionAnswer_ = BoxAnswer::No;
    size_t boxesBefore = boxes_.size();
    CloseFromTheWindowManager();
    ASSERT_EQ(boxes_.size(), boxesBefore + 1) << "closed while waiting without a question";
    EXPECT_NE(boxes_.back().text.find(L"waiting for a unit"), std::wstring::npos)
        << wxString(boxes_.back().text);
    SettleInput();
    ASSERT_TRUE(station_);
    EXPECT_TRUE(PanelShows(L"WAITING"));
    EXPECT_FALSE(dialog_->FindWindow(control::kRead)->IsEnabled()) << "the station still runs";

    // The pointer rests on the station since the click on Start: the keys go to it.
    boxesBefore = boxes_.size();
    RealKey(WXK_ESCAPE);
    ASSERT_NO_FATAL_FAILURE(WaitForPanel(L"STOPPED"));
    ASSERT_TRUE(station_) << "Escape closed a running station";
    RealKey(WXK_ESCAPE);
    ASSERT_TRUE(PumpUntil([&] { return !station_; })) << "a stopped station stays on Escape";
    EXPECT_EQ(boxes_.size(), boxesBefore) << "nothing to ask about a stopped station";

    dialog_->ShowStation();
    ASSERT_NO_FATAL_FAILURE(WaitForStation());
    ASSERT_NO_FATAL_FAILURE(startWaiting());
    questionAnswer_ = BoxAnswer::Yes;
    boxesBefore = boxes_.size();
    CloseFromTheWindowManager();
    ASSERT_EQ(boxes_.size(), boxesBefore + 1);
    EXPECT_TRUE(PumpUntil([&] { return !station_; })) << "yes left the station open";
    EXPECT_TRUE(PumpUntil([&] { return dialog_->FindWindow(control::kRead)->IsEnabled(); }))
        << "the main window has its buttons back";
    EXPECT_TRUE(ProductionLog(logPath_).NewestRecords(1).empty()) << "no unit was started";
}

TEST_F(StationWindowFixture, TheMainWindowsContextMenuOpensTheStationWithTheImageAndTheScheme) {
    ASSERT_NO_FATAL_FAILURE(PrepareFixture());
    // The popup menu runs a loop of its own and holds the keyboard: once it is open, the arrow
    // key and Enter choose its first entry.
    const MenuKeys choose(*dialog_, [] {
        wxUIActionSimulator input;
        input.Char(WXK_DOWN);
        input.Char(WXK_RETURN);
    });
    // A right click on the window's own margin, where no control has a menu of its own.
    ASSERT_TRUE(RealClick(dialog_, wxPoint(3, 3), wxMOUSE_BTN_RIGHT));
    ASSERT_NO_FATAL_FAILURE(WaitForStation());
    EXPECT_EQ(choose.MenusOpened(), 1);
    EXPECT_TRUE(station_->IsShown());
    EXPECT_EQ(station_->GetTitle(), L"Production Station");

    const std::optional<std::string> image = platform::ReadWholeFile(image_.wstring());
    ASSERT_TRUE(image);
    const std::wstring info = Label(control::kStationImageInfo);
    ASSERT_EQ(image->size(), 65536u);
    EXPECT_NE(info.find(L"65,536 bytes, CRC-32 " +
                        Crc32Text(Crc32(std::span(reinterpret_cast<const uint8_t*>(image->data()),
                                                  image->size())))),
              std::wstring::npos)
        << info;
    EXPECT_EQ(Label(control::kStationScheme), L"Counter VT{6 digits}, step 1");
    EXPECT_EQ(Label(control::kStationNextSerial), L"VT000100");
    EXPECT_TRUE(PanelShows(L"STOPPED"));
    // The keyboard is on Start: Enter starts the loop, it never presses "..." by surprise.
    RealKey(WXK_RETURN);
    ASSERT_NO_FATAL_FAILURE(WaitForPanel(L"WAITING", L"Attach one controller"));
}

// The next serial is read by the worker: until it answers, the window says that it reads the
// log and Start waits, while the rest of the window is there and answers; then Start has the
// keyboard. The test keeps the worker from answering by holding the log's lock, as another
// program that reserves does, from after the station asked until it has looked.
// Enter in the Next Serial field saves the number and starts nothing: the loop is the Start
// button's, and a number typed half-way must not begin programming.
TEST_F(StationWindowFixture, EnterInTheNextSerialFieldSavesItAndStartsNothing) {
    ASSERT_NO_FATAL_FAILURE(PrepareStation());
    auto* field = dynamic_cast<wxTextCtrl*>(station_->FindWindow(control::kStationCounterNext));
    ASSERT_NE(field, nullptr);
    TypeInto(field, "250");
    RealKey(WXK_RETURN);
    ASSERT_TRUE(PumpUntil([&] {
        return g_pIniFile->GetEntry("Trelvik Production", "Next Serial", "") == "250";
    })) << "Enter did not save the number";
    ASSERT_TRUE(PumpUntil([&] { return Label(control::kStationNextSerial) == L"VT000250"; }))
        << wxString(Label(control::kStationNextSerial));
    SettleInput();
    EXPECT_TRUE(PanelShows(L"STOPPED")) << "Enter started the loop";
    EXPECT_TRUE(Button(control::kStationStart)->IsEnabled());
}

// "Next Serial" saved below what the log has already reserved brings no serial back: the window
// says so, naming the log's highest serial, and the unit then takes the serial it announced;
// once the field and the next unit agree, the note is gone.
TEST_F(StationWindowFixture, ANumberBelowTheLogsHighestSerialIsExplainedBesideTheField) {
    ASSERT_NO_FATAL_FAILURE(PrepareFixture());
    g_pIniFile->SetEntry("Trelvik Production", "Next Serial", "10", true);
    // Units of another station sharing the log, the newest first reserved last.
    for (const wchar_t* serial : {L"VT000109", L"VT000042"}) {
        ProductionRecord started;
        started.operation = L"program";
        started.serial = serial;
        started.outcome = L"started";
        ASSERT_TRUE(ProductionLog(logPath_).Append(started));
    }
    dialog_->ShowStation();
    ASSERT_NO_FATAL_FAILURE(WaitForStation());
    const std::wstring why = L"VT000109 is already in the log, so the next unit takes VT000110.";
    auto* field = dynamic_cast<wxTextCtrl*>(station_->FindWindow(control::kStationCounterNext));
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(Label(control::kStationNextSerial), L"VT000110");
    EXPECT_EQ(Label(control::kStationNextSerialNote), why);
    EXPECT_TRUE(station_->FindWindow(control::kStationNextSerialNote)->IsShownOnScreen());

    TypeInto(field, "50");
    ClickControl(Button(control::kStationSaveNext));
    ASSERT_TRUE(PumpUntil([&] {
        return g_pIniFile->GetEntry("Trelvik Production", "Next Serial", "") == "50" &&
               Label(control::kStationNextSerial) != StationModel::kReadingTheLog;
    })) << wxString(Label(control::kStationNextSerial));
    EXPECT_EQ(field->GetValue(), L"50");
    EXPECT_EQ(Label(control::kStationNextSerial), L"VT000110");
    EXPECT_EQ(Label(control::kStationNextSerialNote), why);

    ClickControl(Button(control::kStationStart));
    ASSERT_NO_FATAL_FAILURE(WaitForPanel(L"WAITING", L"Attach one controller"));
    sim_->SwapControllers(kOneUnit);
    ASSERT_NO_FATAL_FAILURE(WaitForPanel(L"PASS", L"VT000110"));
    EXPECT_TRUE(FlashHolds(0, L"VT000110"));
    EXPECT_EQ(field->GetValue(), L"111");
    EXPECT_EQ(Label(control::kStationNextSerial), L"VT000111");
    EXPECT_EQ(Label(control::kStationNextSerialNote), L"") << "the field and the next unit agree";

    ClickControl(Button(control::kStationStop));
    ASSERT_NO_FATAL_FAILURE(WaitForPanel(L"STOPPED"));
    TypeInto(field, "200");
    RealKey(WXK_RETURN);
    ASSERT_TRUE(PumpUntil([&] { return Label(control::kStationNextSerial) == L"VT000200"; }))
        << wxString(Label(control::kStationNextSerial));
    EXPECT_EQ(Label(control::kStationNextSerialNote), L"");
}

// An image every Start would refuse never enables Start: the station says which check it fails,
// as the download file's box does, and a good file chosen with "..." enables it.
TEST_F(StationWindowFixture, AnImageWithoutARecordKeepsStartDisabledAndSaysWhy) {
    ASSERT_NO_FATAL_FAILURE(PrepareFixture());
    const std::optional<std::string> good = platform::ReadWholeFile(image_.wstring());
    ASSERT_TRUE(good);
    programFolder_.Write("unit.bin", std::string(good->size(), '\xFF'));
    dialog_->ShowStation();
    ASSERT_TRUE(PumpUntil([&] { return dialog_->StationDialog() != nullptr; }));
    station_ = dialog_->StationDialog();
    ASSERT_TRUE(PumpUntil([&] {
        return Label(control::kStationImageInfo).find(L"It cannot be programmed") !=
               std::wstring::npos;
    })) << wxString(Label(control::kStationImageInfo));
    EXPECT_NE(Label(control::kStationImageInfo).find(L"record"), std::wstring::npos)
        << wxString(Label(control::kStationImageInfo));
    SettleInput();
    EXPECT_FALSE(Button(control::kStationStart)->IsEnabled());

    chosenFile_ = programFolder_.Write("good.bin", *good).wstring();
    ClickControl(station_->FindWindow(control::kStationBrowse));
    ASSERT_TRUE(PumpUntil([&] { return Button(control::kStationStart)->IsEnabled(); }))
        << wxString(Label(control::kStationImageInfo));
}

// "Image File" written by hand with '/' (on Windows too): the unit is programmed from it.
TEST_F(StationWindowFixture, AnImageFileWrittenWithSlashesIsProgrammed) {
    ASSERT_NO_FATAL_FAILURE(PrepareFixture());
    g_pIniFile->SetEntry("Trelvik Production", "Image File", image_.generic_string(), true);
    dialog_->ShowStation();
    ASSERT_NO_FATAL_FAILURE(WaitForStation());
    ClickControl(Button(control::kStationStart));
    ASSERT_NO_FATAL_FAILURE(WaitForPanel(L"WAITING", L"Attach one controller"));
    sim_->SwapControllers(kOneUnit);
    ASSERT_NO_FATAL_FAILURE(WaitForPanel(L"PASS", L"VT000100"));
    EXPECT_TRUE(FlashHolds(0, L"VT000100"));
}

// Opened after a download file was armed in the main window, a station without an image of its
// own offers that file, and programs from it.
TEST_F(StationWindowFixture, WithoutAnImageOfItsOwnItOffersTheMainWindowsFile) {
    ASSERT_NO_FATAL_FAILURE(PrepareFixture());
    g_pIniFile->SetEntry("Trelvik Production", "Image File", "", true);
    chosenFile_ = image_.wstring();
    Click(control::kBrowse);
    ASSERT_TRUE(PumpUntil([&] { return Control(control::kDownload)->IsEnabled(); })) << "not armed";
    dialog_->ShowStation();
    ASSERT_NO_FATAL_FAILURE(WaitForStation());
    auto* path = dynamic_cast<wxTextCtrl*>(station_->FindWindow(control::kStationImagePath));
    ASSERT_NE(path, nullptr);
    EXPECT_EQ(path->GetValue(), image_.wstring());
    ClickControl(Button(control::kStationStart));
    ASSERT_NO_FATAL_FAILURE(WaitForPanel(L"WAITING", L"Attach one controller"));
    sim_->SwapControllers(kOneUnit);
    ASSERT_NO_FATAL_FAILURE(WaitForPanel(L"PASS", L"VT000100"));
}

// While PROGRAMMING the operator sees the unit go forward: its percent, as the main window's
// gauge gets it, and the seconds it has taken.
TEST_F(StationWindowFixture, WhileProgrammingThePanelShowsTheProgressAndTheTime) {
    ASSERT_NO_FATAL_FAILURE(PrepareStation());
    ClickControl(Button(control::kStationStart));
    ASSERT_NO_FATAL_FAILURE(WaitForPanel(L"WAITING", L"Attach one controller"));
    sim_->SwapControllers("controller usb-stor\nlatency VSWriteFlash2 ms=15\n");
    std::vector<std::wstring> details;
    ASSERT_TRUE(PumpUntil(
        [&] {
            if (PanelShows(L"PROGRAMMING") &&
                (details.empty() || details.back() != Label(control::kStationDetail))) {
                details.push_back(Label(control::kStationDetail));
            }
            return PanelShows(L"PASS");
        },
        std::chrono::seconds(60)));
    const bool progressShown = std::any_of(details.begin(), details.end(), [](const auto& text) {
        return text.starts_with(L"Serial VT000100: ") && text.find(L" %, ") != std::wstring::npos &&
               text.ends_with(L" s") && !text.starts_with(L"Serial VT000100: 0 %");
    });
    EXPECT_TRUE(progressShown) << "the panel showed " << details.size() << " texts, the last "
                               << (details.empty() ? wxString() : wxString(details.back()));
}

TEST_F(StationWindowFixture, TheNextSerialIsReadByTheWorkerAndStartWaitsForIt) {
    ASSERT_NO_FATAL_FAILURE(PrepareFixture());
    // The station's log is its own, so that the main window's record of its Read does not wait
    // for the lock the test holds.
    const std::wstring stationLog = programFolder_.WidePath("station.csv");
    g_pIniFile->SetEntry("Trelvik Production", "Log File", platform::WideToAnsi(stationLog), true);
    // A slow Read of the main window keeps the worker busy until the station has asked.
    sim_->SwapControllers(std::string(kOneUnit) + "latency VSReadFlash2 ms=200\n");
    const size_t before = sim_->Journal("VSReadFlash2").size();
    Click(control::kRead);
    ASSERT_TRUE(PumpUntil([&] { return sim_->Journal("VSReadFlash2").size() > before; }));
    dialog_->ShowStation();
    ASSERT_TRUE(dialog_->StationDialog() != nullptr);
    station_ = dialog_->StationDialog();
    std::unique_ptr<platform::LockedAppendFile> reserving =
        platform::OpenLockedAppendFile(stationLog);
    ASSERT_TRUE(reserving);
    // A Read takes 16 blocks; the worker takes the station's request after it.
    ASSERT_LT(sim_->Journal("VSReadFlash2").size(), before + 16)
        << "the Read ended before the lock was held: the worker may have answered already";

    ASSERT_TRUE(PumpUntil([&] { return Control(control::kRead)->IsEnabled(); }))
        << "the main window's Read never ended";
    sim_->SwapControllers(kNoController);
    // The window answers meanwhile: another image is chosen, and shown.
    const std::filesystem::path other =
        programFolder_.Write("unit-2.bin", platform::ReadWholeFile(image_.wstring()).value_or(""));
    chosenFile_ = other.wstring();
    ClickControl(Button(control::kStationBrowse));
    ASSERT_TRUE(PumpUntil([&] {
        return dynamic_cast<wxTextCtrl*>(station_->FindWindow(control::kStationImagePath))
                   ->GetValue() == other.wstring();
    }));
    EXPECT_EQ(Label(control::kStationNextSerial), StationModel::kReadingTheLog);
    EXPECT_FALSE(Button(control::kStationStart)->IsEnabled()) << "with the main window idle";
    EXPECT_FALSE(station_->FindWindow(control::kStationCounterNext)->IsEnabled());
    EXPECT_EQ(Label(control::kStationScheme), L"Counter VT{6 digits}, step 1");
    // Enter starts no loop whose next serial is unknown.
    ASSERT_TRUE(RealClick(station_->FindWindow(control::kStationLog)));
    RealKey(WXK_RETURN);
    SettleInput();
    EXPECT_TRUE(PanelShows(L"STOPPED"));
    EXPECT_TRUE(Control(control::kRead)->IsEnabled()) << "the main window was not taken";

    reserving.reset();
    ASSERT_TRUE(PumpUntil([&] { return Label(control::kStationNextSerial) == L"VT000100"; }))
        << wxString(Label(control::kStationNextSerial));
    EXPECT_TRUE(Button(control::kStationStart)->IsEnabled());
    // Space presses the button that has the keyboard: Start, once it was enabled.
    RealKey(WXK_SPACE);
    ASSERT_NO_FATAL_FAILURE(WaitForPanel(L"WAITING", L"Attach one controller"));
}

// Escape in the main window closes the program, also while the station waits for a unit, once
// the operator has said yes: the station window goes with it and nothing is programmed.
TEST_F(StationWindowFixture, EscapeInTheMainWindowWhileTheStationWaitsAsksThenEndsBoth) {
    ASSERT_NO_FATAL_FAILURE(PrepareStation());
    ClickControl(Button(control::kStationStart));
    ASSERT_NO_FATAL_FAILURE(WaitForPanel(L"WAITING", L"Attach one controller"));
    // Without a window manager both windows sit at the top left; the station steps aside so
    // that the pointer can reach the main window.
    station_->Move(dialog_->GetScreenRect().GetRight() + 20, 0);
    ASSERT_TRUE(RealClick(Control(control::kProgress)));
    ASSERT_TRUE(dialog_->IsActive());
    for (const BoxAnswer answer : {BoxAnswer::No, BoxAnswer::Yes}) {
        questionAnswer_ = answer;
        const size_t boxesBefore = boxes_.size();
        RealKey(WXK_ESCAPE);
        ASSERT_TRUE(PumpUntil([&] { return boxes_.size() > boxesBefore; }))
            << "closing while the station waits asks first";
        EXPECT_NE(boxes_.back().text.find(L"waiting for a unit"), std::wstring::npos)
            << wxString(boxes_.back().text);
        if (answer == BoxAnswer::No) {
            SettleInput();
            EXPECT_FALSE(dialog_->Ended());
            EXPECT_TRUE(PanelShows(L"WAITING"));
        }
    }
    ASSERT_TRUE(PumpUntil([&] { return dialog_->Ended(); }));
    EXPECT_FALSE(station_) << "the station window went with the main window";
    EXPECT_TRUE(ProductionLog(logPath_).NewestRecords(1).empty()) << "no unit was started";
}

}  // namespace
}  // namespace trelvik::testing
