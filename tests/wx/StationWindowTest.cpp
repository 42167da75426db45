// The production station window against the simulated card reader, driven with real input:
// units attached and removed one after another get consecutive serials in their flash, a unit
// that fails shows FAIL and the log says why, two attached ask for one to be removed, and
// Escape stops the loop and gives the main window back.
#include "tests/wx/StationWindowFixture.h"

namespace trelvik::testing {
namespace {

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
    auto writes = [&] {
        return sim_->Journal("VSWriteFlash2").size() + sim_->Journal("VSWriteFlash").size() +
               sim_->Journal("VSDmWriteFlashWithRetry").size();
    };
    const size_t writesBefore = writes();
    ClickControl(Button(control::kStationStart));
    // Stopped once the write has begun, as the simulator's journal shows: the panel's progress
    // also comes from the read that looks for a serial that passed, and a Stop then comes before
    // the unit's controller is even opened.
    ASSERT_NO_FATAL_FAILURE(WaitForPanel(L"PROGRAMMING"));
    ASSERT_TRUE(PumpUntil([&] { return writes() > writesBefore; }))
        << "the unit's write never began";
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

}  // namespace
}  // namespace trelvik::testing
