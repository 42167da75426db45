// The station's requests through the main dialog's real worker, without a window: the answers
// come to the station's own channel, and a unit whose station has gone is accounted for by the
// main dialog.
#include <gtest/gtest.h>

#include "tests/ui/MainDialogFixture.h"

namespace trelvik::testing {
namespace {

using namespace control;

// ---- The station's requests, through the real worker ----------------------------------------

// The station window's queue, which the test thread takes as the window's thread would.
class RecordingStationView final : public StationView {
  public:
    void ShowScreen(const StationScreen& screen) override { screens_.push_back(screen); }
    void CloseStation() override {}
    void ShowClosing() override {}
    void Queue(WindowMessage message) override {
        {
            std::lock_guard lock(mutex_);
            queue_.push_back(std::move(message));
        }
        posted_.notify_one();
    }
    std::optional<WindowMessage> Take(std::chrono::steady_clock::time_point deadline) {
        std::unique_lock lock(mutex_);
        if (!posted_.wait_until(lock, deadline, [this] { return !queue_.empty(); })) {
            return std::nullopt;
        }
        WindowMessage message = std::move(queue_.front());
        queue_.pop_front();
        return message;
    }
    std::vector<StationScreen> screens_;

  private:
    std::mutex mutex_;
    std::condition_variable posted_;
    std::deque<WindowMessage> queue_;
};

class StationHostFixture : public MainDialogModelFixture {
  protected:
    // The production settings of a counter VT{6 digits} from 100, and a log that has reserved
    // VT000140 already.
    void PrepareProduction() {
        g_pIniFile = std::make_unique<CIniFile>(programFolder_.WidePath("config.ini"));
        g_pIniFile->SetEntry("Trelvik Production", "Serial Prefix", "VT", true);
        g_pIniFile->SetEntry("Trelvik Production", "Serial Digits", "6", true);
        g_pIniFile->SetEntry("Trelvik Production", "Next Serial", "100", true);
        ProductionRecord started;
        started.operation = L"program";
        started.serial = L"VT000140";
        started.outcome = L"started";
        ASSERT_TRUE(ProductionLog(log_).Append(started));
    }

    // Opens a station on the main window and takes messages until its next serial is known.
    std::wstring PeekThroughTheWorker() {
        PrepareProduction();
        RecordingStationView view;
        StationModel station(view, *model_,
                             {programFolder_.WideFolder(), programFolder_.WideFolder()});
        model_->AttachStation(&station);
        station.OnOpen();
        EXPECT_EQ(station.Screen().nextSerial, StationModel::kReadingTheLog);
        // The answer comes to the station's own queue, never through the main window's.
        const size_t mainTaken = taken_.size();
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (station.Screen().nextSerial == StationModel::kReadingTheLog) {
            std::optional<WindowMessage> message = view.Take(deadline);
            if (!message) {
                ADD_FAILURE() << "the peek never came back";
                break;
            }
            station.OnMessage(message->message, message->wParam, message->reply);
        }
        EXPECT_EQ(taken_.size(), mainTaken);
        while (const std::optional<PostedMessage> mine =
                   view_.Take(std::chrono::steady_clock::now())) {
            EXPECT_NE(mine->message, WM_NEXT_SERIAL_PEEKED)
                << "the main window was told of the peek";
        }
        model_->AttachStation(nullptr);
        return station.Screen().nextSerial;
    }

    const std::wstring log_ = programFolder_.WidePath("production.csv");
};

TEST_F(StationHostFixture, TheWorkerReadsTheNextSerialFromTheLogForTheStation) {
    Open();
    EXPECT_EQ(PeekThroughTheWorker(), L"VT000141") << "past the log's highest";
    CloseAndWait();
}

// The peek needs the log alone: a station opened on a worker that found no library is not left
// reading the log for ever.
TEST_F(StationHostFixture, AWorkerWithoutTheLibraryReadsTheNextSerialToo) {
    StartFixture(kOneController, kTargetFlashUsb, /*withLibrary=*/false);
    OpenDialog(kFlashUsb);
    EXPECT_EQ(PeekThroughTheWorker(), L"VT000141");
    CloseAndWait();
}

// The station window closed while its unit was programmed: its channel then leads to the main
// window, which saves the unit's "Next Serial", and like the station it waits for the log's
// lock first.
TEST_F(StationHostFixture, AUnitWhoseStationClosedSavesNextSerialUnderTheLogsLock) {
    Open();
    RunDevice(kRead);
    const std::vector<uint8_t>& image = g_pDevTypeInfo->ImageData;
    const auto unit = programFolder_.Write("unit.bin", std::string(image.begin(), image.end()));
    ASSERT_NO_FATAL_FAILURE(PrepareProduction());
    // What a station's channel leads to once its window has gone.
    auto orphaned = std::make_shared<WindowChannel>(*model_->StationHeir());
    ASSERT_TRUE(model_->PostStationRequest(
        WM_THREAD_PROGRAM_UNIT,
        StationJob{unit.wstring(), SerialCounter{L"VT", 6, 100, 1, std::nullopt}, log_}, orphaned));
    // The unit's reports, up to its end, which stays queued.
    const size_t boxes = boxes_.size();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    std::optional<PostedMessage> end;
    while ((end = view_.Take(deadline)) && end->message != WM_UNIT_PROGRAMMED) {
        model_->OnMessage(end->message, end->wParam, end->reply);
        EXPECT_EQ(boxes_.size(), boxes) << "the unit's own reports are no box of this window";
    }
    ASSERT_TRUE(end) << "the unit never ended";
    const auto* result = std::get_if<UnitResult>(&end->reply);
    ASSERT_NE(result, nullptr) << "the end carries the unit's result";
    ASSERT_EQ(result->serial, L"VT000141")
        << result->resultId << " " << platform::WideToNative(result->detail);

    EXPECT_TRUE(WaitsForTheLock(
        log_, [&] { model_->OnMessage(end->message, end->wParam, end->reply); },
        [&] { programFolder_.Write("config.ini", "[Trelvik Production]\r\nNext Serial=500\r\n"); }))
        << "saved while another program held the log's lock";
    EXPECT_EQ(g_pIniFile->GetEntry("Trelvik Production", "Next Serial", ""), "500");
    CloseAndWait();
}

}  // namespace
}  // namespace trelvik::testing
