// The station's loop as a table of steps: what the worker reports (counts, unit results) and what
// the operator does (Start, Stop, the timer), against the state panel, the counts, the buttons,
// the requests the station makes and whether it holds the main window's buttons.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "core/Configuration.h"
#include "core/StringTable.h"
#include "platform/Files.h"
#include "production/ProductionLog.h"
#include "targets/WriteSafety.h"
#include "tests/support/LockWait.h"
#include "tests/support/TempFolder.h"
#include "ui/OperatorPrompts.h"
#include "ui/StationModel.h"

namespace trelvik::testing {
namespace {

class FakeHost final : public StationHost {
  public:
    bool StationCanRun() const override { return canRun; }
    void SetStationRunning(bool running) override { holding = running; }
    bool PostCountRequest() override {
        posted += "count ";
        return true;
    }
    bool PostProgramRequest(StationJob job) override {
        posted += "program ";
        lastJob = std::move(job);
        return true;
    }
    UnitResult LastUnitResult() const override { return unit; }
    bool PostPeekRequest(SerialPeekJob job) override {
        posted += "peek ";
        lastPeekJob = std::move(job);
        if (onPeek) {
            onPeek();
        }
        return true;
    }
    SerialPeek LastPeek() const override { return {peek, peekHighest}; }
    void RequestStop() override { stopRequested = true; }
    std::wstring ImageProblem(std::span<const uint8_t>) const override { return imageProblem; }
    std::wstring AcceptedDownloadFile() const override { return downloadFile; }

    bool canRun = true;
    bool holding = false;
    std::wstring imageProblem;
    std::wstring downloadFile;
    bool stopRequested = false;
    std::string posted;
    StationJob lastJob;
    UnitResult unit;
    SerialPeekJob lastPeekJob;
    // What the worker does as the peek is queued.
    std::function<void()> onPeek;
    // What the worker's peek found; no log of the tests holds it, so only the host can have
    // told the model.
    PeekedSerial peek = L"VR0007";
    // The highest serial of the counter the log holds, as the peek found it.
    std::wstring peekHighest;
};

class FakeView final : public StationView {
  public:
    void ShowScreen(const StationScreen& shown) override { screen = shown; }
    void CloseStation() override { ++closed; }
    void ShowClosing() override { ++closingShown; }
    int closingShown = 0;
    StationScreen screen;
    int closed = 0;
};

enum class Do { Start, Stop, Timer, Count, Unit, Peek, Close, HostCloses };

struct Step {
    Do action;
    uint32_t count = 0;    // Count: the controllers attached
    UnitResult unit = {};  // Unit: what the worker left; Peek: its peekAfter is the answer
    // Expected afterwards.
    std::wstring headline;
    std::wstring detailHas;  // a part of the panel's detail
    int passed = 0;
    int failed = 0;
    bool start = false;      // Start enabled
    bool stop = false;       // Stop enabled
    std::string posted;      // requests made by this step
    bool holding = false;    // the main window's buttons are held
    std::wstring next = {};  // the next serial shown; not checked when empty
};

UnitResult Passed(std::wstring serial, uint64_t next, PeekedSerial after) {
    UnitResult unit;
    unit.passed = true;
    unit.resultId = 41754;
    unit.serial = std::move(serial);
    unit.nextSerialNumber = next;
    unit.peekAfter = SerialPeek{std::move(after), unit.serial};
    return unit;
}

UnitResult PeekAnswer(PeekedSerial answer) {
    UnitResult unit;
    unit.peekAfter = SerialPeek{std::move(answer), L""};
    return unit;
}

UnitResult Failed(uint32_t id, std::wstring serial, std::wstring detail = {}) {
    UnitResult unit;
    unit.resultId = id;
    unit.serial = std::move(serial);
    unit.detail = std::move(detail);
    return unit;
}

// What a unit the operator stopped leaves: the step that noticed the stop reported a failure.
UnitResult Stopped(std::wstring serial, std::wstring holds) {
    UnitResult unit = Failed(41704, std::move(serial), std::move(holds));
    unit.stopped = true;
    return unit;
}

class StationModelFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        // The check value every CRC-32 tool gives for these nine bytes.
        image_ = folder_.Write("image.bin", "123456789");
        g_pIniFile = std::make_unique<CIniFile>(folder_.WidePath("config.ini"));
        g_pIniFile->SetEntry("Trelvik Production", "Serial Prefix", "VR", true);
        g_pIniFile->SetEntry("Trelvik Production", "Serial Digits", "4", true);
        g_pIniFile->SetEntry("Trelvik Production", "Next Serial", "7", true);
        g_pIniFile->SetEntry("Trelvik Production", "Image File", image_.string(), true);
    }
    void TearDown() override { g_pIniFile.reset(); }

