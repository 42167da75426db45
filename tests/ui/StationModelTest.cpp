// The station's loop as a table of steps: what the worker reports (counts, unit results) and what
// the operator does (Start, Stop, the timer), against the state panel, the counts, the buttons,
// the requests the station makes and whether it holds the main window's buttons.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/Configuration.h"
#include "core/StringTable.h"
#include "tests/support/TempFolder.h"
#include "ui/StationModel.h"

namespace trelvik::testing {
namespace {

// Plays the main window and its worker. Requests are only recorded and nothing answers by itself,
// so the test delivers each count and unit result when it chooses, which lets it place a timer
// tick or a Stop in between.
class FakeHost final : public StationHost {
  public:
    bool StationCanRun() const override { return canRun; }
    void SetStationRunning(bool running) override { holding = running; }
    bool PostCountRequest() override {
        // Appended, not assigned, so two requests in one step would read "count count ". The
        // trailing space is part of the text the steps expect.
        posted += "count ";
        return true;
    }
    bool PostProgramRequest(StationJob job) override {
        posted += "program ";
        lastJob = std::move(job);
        return true;
    }
    // OnUnitProgrammed takes no argument, so the model gets the result from here. `unit` has to be
    // set before that call.
    UnitResult LastUnitResult() const override { return unit; }
    void RequestStop() override { stopRequested = true; }

    bool canRun = true;
    bool holding = false;
    bool stopRequested = false;
    std::string posted;
    StationJob lastJob;
    UnitResult unit;
};

// Keeps just the latest screen, which stays in place if a step does not redraw, and counts the
// closings so that a second one would show.
class FakeView final : public StationView {
  public:
    void ShowScreen(const StationScreen& shown) override { screen = shown; }
    void CloseStation() override { ++closed; }
    StationScreen screen;
    int closed = 0;
};

enum class Do { Start, Stop, Timer, Count, Unit, Close, HostCloses };

// The tables fill these fields by position. Swapping two of the same type, such as `passed` and
// `failed` or `start` and `stop`, would still compile and change the meaning of every row.
struct Step {
    Do action;
    uint32_t count = 0;    // Count: the controllers attached
    UnitResult unit = {};  // Unit: what the worker left
    // Expected afterwards.
    std::wstring headline;
    std::wstring detailHas;  // a part of the panel's detail
    int passed = 0;
    int failed = 0;
    bool start = false;    // Start enabled
    bool stop = false;     // Stop enabled
    std::string posted;    // requests made by this step
    bool holding = false;  // the main window's buttons are held
};

// `next` is the counter value the unit leaves behind: after VR0007 it is 8, and the model is
// expected to save it to config.ini.
UnitResult Passed(std::wstring serial, uint64_t next) {
    UnitResult unit;
    unit.passed = true;
    unit.resultId = 41754;
    unit.serial = std::move(serial);
    unit.nextSerialNumber = next;
    return unit;
}

// Sets neither `passed` nor `nextSerialNumber`, since a failed unit is not expected to move the
// saved counter.
UnitResult Failed(uint32_t id, std::wstring serial, std::wstring detail = {}) {
    UnitResult unit;
    unit.resultId = id;
    unit.serial = std::move(serial);
    unit.detail = std::move(detail);
    return unit;
}

class StationModelFixture : public ::testing::Test {
  protected:
    // Also called directly by a test that needs the settings back at their starting values, so it
    // must work more than once in one test.
    void SetUp() override {
        // The check value every CRC-32 tool gives for these nine bytes.
        image_ = folder_.Write("image.bin", "123456789");
        g_pIniFile = std::make_unique<CIniFile>(folder_.WidePath("config.ini"));
        // Prefix VR, four digits and counter 7 make the first serial VR0007.
        g_pIniFile->SetEntry("Trelvik Production", "Serial Prefix", "VR", true);
        g_pIniFile->SetEntry("Trelvik Production", "Serial Digits", "4", true);
        g_pIniFile->SetEntry("Trelvik Production", "Next Serial", "7", true);
        g_pIniFile->SetEntry("Trelvik Production", "Image File", image_.string(), true);
    }
    void TearDown() override { g_pIniFile.reset(); }

