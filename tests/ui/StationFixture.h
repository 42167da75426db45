// The station's model over a recording view and a stand-in for the main window, which plays the
// worker: the tests hand the model what the worker would answer.
#pragma once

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

// Where a station's answers go once it has gone.
class RecordingHeir final : public ChannelEnd {
  public:
    void Queue(WindowMessage message) override { queued.push_back(message.message); }
    bool ReadStopFlag() override { return false; }
    std::vector<uint32_t> queued;
};

class FakeHost final : public StationHost {
  public:
    bool StationCanRun() const override { return canRun; }
    void SetStationRunning(bool running) override { holding = running; }
    bool PostStationRequest(uint32_t request, WorkerJob job,
                            std::shared_ptr<WorkerClient> from) override {
        replyTo = std::move(from);
        switch (request) {
            case WM_THREAD_COUNT_DEVICES:
                posted += "count ";
                return true;
            case WM_THREAD_PROGRAM_UNIT:
                posted += "program ";
                lastJob = std::get<StationJob>(std::move(job));
                return true;
            case WM_THREAD_PEEK_NEXT_SERIAL:
                posted += "peek ";
                lastPeekJob = std::get<SerialPeekJob>(std::move(job));
                if (onPeek) {
                    onPeek();
                }
                return true;
            default:
                ADD_FAILURE() << "not a request of the station: " << request;
                return false;
        }
    }
    void StationRequestEnded(uint32_t request) override { ended.push_back(request); }
    bool StationPeekAnswered() override { return newestPeek; }
    ChannelEnd* StationHeir() override { return &heir; }
    void RequestStop() override { stopRequested = true; }
    bool ReadStopFlag() override { return stopRequested; }
    std::wstring ImageProblem(std::span<const uint8_t>) const override { return imageProblem; }
    std::wstring AcceptedDownloadFile() const override { return downloadFile; }
    // What the worker's peek found.
    SerialPeek Peek() const { return {peek, peekHighest}; }

    bool canRun = true;
    bool holding = false;
    std::wstring imageProblem;
    std::wstring downloadFile;
    bool stopRequested = false;
    std::string posted;
    StationJob lastJob;
    UnitResult unit;
    SerialPeekJob lastPeekJob;
    // The channel the station's last request answers to.
    std::shared_ptr<WorkerClient> replyTo;
    std::vector<uint32_t> ended;
    bool newestPeek = true;
    RecordingHeir heir;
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
    void Queue(WindowMessage message) override { queued.push_back(std::move(message)); }
    int closingShown = 0;
    std::vector<WindowMessage> queued;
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

inline UnitResult Passed(std::wstring serial, uint64_t next, PeekedSerial after) {
    UnitResult unit;
    unit.passed = true;
    unit.resultId = 41754;
    unit.serial = std::move(serial);
    unit.nextSerialNumber = next;
    unit.peekAfter = SerialPeek{std::move(after), unit.serial};
    return unit;
}

inline UnitResult PeekAnswer(PeekedSerial answer) {
    UnitResult unit;
    unit.peekAfter = SerialPeek{std::move(answer), L""};
    return unit;
}

inline UnitResult Failed(uint32_t id, std::wstring serial, std::wstring detail = {}) {
    UnitResult unit;
    unit.resultId = id;
    unit.serial = std::move(serial);
    unit.detail = std::move(detail);
    return unit;
}

// What a unit the operator stopped leaves: the step that noticed the stop reported a failure.
inline UnitResult Stopped(std::wstring serial, std::wstring holds) {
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
        model.OnNextSerialPeeked(host.Peek());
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
                    model.OnUnitProgrammed(host.unit);
                    break;
                case Do::Peek:
                    host.peek = step.unit.peekAfter->next;
                    host.peekHighest = step.unit.peekAfter->highestReserved;
                    model.OnNextSerialPeeked(host.Peek());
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

}  // namespace trelvik::testing