    // Opens the station, lets the worker answer its peek with VR0007, then runs the steps.
    void Run(const std::vector<Step>& steps) {
        FakeView view;
        FakeHost host;
        StationModel model(view, host, {folder_.WideFolder(), folder_.WideFolder()});
        model.OnOpen();
        EXPECT_EQ(host.posted, "peek ");
        model.OnNextSerialPeeked();
        for (size_t i = 0; i < steps.size(); ++i) {
            const Step& step = steps[i];
            SCOPED_TRACE("step " + std::to_string(i + 1));
            host.posted.clear();
            switch (step.action) {
                case Do::Start:
                    model.OnStart();
                    break;
                case Do::Stop:
                    model.OnStop();
                    break;
                case Do::Timer:
                    model.OnTimer();
                    break;
                case Do::Count:
                    model.OnDeviceCount(step.count);
                    break;
                case Do::Unit:
                    host.unit = step.unit;
                    model.OnUnitProgrammed();
                    break;
                case Do::Peek:
                    host.peek = step.unit.peekAfter->next;
                    host.peekHighest = step.unit.peekAfter->highestReserved;
                    model.OnNextSerialPeeked();
                    break;
                case Do::Close:
                    model.OnClose();
                    break;
                case Do::HostCloses:
                    model.OnHostClosing();
                    break;
            }
            const StationScreen& s = view.screen;
            EXPECT_EQ(s.panel.headline, step.headline);
            EXPECT_NE(s.panel.detail.find(step.detailHas), std::wstring::npos) << s.panel.detail;
            EXPECT_EQ(s.passed, step.passed);
            EXPECT_EQ(s.failed, step.failed);
            EXPECT_EQ(s.startEnabled, step.start);
            EXPECT_EQ(s.stopEnabled, step.stop);
            EXPECT_EQ(host.posted, step.posted);
            EXPECT_EQ(host.holding, step.holding);
            if (!step.next.empty()) {
                EXPECT_EQ(s.nextSerial, step.next);
            }
        }
        stopRequested_ = host.stopRequested;
        lastJob_ = host.lastJob;
        closed_ = view.closed;
        closingShown_ = view.closingShown;
        tone_ = view.screen.panel.tone;
    }

    TempFolder folder_;
    std::filesystem::path image_;
    bool stopRequested_ = false;
    StationJob lastJob_;
    int closed_ = 0;
    int closingShown_ = 0;
    PanelTone tone_ = PanelTone::Neutral;
};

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
        model.OnNextSerialPeeked();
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
        model.OnNextSerialPeeked();
        model.OnStart();
        model.OnDeviceCount(1);
        host.unit = c.unit;
        model.OnUnitProgrammed();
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
        model.OnNextSerialPeeked();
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
        model.OnUnitProgrammed();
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

TEST_F(StationModelFixture, StartWaitsForValidSettingsAnImageAndAnIdleMainWindow) {
    struct Case {
        const char* name;
        const char* key;
        const char* value;
        bool schemeValid;
    };
    for (const Case& c : {Case{"digits out of range", "Serial Digits", "21", false},
                          Case{"next serial not a number", "Next Serial", "1e3", false},
                          Case{"no image", "Image File", "", true}}) {
        SCOPED_TRACE(c.name);
        SetUp();
        g_pIniFile->SetEntry("Trelvik Production", c.key, c.value, true);
        FakeView view;
        FakeHost host;
        StationModel model(view, host, {folder_.WideFolder(), folder_.WideFolder()});
        model.OnOpen();
        model.OnNextSerialPeeked();
        host.posted.clear();
        EXPECT_EQ(view.screen.schemeValid, c.schemeValid) << view.screen.schemeText;
        EXPECT_FALSE(view.screen.startEnabled);
        model.OnStart();
        EXPECT_EQ(model.Phase(), StationPhase::Stopped);
        EXPECT_EQ(host.posted, "");
        EXPECT_FALSE(host.holding);
    }
    SetUp();
    FakeView view;
    FakeHost host;
    host.canRun = false;  // the main window runs an operation
    StationModel model(view, host, {folder_.WideFolder(), folder_.WideFolder()});
    model.OnOpen();
    model.OnNextSerialPeeked();
    host.posted.clear();
    EXPECT_TRUE(view.screen.schemeValid);
    EXPECT_EQ(view.screen.imageInfo, L"9 bytes, CRC-32 CBF43926");
    EXPECT_FALSE(view.screen.startEnabled);
    model.OnStart();
    EXPECT_EQ(host.posted, "");
}

