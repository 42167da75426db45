// The station's loop as a table of steps: what the worker reports (counts, unit results) and what
// the operator does (Start, Stop, the timer), against the state panel, the counts, the buttons,
// the requests the station makes and whether it holds the main window's buttons.
#include <gtest/gtest.h>

#include <memory>
#include <utility>

#include "tests/ui/StationFixture.h"

namespace trelvik::testing {
namespace {

// A station without an image of its own takes the main window's accepted download file; its
// own image comes first, and a file the main window does not hold is none.
TEST_F(StationModelFixture, WithoutAnImageOfItsOwnTheMainWindowsFileIsOffered) {
    const std::wstring mainFile = folder_.Write("main.bin", "abc").wstring();
    const struct {
        bool ownImage;
        std::wstring hostFile;
        std::wstring shown;
        bool startable;
    } cases[] = {
        {true, mainFile, image_.wstring(), true},
        {false, mainFile, mainFile, true},
        {false, L"", L"", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ownImage);
        g_pIniFile->SetEntry("Trelvik Production", "Image File", c.ownImage ? image_.string() : "",
                             true);
        FakeView view;
        FakeHost host;
        host.downloadFile = c.hostFile;
        StationModel model(view, host, {folder_.WideFolder(), folder_.WideFolder()});
        model.OnOpen();
        model.OnNextSerialPeeked(host.Peek());
        EXPECT_EQ(model.Screen().imagePath, c.shown);
        EXPECT_EQ(model.Screen().startEnabled, c.startable);
    }
}

TEST_F(StationModelFixture, UnitAfterUnitWaitsForExactlyOneAndForItsRemoval) {
    const std::wstring failure = LoadStringText(41704);
    Run({
        {Do::Start, 0, {}, L"WAITING", L"Attach one", 0, 0, false, true, "count ", true},
        {Do::Count, 0, {}, L"WAITING", L"Attach one", 0, 0, false, true, "", true},
        {Do::Timer, 0, {}, L"WAITING", L"Attach one", 0, 0, false, true, "count ", true},
        // A second timer tick while the count is queued asks for nothing more.
        {Do::Timer, 0, {}, L"WAITING", L"Attach one", 0, 0, false, true, "", true},
        {Do::Count,
         2,
         {},
         L"WAITING",
         L"Remove all but one controller",
         0,
         0,
         false,
         true,
         "",
         true},
        {Do::Timer, 0, {}, L"WAITING", L"Remove all but one", 0, 0, false, true, "count ", true},
        {Do::Count, 1, {}, L"PROGRAMMING", L"VR0007", 0, 0, false, true, "program ", true},
        {Do::Timer, 0, {}, L"PROGRAMMING", L"VR0007", 0, 0, false, true, "", true},
        {Do::Unit, 0, Passed(L"VR0007", 8, L"VR0008"), L"PASS", L"VR0007", 1, 0, false, true,
         "count ", true},
        // Still attached: the result stays until the unit is removed.
        {Do::Count, 1, {}, L"PASS", L"Remove the controller", 1, 0, false, true, "", true},
        {Do::Timer, 0, {}, L"PASS", L"VR0007", 1, 0, false, true, "count ", true},
        {Do::Count, 0, {}, L"WAITING", L"next", 1, 0, false, true, "", true},
        {Do::Timer, 0, {}, L"WAITING", L"next", 1, 0, false, true, "count ", true},
        {Do::Count, 1, {}, L"PROGRAMMING", L"VR0008", 1, 0, false, true, "program ", true},
        {Do::Unit, 0, Failed(41704, L"VR0008", L"verify"), L"FAIL", failure, 1, 1, false, true,
         "count ", true},
        {Do::Count, 0, {}, L"WAITING", L"next", 1, 1, false, true, "", true},
        {Do::Stop, 0, {}, L"STOPPED", L"", 1, 1, true, false, "", false},
        {Do::Timer, 0, {}, L"STOPPED", L"", 1, 1, true, false, "", false},
    });
    EXPECT_EQ(lastJob_.imagePath, image_.wstring());
    EXPECT_EQ(lastJob_.logPath, folder_.WidePath("production.csv"));
    // The window's thread saved the counter each unit left.
    EXPECT_EQ(g_pIniFile->GetEntry("Trelvik Production", "Next Serial", ""), "8");
    CIniFile written(folder_.WidePath("config.ini"));
    ASSERT_TRUE(written.Load());
    EXPECT_EQ(written.GetEntry("Trelvik Production", "Next Serial", ""), "8");
}

TEST_F(StationModelFixture, AfterAUnitItsOwnWalkOfTheLogTellsTheNextSerial) {
    Run({
        {Do::Start, 0, {}, L"WAITING", L"", 0, 0, false, true, "count ", true, L"VR0007"},
        {Do::Count, 1, {}, L"PROGRAMMING", L"VR0007", 0, 0, false, true, "program ", true},
        // What the worker found, whatever a walk here would say: nothing more is asked.
        {Do::Unit, 0, Passed(L"VR0007", 8, L"VR0050"), L"PASS", L"", 1, 0, false, true, "count ",
         true, L"VR0050"},
        {Do::Count, 0, {}, L"WAITING", L"next", 1, 0, false, true, "", true, L"VR0050"},
        {Do::Timer, 0, {}, L"WAITING", L"next", 1, 0, false, true, "count ", true},
        {Do::Count, 1, {}, L"PROGRAMMING", L"VR0050", 1, 0, false, true, "program ", true},
        // A unit refused before the log was read reserved nothing: the serial shown stands.
        {Do::Unit, 0, Failed(41704, L""), L"FAIL", L"", 1, 1, false, true, "count ", true,
         L"VR0050"},
        {Do::Count, 0, {}, L"WAITING", L"next", 1, 1, false, true, "", true, L"VR0050"},
        {Do::Timer, 0, {}, L"WAITING", L"next", 1, 1, false, true, "count ", true},
        {Do::Count, 1, {}, L"PROGRAMMING", L"VR0050", 1, 1, false, true, "program ", true},
        // None left after it.
        {Do::Unit, 0, Passed(L"VR0050", 51, std::nullopt), L"PASS", L"", 2, 1, false, true,
         "count ", true, L"none left"},
    });
}

TEST_F(StationModelFixture, ANextSerialThatAnotherProgramMovedOnIsReadAgainBeforeTheNextUnit) {
    // Another program saved a larger "Next Serial" while this one ran.
    folder_.Write("config.ini", "[Trelvik Production]\r\nNext Serial=500\r\n");
    const std::wstring reading(StationModel::kReadingTheLog);
    Run({
        {Do::Start, 0, {}, L"WAITING", L"", 0, 0, false, true, "count ", true},
        {Do::Count, 1, {}, L"PROGRAMMING", L"VR0007", 0, 0, false, true, "program ", true},
        {Do::Unit, 0, Passed(L"VR0007", 8, L"VR0008"), L"PASS", L"VR0007", 1, 0, false, true,
         "peek count ", true, reading},
        {Do::Count, 0, {}, L"WAITING", L"next", 1, 0, false, true, "", true, reading},
        {Do::Timer, 0, {}, L"WAITING", L"next", 1, 0, false, true, "count ", true},
        // Attached before the serial is known: it waits for it.
        {Do::Count, 1, {}, L"WAITING", L"being read", 1, 0, false, true, "", true, reading},
        {Do::Peek, 0, PeekAnswer(L"VR0500"), L"WAITING", L"being read", 1, 0, false, true, "", true,
         L"VR0500"},
        {Do::Timer, 0, {}, L"WAITING", L"", 1, 0, false, true, "count ", true},
        {Do::Count, 1, {}, L"PROGRAMMING", L"VR0500", 1, 0, false, true, "program ", true},
    });
    EXPECT_EQ(g_pIniFile->GetEntry("Trelvik Production", "Next Serial", ""), "500");
}

// A failure in short lines, none inside another: the serial, the failure's own text (its
// paragraphs as lines), what the controller holds or why nothing was written, and what the
// operator does with the unit.
TEST_F(StationModelFixture, FailureShowsTheSerialTheFailureWhatTheControllerHoldsAndWhatToDo) {
    const auto readBack = [](WriteOutcome outcome, std::wstring serial, uint32_t id) {
        const WriteOutcomeReport report{outcome, 0x0100, 0x01FF};
        UnitResult unit = Failed(id, std::move(serial), ControllerOutcome(report));
        unit.readBack = report;
        return unit;
    };
    const std::wstring again = L"Remove it; attached again, it gets a new serial.";
    const std::wstring putRight =
        L"Press Stop and put this right: every unit would fail the same way.";
    UnitResult unlogged = Failed(ids::kUpdateFlashDataFail, L"VR0007");
    unlogged.logWritten = false;
    const struct {
        const char* name;
        UnitResult unit;
        std::wstring shown;
    } cases[] = {
        {"partly written",
         readBack(WriteOutcome::PartlyWritten, L"VR0007", ids::kUpdateFlashDataFail),
         L"Serial VR0007\nUpdate Flash Data Fail!\nThe controller is partly written, 0x0100 to "
         L"0x01FF differ from the image.\n" +
             again},
        {"written, and the reset after it failed",
         readBack(WriteOutcome::Written, L"VR0007", ids::kResetDeviceFail),
         L"Serial VR0007\nReset Device Fail!\nPlease Insert one Card if auto-delink function is "
         L"enable.\nThe controller is written and verified.\n" +
             again},
        {"not read back", readBack(WriteOutcome::Unreadable, L"VR0007", ids::kUpdateFlashDataFail),
         L"Serial VR0007\nUpdate Flash Data Fail!\nThe controller cannot be read back.\nRemove it "
         L"and check its connection; attached again, it gets a new serial."},
        {"no result, nothing read back", Failed(0, L"VR0007"),
         L"Serial VR0007\nNo result.\n" + again},
        {"the image refused before a serial",
         Failed(ids::kLoadFlashDataFail, L"", L"unit.bin is empty"),
         L"Load Flash Data Fail!\nUnit.bin is empty.\n" + putRight},
        {"two attached at the reservation",
         Failed(ids::kMoreThanOneDevice, L"",
                L"2 controllers are attached; nothing was written and no serial was used"),
         L"Detected more than one device!\n2 controllers are attached; nothing was written and no "
         L"serial was used.\nRemove "
         L"all but one controller."},
        {"none attached at the reservation",
         Failed(ids::kDetectDeviceFail, L"",
                L"no controller is attached; nothing was written and no serial was used"),
         L"Detect Device Fail!\nPlease Insert Card Reader or Insert one Card if auto-delink "
         L"function is enable.\nNo controller is attached; nothing was written and no serial was "
         L"used.\nAttach the controller again."},
        {"the log not written", unlogged,
         L"Serial VR0007\nUpdate Flash Data Fail!\n" + again +
             L"\nThe production log could not be written."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeView view;
        FakeHost host;
        StationModel model(view, host, {folder_.WideFolder(), folder_.WideFolder()});
        model.OnOpen();
        model.OnNextSerialPeeked(host.Peek());
        model.OnStart();
        model.OnDeviceCount(1);
        host.unit = c.unit;
        model.OnUnitProgrammed(host.unit);
        EXPECT_EQ(view.screen.panel.headline, L"FAIL");
        EXPECT_EQ(view.screen.panel.tone, PanelTone::Fail);
        EXPECT_EQ(view.screen.panel.detail, c.shown);
        EXPECT_EQ(view.screen.failed, 1);
        EXPECT_EQ(model.Phase(), StationPhase::WaitingForRemoval);
    }
}

TEST_F(StationModelFixture, StopWhileProgrammingStopsTheUnitAndEndsWithItsResult) {
    Run({
        {Do::Start, 0, {}, L"WAITING", L"", 0, 0, false, true, "count ", true},
        {Do::Count, 1, {}, L"PROGRAMMING", L"", 0, 0, false, true, "program ", true},
        {Do::Stop, 0, {}, L"STOPPING", L"", 0, 0, false, false, "", true},
        {Do::Timer, 0, {}, L"STOPPING", L"", 0, 0, false, false, "", true},
        {Do::Unit, 0, Failed(41704, L"VR0007"), L"FAIL", L"VR0007", 0, 1, true, false, "", false},
    });
    EXPECT_TRUE(stopRequested_);
    // Stopped in time: no failure is counted, and the panel says what the controller holds.
    Run({
        {Do::Start, 0, {}, L"WAITING", L"", 0, 0, false, true, "count ", true},
        {Do::Count, 1, {}, L"PROGRAMMING", L"", 0, 0, false, true, "program ", true},
        {Do::Stop, 0, {}, L"STOPPING", L"", 0, 0, false, false, "", true},
        {Do::Unit, 0, Stopped(L"VR0007", L"the controller is written and verified"), L"STOPPED",
         L"Serial VR0007 was being programmed.\nThe controller is written and verified.", 0, 0,
         true, false, "", false},
    });
    EXPECT_EQ(tone_, PanelTone::Warning);
}

TEST_F(StationModelFixture, AUnitThatPassedIsWaitedForToBeRemovedAcrossStopAndStart) {
    Run({
        {Do::Start, 0, {}, L"WAITING", L"", 0, 0, false, true, "count ", true},
        {Do::Count, 1, {}, L"PROGRAMMING", L"VR0007", 0, 0, false, true, "program ", true},
        {Do::Unit, 0, Passed(L"VR0007", 8, L"VR0008"), L"PASS", L"VR0007", 1, 0, false, true,
         "count ", true},
        {Do::Stop, 0, {}, L"STOPPED", L"", 1, 0, false, false, "", true},
        {Do::Count, 1, {}, L"STOPPED", L"", 1, 0, true, false, "", false},
        {Do::Start,
         0,
         {},
         L"WAITING",
         L"Remove the controller VR0007",
         1,
         0,
         false,
         true,
         "count ",
         true},
        // Still attached: it is not programmed a second time.
        {Do::Count, 1, {}, L"WAITING", L"VR0007", 1, 0, false, true, "", true},
        {Do::Timer, 0, {}, L"WAITING", L"VR0007", 1, 0, false, true, "count ", true},
        {Do::Count, 0, {}, L"WAITING", L"next", 1, 0, false, true, "", true},
        {Do::Stop, 0, {}, L"STOPPED", L"", 1, 0, true, false, "", false},
        // Seen removed: the next Start programs the next unit attached.
        {Do::Start, 0, {}, L"WAITING", L"Attach one", 1, 0, false, true, "count ", true},
        {Do::Count, 1, {}, L"PROGRAMMING", L"VR0008", 1, 0, false, true, "program ", true},
    });
    EXPECT_FALSE(lastJob_.reprogramPassed);
}

TEST_F(StationModelFixture,
       AControllerHoldingASerialThatPassedIsProgrammedOnlyIfTheOperatorSaysSo) {
    UnitResult held;
    held.alreadyPassed = L"VR0003";
    std::vector<MessageBoxRequest> asked;
    BoxAnswer answer = BoxAnswer::No;
    SetMessageBoxHandler([&](const MessageBoxRequest& request) {
        asked.push_back(request);
        return answer;
    });
    Run({
        {Do::Start, 0, {}, L"WAITING", L"", 0, 0, false, true, "count ", true},
        {Do::Count, 1, {}, L"PROGRAMMING", L"VR0007", 0, 0, false, true, "program ", true},
        {Do::Unit, 0, held, L"WAITING", L"holds VR0003", 0, 0, false, true, "count ", true},
        {Do::Count, 1, {}, L"WAITING", L"holds VR0003", 0, 0, false, true, "", true},
        {Do::Timer, 0, {}, L"WAITING", L"", 0, 0, false, true, "count ", true},
        {Do::Count, 0, {}, L"WAITING", L"next", 0, 0, false, true, "", true},
    });
    ASSERT_EQ(asked.size(), 1U);
    EXPECT_EQ(asked[0].buttons, BoxButtons::YesNo);
    EXPECT_NE(asked[0].text.find(L"VR0003"), std::wstring::npos) << asked[0].text;
    EXPECT_FALSE(lastJob_.reprogramPassed);

    answer = BoxAnswer::Yes;
    Run({
        {Do::Start, 0, {}, L"WAITING", L"", 0, 0, false, true, "count ", true},
        {Do::Count, 1, {}, L"PROGRAMMING", L"VR0007", 0, 0, false, true, "program ", true},
        {Do::Unit, 0, held, L"PROGRAMMING", L"VR0007", 0, 0, false, true, "program ", true},
        {Do::Unit, 0, Passed(L"VR0007", 8, L"VR0008"), L"PASS", L"VR0007", 1, 0, false, true,
         "count ", true},
    });
    EXPECT_EQ(asked.size(), 2U);
    EXPECT_TRUE(lastJob_.reprogramPassed) << "the second job programs it despite its serial";
    SetMessageBoxHandler(nullptr);
}

// The panel says STOPPED at once, but the count requested by Start is still unanswered. Until it
// arrives, Start stays off and the main window stays held.
TEST_F(StationModelFixture, StopWithACountQueuedGivesTheMainWindowBackWhenItHasReported) {
    Run({
        {Do::Start, 0, {}, L"WAITING", L"", 0, 0, false, true, "count ", true},
        {Do::Stop, 0, {}, L"STOPPED", L"", 0, 0, false, false, "", true},
        // A controller attached meanwhile is not programmed: the loop has stopped.
        {Do::Count, 1, {}, L"STOPPED", L"", 0, 0, true, false, "", false},
    });
}

// The station window's own close box asks while the loop runs, as the main window's does; on yes
// during a unit the unit is stopped, shown stopping, and the window goes with the unit's result.
TEST_F(StationModelFixture, TheStationsOwnCloseAsksWhileItRunsAndWaitsForTheUnitsEnd) {
    std::vector<MessageBoxRequest> asked;
    BoxAnswer answer = BoxAnswer::No;
    SetMessageBoxHandler([&](const MessageBoxRequest& request) {
        asked.push_back(request);
        return answer;
    });
    const struct {
        const char* name;
        int counts;  // 0: stopped; 1: waiting for a unit; 2: a unit programmed
        const wchar_t* question;
    } cases[] = {
        {"stopped", 0, nullptr},
        {"waiting for a unit", 1, L"waiting for a unit"},
        {"programming a unit", 2, L"The window closes once it has stopped."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        asked.clear();
        FakeView view;
        FakeHost host;
        StationModel model(view, host, {folder_.WideFolder(), folder_.WideFolder()});
        model.OnOpen();
        model.OnNextSerialPeeked(host.Peek());
        if (c.counts >= 1) {
            model.OnStart();
            model.OnDeviceCount(c.counts == 2 ? 1 : 0);
        }
        const StationPhase running = model.Phase();
        answer = BoxAnswer::No;
        model.OnCloseRequested();
        ASSERT_EQ(asked.size(), c.question ? 1U : 0U);
        if (c.question == nullptr) {
            EXPECT_EQ(view.closed, 1) << "a stopped station closes without a question";
            continue;
        }
        EXPECT_NE(asked[0].text.find(c.question), std::wstring::npos) << asked[0].text;
        EXPECT_EQ(asked[0].buttons, BoxButtons::YesNo);
        EXPECT_EQ(view.closed, 0) << "no closes nothing";
        EXPECT_EQ(model.Phase(), running) << "no keeps it running";
        EXPECT_FALSE(host.stopRequested);

        answer = BoxAnswer::Yes;
        model.OnCloseRequested();
        ASSERT_EQ(asked.size(), 2U);
        if (c.counts == 1) {
            EXPECT_EQ(view.closed, 1) << "nothing to wait for";
            EXPECT_EQ(model.Phase(), StationPhase::Stopped);
            continue;
        }
        EXPECT_TRUE(host.stopRequested);
        EXPECT_EQ(view.closed, 0) << "gone before the unit's result";
        EXPECT_EQ(view.closingShown, 1);
        EXPECT_EQ(view.screen.panel.headline, L"STOPPING");
        EXPECT_NE(view.screen.panel.detail.find(L"the window closes then"), std::wstring::npos);
        EXPECT_FALSE(view.screen.stopEnabled);
        EXPECT_FALSE(view.screen.startEnabled);
        // Asked again meanwhile, or the main window closing: agreed already.
        model.OnCloseRequested();
        EXPECT_TRUE(model.ConfirmHostClosing());
        EXPECT_EQ(asked.size(), 2U);
        host.posted.clear();
        host.unit = Stopped(L"VR0007", L"the controller is partly written");
        model.OnUnitProgrammed(host.unit);
        EXPECT_EQ(view.closed, 1);
        EXPECT_EQ(host.posted, "") << "no count after the unit";
        EXPECT_EQ(view.screen.panel.headline, L"STOPPED") << "the unit's end is shown";
        EXPECT_FALSE(host.holding) << "the main window has its buttons back";
        EXPECT_EQ(g_pIniFile->GetEntry("Trelvik Production", "Next Serial", ""), "7");
    }
    SetMessageBoxHandler(nullptr);
}

TEST_F(StationModelFixture, ClosingTheMainWindowEndsTheLoopAndClosesTheStation) {
    Run({
        {Do::Start, 0, {}, L"WAITING", L"", 0, 0, false, true, "count ", true},
        {Do::Count, 1, {}, L"PROGRAMMING", L"", 0, 0, false, true, "program ", true},
        // Shown stopping until the unit's result has come; only then does the window go.
        {Do::HostCloses, 0, {}, L"STOPPING", L"close", 0, 0, false, false, "", true},
        // The unit in flight is still accounted for, and nothing more is asked of the worker.
        {Do::Unit, 0, Passed(L"VR0007", 8, L"VR0008"), L"PASS", L"VR0007", 1, 0, false, false, "",
         false},
    });
    EXPECT_EQ(closed_, 1);
    EXPECT_EQ(closingShown_, 1);
    EXPECT_EQ(g_pIniFile->GetEntry("Trelvik Production", "Next Serial", ""), "8");
    // While it waits for a unit, the window goes at once.
    Run({
        {Do::Start, 0, {}, L"WAITING", L"", 0, 0, false, true, "count ", true},
        {Do::Count, 0, {}, L"WAITING", L"", 0, 0, false, true, "", true},
        {Do::HostCloses, 0, {}, L"WAITING", L"", 0, 0, false, false, "", false},
    });
    EXPECT_EQ(closed_, 1);
    EXPECT_EQ(closingShown_, 0);
}

// The worker answers the station's own channel: its answers reach the station's window and
// never the main window's, the main window hears only that the worker is free again, and a
// request still running when the station goes answers the main window instead.
TEST_F(StationModelFixture, TheStationsRequestsAnswerItsOwnChannelEvenAfterItHasGone) {
    FakeView view;
    FakeHost host;
    std::shared_ptr<WorkerClient> channel;
    {
        StationModel model(view, host, {folder_.WideFolder(), folder_.WideFolder()});
        model.OnOpen();
        ASSERT_EQ(host.posted, "peek ");
        channel = host.replyTo;
        ASSERT_NE(channel, nullptr);
        auto deliver = [&] {
            for (const WindowMessage& queued : std::exchange(view.queued, {})) {
                model.OnMessage(queued.message, queued.wParam, queued.reply);
            }
        };

        // An older peek's answer, with a newer one queued, is not shown.
        host.newestPeek = false;
        channel->Reply(WM_NEXT_SERIAL_PEEKED, 0, SerialPeek{L"VR0040", L""});
        ASSERT_EQ(view.queued.size(), 1u) << "the answer goes to the station's own queue";
        deliver();
        EXPECT_EQ(view.screen.nextSerial, StationModel::kReadingTheLog);
        host.newestPeek = true;
        channel->Reply(WM_NEXT_SERIAL_PEEKED, 0, SerialPeek{L"VR0042", L""});
        deliver();
        EXPECT_EQ(view.screen.nextSerial, L"VR0042");

        model.OnStart();
        channel->Post(WM_DEVICE_COUNT, 1);
        deliver();
        EXPECT_EQ(host.ended, (std::vector<uint32_t>{WM_THREAD_COUNT_DEVICES}));
        ASSERT_EQ(model.Phase(), StationPhase::Programming);
        EXPECT_EQ(host.lastJob.logPath, folder_.WidePath("production.csv"));

        // The unit's progress and its result come the same way; the stop flag is the host's.
        channel->Post(WM_PROGRESS, 40);
        deliver();
        EXPECT_NE(view.screen.panel.detail.find(L"40 %"), std::wstring::npos)
            << view.screen.panel.detail;
        EXPECT_FALSE(channel->StopRequested());
        model.OnStop();
        EXPECT_TRUE(channel->StopRequested()) << "Stop reaches the running unit";
        channel->Post(WM_OP_FAILED, 41704);
        channel->Reply(WM_UNIT_PROGRAMMED, 0, Stopped(L"VR0042", L"the controller is erased"));
        deliver();
        EXPECT_EQ(host.ended,
                  (std::vector<uint32_t>{WM_THREAD_COUNT_DEVICES, WM_THREAD_PROGRAM_UNIT}));
        EXPECT_EQ(view.screen.panel.headline, L"STOPPED");
        EXPECT_TRUE(host.heir.queued.empty());
    }
    // The station has gone: what its channel still carries goes to the main window.
    channel->Post(WM_DEVICE_COUNT, 1);
    EXPECT_EQ(host.heir.queued, (std::vector<uint32_t>{WM_DEVICE_COUNT}));
    EXPECT_TRUE(view.queued.empty());
}

}  // namespace
}  // namespace trelvik::testing