    // Plays the steps against a new model, view and host, checking everything after each one.
    // g_pIniFile is not renewed, so a second Run in the same test starts from the counter the
    // first one left.
    void Run(const std::vector<Step>& steps) {
        FakeView view;
        FakeHost host;
        StationModel model(view, host, {folder_.WideFolder(), folder_.WideFolder()});
        model.OnOpen();
        for (size_t i = 0; i < steps.size(); ++i) {
            const Step& step = steps[i];
            SCOPED_TRACE("step " + std::to_string(i + 1));
            // Cleared before the action, so `posted` holds the requests of this step alone.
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
                    // The result goes in before the notification, in the order the worker would
                    // leave it.
                    host.unit = step.unit;
                    model.OnUnitProgrammed();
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
            // An empty `detailHas` is found in any text, so a step that leaves it empty does not
            // check the detail.
            EXPECT_NE(s.panel.detail.find(step.detailHas), std::wstring::npos) << s.panel.detail;
            EXPECT_EQ(s.passed, step.passed);
            EXPECT_EQ(s.failed, step.failed);
            EXPECT_EQ(s.startEnabled, step.start);
            EXPECT_EQ(s.stopEnabled, step.stop);
            EXPECT_EQ(host.posted, step.posted);
            EXPECT_EQ(host.holding, step.holding);
        }
        // The host and view end with this call, so what the tests check afterwards is copied out.
        // A second Run overwrites it.
        stopRequested_ = host.stopRequested;
        lastJob_ = host.lastJob;
        closed_ = view.closed;
    }