TEST_F(StationModelFixture, TheNextSerialIsAskedOfTheWorkerAndShownWhenItAnswers) {
    // The log holds VR0040: a model that walked it itself would show VR0041.
    ProductionRecord started;
    started.operation = L"program";
    started.serial = L"VR0040";
    started.outcome = L"started";
    ASSERT_TRUE(ProductionLog(folder_.WidePath("production.csv")).Append(started));
    FakeView view;
    FakeHost host;
    StationModel model(view, host, {folder_.WideFolder(), folder_.WideFolder()});
    model.OnOpen();
    EXPECT_EQ(host.posted, "peek ");
    EXPECT_EQ(host.lastPeekJob.scheme, SerialScheme(SerialCounter{L"VR", 4, 7, 1, std::nullopt}));
    EXPECT_EQ(host.lastPeekJob.logPath, folder_.WidePath("production.csv"));
    // The rest of the window is there at once; Start and the counter wait for the answer.
    EXPECT_EQ(view.screen.nextSerial, StationModel::kReadingTheLog);
    EXPECT_EQ(view.screen.imageInfo, L"9 bytes, CRC-32 CBF43926");
    EXPECT_EQ(view.screen.schemeText, L"Counter VR{4 digits}, step 1");
    EXPECT_FALSE(view.screen.startEnabled);
    EXPECT_FALSE(view.screen.counterEditable);
    model.OnStart();
    EXPECT_EQ(model.Phase(), StationPhase::Stopped);
    EXPECT_FALSE(model.OnSaveNextSerial(L"9"));
    EXPECT_EQ(g_pIniFile->GetEntry("Trelvik Production", "Next Serial", ""), "7");
    EXPECT_EQ(host.posted, "peek ");

    host.peek = L"VR0123";
    model.OnNextSerialPeeked();
    EXPECT_EQ(view.screen.nextSerial, L"VR0123");
    EXPECT_TRUE(view.screen.startEnabled);
    EXPECT_TRUE(view.screen.counterEditable);

    // A peek that found none left, or could not read the log, says so; Start is not held back,
    // as the unit is then refused with its reason.
    ASSERT_TRUE(model.OnSaveNextSerial(L"9"));
    EXPECT_EQ(view.screen.nextSerial, StationModel::kReadingTheLog);
    host.peek = std::nullopt;
    model.OnNextSerialPeeked();
    EXPECT_EQ(view.screen.nextSerial, L"none left");
    EXPECT_TRUE(view.screen.startEnabled);
    // An answer that nothing waits for changes nothing.
    host.peek = L"VR9999";
    model.OnNextSerialPeeked();
    EXPECT_EQ(view.screen.nextSerial, L"none left");
}

TEST_F(StationModelFixture, SettingsThatBecomeInvalidNeedNoPeek) {
    FakeView view;
    FakeHost host;
    StationModel model(view, host, {folder_.WideFolder(), folder_.WideFolder()});
    model.OnOpen();
    model.OnNextSerialPeeked();
    g_pIniFile->SetEntry("Trelvik Production", "Serial Digits", "21", true);
    host.posted.clear();
    host.unit = Passed(L"VR0007", 8, L"VR0008");
    model.OnUnitProgrammed();
    EXPECT_FALSE(view.screen.schemeValid);
    EXPECT_EQ(view.screen.nextSerial, L"");
    EXPECT_EQ(host.posted, "");
}

