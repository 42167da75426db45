// How live the operator window stays while the worker programs the flash: a 64 KiB Update
// against the simulated card reader with realistic per-call latency and the real fixed waits,
// while a 10 ms timer runs on the window's thread. Prints the largest gap between two timer
// events. Run it on a display (scripts/bench-window.sh does).
#include <wx/app.h>
#include <wx/init.h>
#include <wx/timer.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <vector>

#include "core/BuildTarget.h"
#include "platform/Seams.h"
#include "targets/DevTypeInfo.h"
#include "tests/support/SimFixture.h"
#include "tests/wx/WindowDriving.h"
#include "ui/ControlIds.h"
#include "ui/OperatorPrompts.h"
#include "wx/TrelvikDlg.h"

namespace {

using Clock = std::chrono::steady_clock;

// One USB request costs about a millisecond; erasing the 64 KiB sector, programming a 4 KiB
// block and reading it back cost what a serial flash behind such a controller takes.
constexpr const char* kRealisticController =
    "controller usb-stor flash=64K mode=2\n"
    "latency * ms=1\n"
    "latency VSEraseFlash2 ms=400\n"
    "latency VSWriteFlash2 ms=20\n"
    "latency VSReadFlash2 ms=6\n";

using trelvik::testing::ClickButton;
using trelvik::testing::CloseOperatorWindow;
using trelvik::testing::PumpEventsUntil;

class BenchApp final : public wxApp {
  public:
    bool OnInit() override { return true; }
};

int Run() {
    trelvik::testing::SimFixture sim(kRealisticController);
    trelvik::platform::SetExecutableFolderForTesting(
        trelvik::testing::SimFixture::BinFolder().wstring() + L"/");
    CreateDevTypeInfo();
    int results = 0;
    trelvik::SetMessageBoxHandler([&](const trelvik::MessageBoxRequest& request) {
        ++results;
        std::printf("box: %ls\n", request.text.c_str());
        return trelvik::BoxAnswer::Ok;
    });

    auto* dialog =
        new CTrelvikDlg(nullptr, trelvik::BuildTargetInfo::OfThisBuild(), g_pDevTypeInfo.get());
    dialog->Show();
    const wxString templateTitle = dialog->GetTitle();
    if (!PumpEventsUntil([&] { return dialog->GetTitle() != templateTitle; },
                         std::chrono::seconds(20))) {
        std::fprintf(stderr, "the window did not become ready\n");
        return 1;
    }
    ClickButton(dialog, trelvik::control::kRead);
    if (!PumpEventsUntil([&] { return results == 1 && !dialog->Model().RequestInFlight(); },
                         std::chrono::seconds(60))) {
        std::fprintf(stderr, "the read did not finish\n");
        return 1;
    }

    std::vector<Clock::time_point> ticks;
    wxTimer timer;
    timer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) { ticks.push_back(Clock::now()); });
    timer.Start(10);
    const auto start = Clock::now();
    ClickButton(dialog, trelvik::control::kUpdate);
    const bool done =
        PumpEventsUntil([&] { return results == 2 && !dialog->Model().RequestInFlight(); },
                        std::chrono::seconds(120));
    const auto end = Clock::now();
    timer.Stop();
    if (!done) {
        std::fprintf(stderr, "the update did not finish\n");
        return 1;
    }

    // The gaps between the click, every timer event and the end, with where each one ended.
    std::vector<std::pair<double, double>> gaps;  // (gap, end of the gap), in ms
    auto since = [&](Clock::time_point t) {
        return std::chrono::duration<double, std::milli>(t - start).count();
    };
    Clock::time_point previous = start;
    for (Clock::time_point tick : ticks) {
        gaps.emplace_back(since(tick) - since(previous), since(tick));
        previous = tick;
    }
    gaps.emplace_back(since(end) - since(previous), since(end));
    std::sort(gaps.rbegin(), gaps.rend());
    std::printf(
        "64 KiB Update: %.2f s, %zu timer events (every 10 ms asked), largest gap %.1f ms\n",
        std::chrono::duration<double>(end - start).count(), ticks.size(), gaps[0].first);
    for (size_t i = 0; i < std::min<size_t>(3, gaps.size()); ++i) {
        std::printf("  gap %.1f ms ending %.0f ms after the click\n", gaps[i].first,
                    gaps[i].second);
    }

    CloseOperatorWindow(dialog);
    ReleaseDevTypeInfo();
    trelvik::platform::SetExecutableFolderForTesting(std::nullopt);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    wxApp::SetInstance(new BenchApp);
    if (!wxEntryStart(argc, argv)) {
        std::fprintf(stderr, "window_responsiveness_bench needs a display\n");
        return 1;
    }
    wxTheApp->CallOnInit();
    const int status = Run();
    wxTheApp->OnExit();
    wxEntryCleanup();
    return status;
}