    TempFolder folder_;
    std::filesystem::path image_;
    bool stopRequested_ = false;
    StationJob lastJob_;
    int closed_ = 0;
};

TEST_F(StationModelFixture, UnitAfterUnitWaitsForExactlyOneAndForItsRemoval) {
    // Looked up by the same number the failed unit reports, so the test does not depend on the
    // wording of the message.
    const std::wstring failure = LoadStringText(41704);
    // Each timer tick asks for a count unless one is queued or a unit is being programmed. Two
    // controllers hold the loop in WAITING and one starts it. After a result the next count is
    // requested at once, but a count of 1 then means the same unit is still attached. Only a count
    // of 0 opens the way to the next, so no unit is programmed twice.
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
        {Do::Unit, 0, Passed(L"VR0007", 8), L"PASS", L"VR0007", 1, 0, false, true, "count ", true},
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
    // Read from disk through a second object, which shows that the counter was written to the file
    // and not just changed in memory. It is 8 because VR0007 passed and the failed VR0008 did not
    // advance it.
    CIniFile written(folder_.WidePath("config.ini"));
    ASSERT_TRUE(written.Load());
    EXPECT_EQ(written.GetEntry("Trelvik Production", "Next Serial", ""), "8");
}

TEST_F(StationModelFixture, FailureShowsTheSerialTheMessageAndTheDetail) {
    Run({
        {Do::Start, 0, {}, L"WAITING", L"", 0, 0, false, true, "count ", true},
        {Do::Count, 1, {}, L"PROGRAMMING", L"", 0, 0, false, true, "program ", true},
        {Do::Unit, 0, Failed(43002, L"VR0007", L"too long"), L"FAIL", L"Serial VR0007: ", 0, 1,
         false, true, "count ", true},
    });
    // Without a serial the detail is the message followed by the unit's own detail in brackets.
    Run({
        {Do::Start, 0, {}, L"WAITING", L"", 0, 0, false, true, "count ", true},
        {Do::Count, 1, {}, L"PROGRAMMING", L"", 0, 0, false, true, "program ", true},
        {Do::Unit, 0, Failed(43002, L"", L"too long"), L"FAIL",
         LoadStringText(43002) + L" (too long)", 0, 1, false, true, "count ", true},
    });
}

// A unit in progress cannot just be dropped. Both buttons go off and the main window stays held
// until the worker reports. That result is still shown and counted, then Start comes back and no
// further count is requested.
TEST_F(StationModelFixture, StopWhileProgrammingStopsTheUnitAndEndsWithItsResult) {
    Run({
        {Do::Start, 0, {}, L"WAITING", L"", 0, 0, false, true, "count ", true},
        {Do::Count, 1, {}, L"PROGRAMMING", L"", 0, 0, false, true, "program ", true},
        {Do::Stop, 0, {}, L"STOPPING", L"", 0, 0, false, false, "", true},
        {Do::Timer, 0, {}, L"STOPPING", L"", 0, 0, false, false, "", true},
        {Do::Unit, 0, Failed(41704, L"VR0007"), L"FAIL", L"VR0007", 0, 1, true, false, "", false},
    });
    EXPECT_TRUE(stopRequested_);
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

// HostCloses alone changes nothing on the screen while a unit is being programmed. The result that
// follows is counted and releases the main window, but Start stays off, unlike after an ordinary
// Stop.
TEST_F(StationModelFixture, ClosingTheMainWindowEndsTheLoopAndClosesTheStation) {
    Run({
        {Do::Start, 0, {}, L"WAITING", L"", 0, 0, false, true, "count ", true},
        {Do::Count, 1, {}, L"PROGRAMMING", L"", 0, 0, false, true, "program ", true},
        {Do::HostCloses, 0, {}, L"PROGRAMMING", L"", 0, 0, false, true, "", true},
        // The unit in flight is still accounted for, and nothing more is asked of the worker.
        {Do::Unit, 0, Passed(L"VR0007", 8), L"PASS", L"VR0007", 1, 0, false, false, "", false},
    });
    EXPECT_EQ(closed_, 1);
    // The passed unit's number is saved even though the station is closing, so VR0007 is not given
    // out again.
    EXPECT_EQ(g_pIniFile->GetEntry("Trelvik Production", "Next Serial", ""), "8");
}

TEST_F(StationModelFixture, StartWaitsForValidSettingsAnImageAndAnIdleMainWindow) {
    struct Case {
        const char* name;
        const char* key;
        const char* value;
        bool schemeValid;
    };
    // The first two cases break the serial scheme itself. The third leaves it valid and lacks just
    // the image, so `schemeValid` and `startEnabled` differ there.
    for (const Case& c : {Case{"digits out of range", "Serial Digits", "21", false},
                          Case{"next serial not a number", "Next Serial", "1e3", false},
                          Case{"no image", "Image File", "", true}}) {
        SCOPED_TRACE(c.name);
        // Builds the settings anew, so the bad value of one case does not reach the next.
        SetUp();
        g_pIniFile->SetEntry("Trelvik Production", c.key, c.value, true);
        FakeView view;
        FakeHost host;
        StationModel model(view, host, {folder_.WideFolder(), folder_.WideFolder()});
        model.OnOpen();
        EXPECT_EQ(view.screen.schemeValid, c.schemeValid) << view.screen.schemeText;
        EXPECT_FALSE(view.screen.startEnabled);
        // Called although the button is disabled: the model has to refuse by itself, without
        // posting a request or holding the main window.
        model.OnStart();
        EXPECT_EQ(model.Phase(), StationPhase::Stopped);
        EXPECT_EQ(host.posted, "");
        EXPECT_FALSE(host.holding);
    }
    // Back to valid settings and an image, so the busy main window is the one thing left that can
    // prevent the start.
    SetUp();
    FakeView view;
    FakeHost host;
    host.canRun = false;  // the main window runs an operation
    StationModel model(view, host, {folder_.WideFolder(), folder_.WideFolder()});
    model.OnOpen();
    EXPECT_TRUE(view.screen.schemeValid);
    EXPECT_EQ(view.screen.imageInfo, L"9 bytes, CRC-32 CBF43926");
    EXPECT_FALSE(view.screen.startEnabled);
    model.OnStart();
    EXPECT_EQ(host.posted, "");
}

TEST_F(StationModelFixture, TheCounterIsSavedOnlyAsANumberAndOnlyWhileStopped) {
    FakeView view;
    FakeHost host;
    StationModel model(view, host, {folder_.WideFolder(), folder_.WideFolder()});
    model.OnOpen();
    EXPECT_EQ(view.screen.nextSerial, L"VR0007");
    EXPECT_TRUE(view.screen.counterEditable);
    // Nothing, a sign, trailing letters, a format text and a number too large for 64 bits. Each is
    // refused whole, so 12a does not become 12.
    for (const wchar_t* refused : {L"", L"-3", L"12a", L"%s", L"99999999999999999999999"}) {
        EXPECT_FALSE(model.OnSaveNextSerial(refused)) << refused;
    }
    EXPECT_EQ(g_pIniFile->GetEntry("Trelvik Production", "Next Serial", ""), "7");
    // Blanks around the number are accepted but not stored: the file gets 42, and the panel shows
    // it padded to four digits.
    EXPECT_TRUE(model.OnSaveNextSerial(L" 42 "));
    EXPECT_EQ(view.screen.nextSerial, L"VR0042");
    CIniFile written(folder_.WidePath("config.ini"));
    ASSERT_TRUE(written.Load());
    EXPECT_EQ(written.GetEntry("Trelvik Production", "Next Serial", ""), "42");
    // From here the loop saves the counter itself after a passed unit, so an edit by hand is
    // refused and 42 stays.
    model.OnStart();
    EXPECT_FALSE(view.screen.counterEditable);
    EXPECT_FALSE(model.OnSaveNextSerial(L"50"));
    EXPECT_EQ(g_pIniFile->GetEntry("Trelvik Production", "Next Serial", ""), "42");
}

}  // namespace
}  // namespace trelvik::testing
