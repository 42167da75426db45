// How every part of the program reports: the notify rule. With a main dialog, reports are posted
// to it; without one (command-line mode), a failure is recorded in g_dwErrorCode and everything
// else is dropped.
#pragma once

#include <cstdint>
#include <vector>

#include "core/Messages.h"

namespace trelvik {

// What the device side may ask of the main dialog. The window layer implements it; tests
// install a recorder.
class MainDialogPort {
  public:
    virtual ~MainDialogPort() = default;
    // Queues a message to the dialog's window; never waits for the window.
    virtual void PostToDialog(uint32_t message, uint32_t wParam) = 0;
    // Reads the operator's stop flag under its mutex.
    virtual bool ReadStopFlag() = 0;
};

}  // namespace trelvik

// The main dialog; null for the whole run in command-line mode.
extern trelvik::MainDialogPort* g_pMainDlg;
// String identifier of the last failure recorded without a window; the process exit code.
extern uint32_t g_dwErrorCode;

namespace trelvik {

// The notify rule for any message.
void Notify(uint32_t message, uint32_t wParam);

inline void ReportFailure(uint32_t stringId) {
    Notify(WM_OP_FAILED, stringId);
}
inline void ReportFatal(uint32_t stringId) {
    Notify(WM_OP_FATAL, stringId);
}
inline void PostProgress(uint32_t percent) {
    Notify(WM_PROGRESS, percent);
}
// A success is always progress 100 immediately followed by the success identifier.
void ReportSuccess(uint32_t stringId);

// Command-line mode only: one function that hears every report the notify rule drops or stores
// there (progress included), for the command line's machine-readable events. Null: none.
using CommandLineListener = void (*)(uint32_t message, uint32_t wParam);
void SetCommandLineListener(CommandLineListener listener);

// The stop check at the start of every device loop pass: true when the operator asked the
// running operation to stop. Command-line mode has no stop flag.
bool StopRequested();

// Watches the reports of the calling thread while it lives: it keeps the last result (success,
// failure or fatal) and holds that report and every one after it back until Release, so that
// a record of the operation reaches the disk before its result reaches the operator.
class ReportCapture {
  public:
    ReportCapture();
    ~ReportCapture();  // releases what is still held
    ReportCapture(const ReportCapture&) = delete;
    ReportCapture& operator=(const ReportCapture&) = delete;

    // The identifier of the last result report; 0 when none came.
    uint32_t LastResultId() const { return lastResult_; }
    uint32_t LastResultMessage() const { return lastMessage_; }
    // Passes the held reports on, in their order, and stops watching.
    void Release();
    // Sends a report at once, ahead of those held back.
    void PostAhead(uint32_t message, uint32_t wParam);

    // Called by Notify; true when it kept the report.
    bool Take(uint32_t message, uint32_t wParam);

  private:
    struct Held {
        uint32_t message;
        uint32_t wParam;
    };
    ReportCapture* previous_;
    uint32_t lastResult_ = 0;
    uint32_t lastMessage_ = 0;
    bool holding_ = false;
    bool released_ = false;
    std::vector<Held> held_;
};

// While it lives, every report of the calling thread is dropped (a read made only for a backup or
// to learn what a failed write left must not reach the operator's result, nor the command line's
// exit status). With ignoreStop, the operator's stop does not cut it short either: after a stopped
// write the controller is still read back to tell what it holds.
class QuietReports {
  public:
    explicit QuietReports(bool ignoreStop);
    ~QuietReports();
    QuietReports(const QuietReports&) = delete;
    QuietReports& operator=(const QuietReports&) = delete;

    // The identifier of the last failure report dropped; 0 when none came.
    uint32_t LastFailureId() const { return lastFailure_; }
    bool IgnoresStop() const { return ignoreStop_; }
    void Take(uint32_t message, uint32_t wParam);

  private:
    QuietReports* previous_;
    bool ignoreStop_;
    uint32_t lastFailure_ = 0;
};

}  // namespace trelvik
