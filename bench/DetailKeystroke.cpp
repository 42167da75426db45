// From a keystroke in an edit of the detail dialog's LUN page to the re-rendered hex view, on the
// 64 KiB FLASH image read from the simulated card reader: the edit's change notification writes
// the image and the preview, posts the refresh and the scroll, the dialog renders the whole
// listing and steps the view down, and GTK lays the text out and scrolls. Each repetition is one
// keystroke; the median is the figure.
// For comparison, the same listing put into the view one piece at a time, as the original
// control appended it. Run it on a display (scripts/bench-window.sh does).
#include <benchmark/benchmark.h>
#include <wx/app.h>
#include <wx/init.h>
#include <wx/textctrl.h>

#include <chrono>
#include <cstdio>
#include <functional>

#include "core/BuildTarget.h"
#include "platform/Seams.h"
#include "targets/DevTypeInfo.h"
#include "tests/support/SimFixture.h"
#include "tests/wx/WindowDriving.h"
#include "ui/ControlIds.h"
#include "ui/HexListing.h"
#include "ui/OperatorPrompts.h"
#include "wx/BinaryEditCtrl.h"
#include "wx/DetailDlg.h"
#include "wx/TrelvikDlg.h"

namespace {

using Clock = std::chrono::steady_clock;
namespace control = trelvik::control;

class BenchApp final : public wxApp {
  public:
    bool OnInit() override { return true; }
};

CTrelvikDlg* g_dialog = nullptr;

using trelvik::testing::ClickButton;
using trelvik::testing::CloseOperatorWindow;
using trelvik::testing::PumpEventsUntil;

// Takes every queued event: the refresh, the scroll message and each of its line steps.
void TakeQueuedEvents() {
    while (wxTheApp->HasPendingEvents()) {
        wxTheApp->ProcessPendingEvents();
    }
}

void Keystrokes(benchmark::State& state, int editId, const wchar_t* a, const wchar_t* b) {
    CDetailDlg* detail = g_dialog->DetailDialog();
    auto* edit = dynamic_cast<wxTextCtrl*>(detail->FindWindow(editId));
    CBinaryEditCtrl* hex = detail->HexView();
    bool flip = false;
    for (auto _ : state) {
        const int renders = detail->HexRenders();
        // A typed character: the edit's text changes and it notifies at once.
        edit->SetValue(flip ? a : b);
        flip = !flip;
        TakeQueuedEvents();
        // GTK lays the new text out, scrolls to the top line and paints.
        while (hex->ScrollPending()) {
            wxTheApp->Yield(true);
        }
        hex->Update();
        if (detail->HexRenders() != renders + 1) {
            state.SkipWithError("the hex view was not rendered once");
            break;
        }
    }
}

void BM_KeystrokeInInquiryVendor(benchmark::State& state) {
    Keystrokes(state, control::kInquiryVendor, L"Vostrel", L"Vostrex");
}
BENCHMARK(BM_KeystrokeInInquiryVendor)
    ->Iterations(1)
    ->Repetitions(200)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);

void BM_KeystrokeInLunString(benchmark::State& state) {
    Keystrokes(state, control::kLunStringBase + 1, L"AB", L"ABC");
}
BENCHMARK(BM_KeystrokeInLunString)
    ->Iterations(1)
    ->Repetitions(200)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);

// The listing alone, built once.
void BM_BuildListing(benchmark::State& state) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            trelvik::HexListing(g_pDevTypeInfo->ImageData, g_pDevTypeInfo->ImageRecord));
    }
}
BENCHMARK(BM_BuildListing)->Unit(benchmark::kMicrosecond);

// The view filled one piece at a time (header, then per line the offset, eight bytes, "; " and
// eight characters), against the whole text set once.
void BM_ViewAppendedPieceByPiece(benchmark::State& state) {
    CBinaryEditCtrl* hex = g_dialog->DetailDialog()->HexView();
    const std::wstring text =
        trelvik::HexListing(g_pDevTypeInfo->ImageData, g_pDevTypeInfo->ImageRecord);
    for (auto _ : state) {
        hex->ChangeValue(wxEmptyString);
        size_t at = 0;
        while (at < text.size()) {
            // Pieces of at most eight characters stand in for the 64 x 18 + 1 appends.
            const size_t length = std::min<size_t>(8, text.size() - at);
            hex->AppendText(text.substr(at, length));
            at += length;
        }
        hex->Update();
    }
}
BENCHMARK(BM_ViewAppendedPieceByPiece)->Unit(benchmark::kMillisecond);

void BM_ViewSetWhole(benchmark::State& state) {
    CBinaryEditCtrl* hex = g_dialog->DetailDialog()->HexView();
    const std::wstring text =
        trelvik::HexListing(g_pDevTypeInfo->ImageData, g_pDevTypeInfo->ImageRecord);
    for (auto _ : state) {
        hex->ShowText(text);
        while (hex->ScrollPending()) {
            wxTheApp->Yield(true);
        }
        hex->Update();
    }
}
BENCHMARK(BM_ViewSetWhole)->Unit(benchmark::kMillisecond);

// The operator window after a Read of the 64 KiB flash, with the detail dialog shown.
bool OpenDetailAfterRead() {
    int results = 0;
    trelvik::SetMessageBoxHandler([&](const trelvik::MessageBoxRequest& request) {
        ++results;
        std::printf("box: %ls\n", request.text.c_str());
        return trelvik::BoxAnswer::Ok;
    });
    g_dialog =
        new CTrelvikDlg(nullptr, trelvik::BuildTargetInfo::OfThisBuild(), g_pDevTypeInfo.get());
    g_dialog->Show();
    if (!PumpEventsUntil([&] { return g_dialog->DetailDialog() != nullptr; },
                         std::chrono::seconds(20))) {
        std::fprintf(stderr, "the window did not become ready\n");
        return false;
    }
    ClickButton(g_dialog, control::kRead);
    if (!PumpEventsUntil([&] { return results == 1 && !g_dialog->Model().RequestInFlight(); },
                         std::chrono::seconds(60))) {
        std::fprintf(stderr, "the read did not finish\n");
        return false;
    }
    ClickButton(g_dialog, control::kDetail);
    PumpEventsUntil([] { return false; }, std::chrono::seconds(1));
    if (g_pDevTypeInfo->ImageData.size() != 64 * 1024 || !g_pDevTypeInfo->ImageRecord) {
        std::fprintf(stderr, "no 64 KiB image with a record\n");
        return false;
    }
    return true;
}

int Run(int argc, char** argv) {
    trelvik::testing::SimFixture sim("controller usb-stor flash=64K\n");
    trelvik::platform::SetExecutableFolderForTesting(
        trelvik::testing::SimFixture::BinFolder().wstring() + L"/");
    CreateDevTypeInfo();
    int status = 1;
    if (OpenDetailAfterRead()) {
        benchmark::Initialize(&argc, argv);
        benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
        status = 0;
    }
    CloseOperatorWindow(g_dialog);
    ReleaseDevTypeInfo();
    trelvik::platform::SetExecutableFolderForTesting(std::nullopt);
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    wxApp::SetInstance(new BenchApp);
    int one = 1;
    if (!wxEntryStart(one, argv)) {
        std::fprintf(stderr, "detail_keystroke_bench needs a display\n");
        return 1;
    }
    wxTheApp->CallOnInit();
    const int status = Run(argc, argv);
    wxTheApp->OnExit();
    wxEntryCleanup();
    return status;
}
