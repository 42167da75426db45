// How every part of the program reports: to a sink that its caller hands in. The flows keep the
// notify rule (progress, then one result; a success is progress 100 and its identifier); where
// the reports go is the sink's business: the window's posts them to the window, the command
// line's keeps the failure for the exit status, a quiet one drops them, tests record them.
#pragma once

#include <cstdint>
#include <vector>

#include "core/Messages.h"

// String identifier of the last failure recorded without a window; the process exit code.
extern uint32_t g_dwErrorCode;

namespace trelvik {

class Reports {
  public:
    Reports() = default;
    Reports(const Reports&) = delete;
    Reports& operator=(const Reports&) = delete;
    virtual ~Reports() = default;

    // One report; never waits for whoever reads it.
    virtual void Post(uint32_t message, uint32_t wParam) = 0;
    // The stop check at the start of every device loop pass: true when the operator asked the
    // running operation to stop.
    virtual bool StopRequested() = 0;

    void Failure(uint32_t stringId) { Post(WM_OP_FAILED, stringId); }
    void Fatal(uint32_t stringId) { Post(WM_OP_FATAL, stringId); }
    void Progress(uint32_t percent) { Post(WM_PROGRESS, percent); }
    // A success is always progress 100 immediately followed by the success identifier.
    void Success(uint32_t stringId) {
        Post(WM_PROGRESS, 100);
        Post(WM_OP_SUCCEEDED, stringId);
    }
};

// The command line's rule: a failure is recorded in g_dwErrorCode, everything else is dropped,
// and nothing stops an operation.
class CommandLineReports final : public Reports {
  public:
    void Post(uint32_t message, uint32_t wParam) override;
    bool StopRequested() override { return false; }
};

// The sink of a part that was handed none: the command line's rule.
Reports& CommandLineRule();

// Holds a result report and every one after it back until Release, so that a record of the
// operation reaches the disk before its result reaches anyone; keeps the last result.
class HeldReports final : public Reports {
  public:
    explicit HeldReports(Reports& outer) : outer_(outer) {}
    ~HeldReports() override { Release(); }

    void Post(uint32_t message, uint32_t wParam) override;
    bool StopRequested() override { return outer_.StopRequested(); }

    // The identifier of the last result report; 0 when none came.
    uint32_t LastResultId() const { return lastResult_; }
    uint32_t LastResultMessage() const { return lastMessage_; }
    bool Passed() const { return lastMessage_ == WM_OP_SUCCEEDED; }
    // Passes the held reports on, in their order; later reports pass at once.
    void Release();
    // Sends a report at once, ahead of those held back.
    void PostAhead(uint32_t message, uint32_t wParam) { outer_.Post(message, wParam); }

  private:
    struct Held {
        uint32_t message;
        uint32_t wParam;
    };
    Reports& outer_;
    uint32_t lastResult_ = 0;
    uint32_t lastMessage_ = 0;
    bool holding_ = false;
    bool released_ = false;
    std::vector<Held> held_;
};

// Drops every report (a read made only for a backup or to learn what a failed write left must
// not reach the operator's result, nor the command line's exit status). With ignoreStop, the
// operator's stop does not cut it short either: after a stopped write the controller is still
// read back to tell what it holds.
class QuietReports final : public Reports {
  public:
    QuietReports(Reports& outer, bool ignoreStop) : outer_(outer), ignoreStop_(ignoreStop) {}

    void Post(uint32_t message, uint32_t wParam) override;
    bool StopRequested() override { return !ignoreStop_ && outer_.StopRequested(); }

    // The identifier of the last failure report dropped; 0 when none came.
    uint32_t LastFailureId() const { return lastFailure_; }

  private:
    Reports& outer_;
    bool ignoreStop_;
    uint32_t lastFailure_ = 0;
};

}  // namespace trelvik
