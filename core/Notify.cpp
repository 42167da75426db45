#include "core/Notify.h"

trelvik::MainDialogPort* g_pMainDlg = nullptr;
uint32_t g_dwErrorCode = 0;

namespace trelvik {
namespace {

thread_local ReportCapture* t_capture = nullptr;
thread_local QuietReports* t_quiet = nullptr;
CommandLineListener g_commandLineListener = nullptr;

bool IsResult(uint32_t message) {
    return message == WM_OP_FAILED || message == WM_OP_FATAL || message == WM_OP_SUCCEEDED;
}

void Dispatch(uint32_t message, uint32_t wParam) {
    if (g_pMainDlg != nullptr) {
        g_pMainDlg->PostToDialog(message, wParam);
        return;
    }
    if (message == WM_OP_FAILED || message == WM_OP_FATAL) {
        g_dwErrorCode = wParam;
    }
    if (g_commandLineListener != nullptr) {
        g_commandLineListener(message, wParam);
    }
}

}  // namespace

void SetCommandLineListener(CommandLineListener listener) {
    g_commandLineListener = listener;
}

ReportCapture::ReportCapture() : previous_(t_capture) {
    t_capture = this;
}

ReportCapture::~ReportCapture() {
    Release();
}

// Reports before the first result pass through (false). From that result on all are held, because
// a later one sent directly would overtake it.
bool ReportCapture::Take(uint32_t message, uint32_t wParam) {
    if (IsResult(message)) {
        lastResult_ = wParam;
        lastMessage_ = message;
        holding_ = true;
    }
    // Without a window the result lands in g_dwErrorCode, which the process reports only at its
    // end: nothing needs holding there.
    if (!holding_ || g_pMainDlg == nullptr) {
        return false;
    }
    held_.push_back({message, wParam});
    return true;
}

void ReportCapture::Release() {
    if (released_) {
        return;
    }
    // Unhooking comes before the loop; otherwise Notify would hand each report back to this
    // capture and grow held_ while it is walked. An outer capture may still take them.
    released_ = true;
    t_capture = previous_;
    for (const Held& report : held_) {
        Notify(report.message, report.wParam);
    }
    held_.clear();
}

void ReportCapture::PostAhead(uint32_t message, uint32_t wParam) {
    Dispatch(message, wParam);
}

void Notify(uint32_t message, uint32_t wParam) {
    if (t_quiet != nullptr) {
        t_quiet->Take(message, wParam);
        return;
    }
    if (t_capture != nullptr && t_capture->Take(message, wParam)) {
        return;
    }
    Dispatch(message, wParam);
}

void ReportSuccess(uint32_t stringId) {
    Notify(WM_PROGRESS, 100);
    Notify(WM_OP_SUCCEEDED, stringId);
}

bool StopRequested() {
    if (t_quiet != nullptr && t_quiet->IgnoresStop()) {
        return false;
    }
    return g_pMainDlg != nullptr && g_pMainDlg->ReadStopFlag();
}

QuietReports::QuietReports(bool ignoreStop) : previous_(t_quiet), ignoreStop_(ignoreStop) {
    t_quiet = this;
}

QuietReports::~QuietReports() {
    t_quiet = previous_;
}

void QuietReports::Take(uint32_t message, uint32_t wParam) {
    if (message == WM_OP_FAILED || message == WM_OP_FATAL) {
        lastFailure_ = wParam;
    }
}

}  // namespace trelvik
