// Start-up time and peak memory of the operator window against a minimal wx dialog, in one
// program so that both pay the same loading: `window_first_paint trelvik` opens the operator
// window against the simulated card reader, `window_first_paint minimal` a dialog with one
// button. Each prints the time from its start to the dialog's first paint, then, half a second
// later, its peak resident memory, and ends. The start is the CLOCK_MONOTONIC time in
// nanoseconds that the caller puts in TRELVIK_BENCH_START_NS just before starting the program
// (bench/window_start.py does); without it, the program's own start.
#include <wx/app.h>
#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/image.h>
#include <wx/init.h>
#include <wx/sizer.h>
#include <wx/timer.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "core/BuildTarget.h"
#include "platform/Seams.h"
#include "platform/Text.h"
#include "targets/DevTypeInfo.h"
#include "ui/OperatorPrompts.h"
#include "wx/TrelvikDlg.h"

namespace {

using Clock = std::chrono::steady_clock;  // CLOCK_MONOTONIC on Linux

Clock::time_point StartTime() {
    if (const char* start = std::getenv("TRELVIK_BENCH_START_NS")) {
        return Clock::time_point(std::chrono::nanoseconds(std::stoll(start)));
    }
    return Clock::now();
}

const Clock::time_point g_start = StartTime();

long PeakKibibytes() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0) {
            return std::stol(line.substr(6));
        }
    }
    return 0;
}

class BenchApp final : public wxApp {
  public:
    explicit BenchApp(bool trelvik) : trelvik_(trelvik) {}

    bool OnInit() override {
        if (trelvik_) {
            wxImage::AddHandler(new wxPNGHandler);
            dialog_ = new CTrelvikDlg(nullptr, trelvik::BuildTargetInfo::OfThisBuild(),
                                      g_pDevTypeInfo.get());
        } else {
            dialog_ = new wxDialog(nullptr, wxID_ANY, "Minimal wx dialog");
            auto* sizer = new wxBoxSizer(wxVERTICAL);
            sizer->Add(new wxButton(dialog_, wxID_CANCEL, "Close"), 0, wxALL, 20);
            dialog_->SetSizerAndFit(sizer);
        }
        dialog_->Bind(wxEVT_PAINT, [this](wxPaintEvent& event) {
            if (!painted_) {
                painted_ = true;
                std::printf(
                    "first paint %.1f ms\n",
                    std::chrono::duration<double, std::milli>(Clock::now() - g_start).count());
                timer_.StartOnce(500);
            }
            event.Skip();
        });
        timer_.Bind(wxEVT_TIMER, [this](wxTimerEvent&) {
            std::printf("peak RSS %.1f MB\n", PeakKibibytes() / 1024.0);
            std::fflush(stdout);
            std::_Exit(0);  // the figures are out; how the program ends is not measured
        });
        dialog_->Show();
        return true;
    }

  private:
    bool trelvik_;
    wxDialog* dialog_ = nullptr;
    bool painted_ = false;
    wxTimer timer_;
};

}  // namespace

int main(int argc, char** argv) {
    const bool trelvik = argc > 1 && std::string(argv[1]) == "trelvik";
    if (trelvik) {
        const char* bin = std::getenv("TRELVIK_BIN_DIR");
        if (bin == nullptr) {
            std::fprintf(stderr, "TRELVIK_BIN_DIR must name the card-reader library's folder\n");
            return 1;
        }
        trelvik::platform::SetExecutableFolderForTesting(trelvik::platform::NativeToWide(bin) +
                                                         L"/");
        CreateDevTypeInfo();
        trelvik::SetMessageBoxHandler(
            [](const trelvik::MessageBoxRequest&) { return trelvik::BoxAnswer::Ok; });
    }
    wxApp::SetInstance(new BenchApp(trelvik));
    return wxEntry(argc, argv);
}