// The worker's peek holds the log's lock for its whole walk, and the window's thread reads the
// last records under the same lock: it reads them before it asks, never waiting for its own peek.
TEST_F(StationModelFixture, TheLastRecordsAreReadBeforeThePeekTakesTheLog) {
    ProductionRecord started;
    started.operation = L"program";
    started.serial = L"VR0007";
    started.outcome = L"started";
    const ProductionLog log(folder_.WidePath("production.csv"));
    ASSERT_TRUE(log.Append(started));
    // Another program moved "Next Serial" on, so a unit's end asks for a peek too.
    folder_.Write("config.ini", "[Trelvik Production]\r\nNext Serial=500\r\n");
    struct Case {
        const char* name;
        bool openedBefore;
        std::function<void(StationModel&, FakeHost&)> ask;
    };
    const Case cases[] = {
        {"at the opening", false, [](StationModel& model, FakeHost&) { model.OnOpen(); }},
        {"after a unit", true,
         [](StationModel& model, FakeHost& host) {
             host.unit = Passed(L"VR0007", 8, L"VR0008");
             model.OnUnitProgrammed();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeView view;
        FakeHost host;
        StationModel model(view, host, {folder_.WideFolder(), folder_.WideFolder()});
        if (c.openedBefore) {
            model.OnOpen();
            model.OnNextSerialPeeked();
        }
        std::unique_ptr<platform::LockedAppendFile> walking;
        std::atomic<bool> peekTaken = false;
        host.onPeek = [&] {
            walking = platform::OpenLockedAppendFile(log.Path());
            peekTaken = true;
        };
        std::atomic<bool> done = false;
        std::thread ask([&] {
            c.ask(model, host);
            done = true;
        });
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        while (!done && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        EXPECT_TRUE(done) << "the window's thread waited for its own peek";
        while (!peekTaken && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        EXPECT_TRUE(peekTaken);
        if (peekTaken) {
            walking.reset();
        }
        ask.join();
        ASSERT_EQ(view.screen.log.size(), 1u);
        EXPECT_EQ(view.screen.log[0].serial, L"VR0007");
    }
}

// The saves of the window's thread wait for the log's lock, which another program holds from its
// reservation until it has saved its own number; the larger number is then kept.
TEST_F(StationModelFixture, SavesOfNextSerialWaitForTheLogsLock) {
    struct Case {
        const char* name;
        std::function<void(StationModel&, FakeHost&)> save;
    };
    const Case cases[] = {
        {"after a unit",
         [](StationModel& model, FakeHost& host) {
             host.unit = Passed(L"VR0007", 8, L"VR0008");
             model.OnUnitProgrammed();
         }},
        {"the operator's number",
         [](StationModel& model, FakeHost&) { EXPECT_TRUE(model.OnSaveNextSerial(L"42")); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(folder_.path() / "config.ini");
        SetUp();
        FakeView view;
        FakeHost host;
        StationModel model(view, host, {folder_.WideFolder(), folder_.WideFolder()});
        model.OnOpen();
        model.OnNextSerialPeeked();
        EXPECT_TRUE(WaitsForTheLock(
            folder_.WidePath("production.csv"), [&] { c.save(model, host); },
            [&] { folder_.Write("config.ini", "[Trelvik Production]\r\nNext Serial=60\r\n"); }))
            << "saved while another program held the log's lock";
        EXPECT_EQ(g_pIniFile->GetEntry("Trelvik Production", "Next Serial", ""), "60");
    }
}

// The counter goes on from the highest serial the log has reserved, whatever "Next Serial" says:
// when the two differ the window names that serial, so that a number saved below it is not a
// riddle; when they agree it says nothing.
TEST_F(StationModelFixture, ANextSerialTheLogIsPastIsExplainedByTheLogsHighestSerial) {
    const std::wstring past = L"VR0049 is already in the log, so the next unit takes VR0050.";
    const struct {
        const char* name;
        const char* list;  // a list file's content: the scheme is that list
        PeekedSerial peek;
        std::wstring highest;
        std::wstring note;
    } cases[] = {
        {"nothing in the log", nullptr, L"VR0007", L"", L""},
        {"the log below Next Serial", nullptr, L"VR0007", L"VR0003", L""},
        {"the log past Next Serial", nullptr, L"VR0050", L"VR0049", past},
        {"none left after the log", nullptr, std::nullopt, L"VR9999", L""},
        {"a list has no Next Serial", "A1\nA2\n", L"A2", L"", L""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        if (c.list != nullptr) {
            folder_.Write("serials.txt", c.list);
            folder_.Write("config.ini",
                          "[Trelvik Production]\r\nSerial List=serials.txt\r\nImage File=" +
                              image_.string() + "\r\n");
            g_pIniFile = std::make_unique<CIniFile>(folder_.WidePath("config.ini"));
            ASSERT_TRUE(g_pIniFile->Load());
        }
        FakeView view;
        FakeHost host;
        host.peek = c.peek;
        host.peekHighest = c.highest;
        StationModel model(view, host, {folder_.WideFolder(), folder_.WideFolder()});
        model.OnOpen();
        ASSERT_TRUE(view.screen.schemeValid) << view.screen.schemeText;
        EXPECT_EQ(view.screen.nextSerialNote, L"") << "said before the log was read";
        model.OnNextSerialPeeked();
        EXPECT_EQ(view.screen.nextSerialNote, c.note);
    }

    // The operator saves a number below the log's highest, then one above it.
    SetUp();
    FakeView view;
    FakeHost host;
    StationModel model(view, host, {folder_.WideFolder(), folder_.WideFolder()});
    model.OnOpen();
    model.OnNextSerialPeeked();
    EXPECT_EQ(view.screen.nextSerialNote, L"");
    ASSERT_TRUE(model.OnSaveNextSerial(L"20"));
    EXPECT_EQ(view.screen.nextSerialNote, L"") << "said while the log is read again";
    host.peek = L"VR0050";
    host.peekHighest = L"VR0049";
    model.OnNextSerialPeeked();
    EXPECT_EQ(view.screen.counterNext, L"20");
    EXPECT_EQ(view.screen.nextSerial, L"VR0050");
    EXPECT_EQ(view.screen.nextSerialNote, past);
    // A unit then takes that serial, and "Next Serial" follows it: the two agree again.
    model.OnStart();
    model.OnDeviceCount(1);
    host.unit = Passed(L"VR0050", 51, L"VR0051");
    model.OnUnitProgrammed();
    EXPECT_EQ(view.screen.counterNext, L"51");
    EXPECT_EQ(view.screen.nextSerial, L"VR0051");
    EXPECT_EQ(view.screen.nextSerialNote, L"");
    model.OnStop();
    ASSERT_TRUE(model.OnSaveNextSerial(L"80"));
    host.peek = L"VR0080";
    host.peekHighest = L"VR0050";
    model.OnNextSerialPeeked();
    EXPECT_EQ(view.screen.nextSerialNote, L"");
}

TEST_F(StationModelFixture, TheCounterIsSavedOnlyAsANumberAndOnlyWhileStopped) {
    FakeView view;
    FakeHost host;
    StationModel model(view, host, {folder_.WideFolder(), folder_.WideFolder()});
    model.OnOpen();
    model.OnNextSerialPeeked();
    EXPECT_EQ(view.screen.nextSerial, L"VR0007");
    EXPECT_TRUE(view.screen.counterEditable);
    host.posted.clear();
    for (const wchar_t* refused : {L"", L"-3", L"12a", L"%s", L"99999999999999999999999"}) {
        EXPECT_FALSE(model.OnSaveNextSerial(refused)) << refused;
    }
    EXPECT_EQ(g_pIniFile->GetEntry("Trelvik Production", "Next Serial", ""), "7");
    EXPECT_EQ(host.posted, "") << "nothing changed, nothing to read again";
    EXPECT_TRUE(model.OnSaveNextSerial(L" 42 "));
    // The serial that number gives is read from the log again, by the worker.
    EXPECT_EQ(host.posted, "peek ");
    EXPECT_EQ(host.lastPeekJob.scheme, SerialScheme(SerialCounter{L"VR", 4, 42, 1, std::nullopt}));
    EXPECT_EQ(view.screen.nextSerial, StationModel::kReadingTheLog);
    host.peek = L"VR0042";
    model.OnNextSerialPeeked();
    EXPECT_EQ(view.screen.nextSerial, L"VR0042");
    CIniFile written(folder_.WidePath("config.ini"));
    ASSERT_TRUE(written.Load());
    EXPECT_EQ(written.GetEntry("Trelvik Production", "Next Serial", ""), "42");
    model.OnStart();
    EXPECT_FALSE(view.screen.counterEditable);
    EXPECT_FALSE(model.OnSaveNextSerial(L"50"));
    EXPECT_EQ(g_pIniFile->GetEntry("Trelvik Production", "Next Serial", ""), "42");
}

}  // namespace
}  // namespace trelvik::testing
