// One child run of the station (a unit's `--json --at <location> -P <image>`, or a `--list`):
// a thread of its own reads the child's lines as they come and, at the end of its output, its
// exit status; the window's thread takes what has come so far, without waiting.
#pragma once

#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/ChildProcess.h"

namespace trelvik {

class ChildRun {
  public:
    // Starts the program; Started() is false when it could not be.
    ChildRun(const std::vector<std::wstring>& argv, platform::ChildOptions options);
    // A child still running is killed: its owner has gone.
    ~ChildRun();
    ChildRun(const ChildRun&) = delete;
    ChildRun& operator=(const ChildRun&) = delete;

    bool Started() const { return child_ != nullptr; }
    // The lines that have come since the last call, in order.
    std::vector<std::string> TakeLines();
    // True once the output has ended and the child's end was seen; every line was taken when
    // TakeLines, called after this turned true, answers nothing more.
    bool Ended() const;
    // The exit status once ended (nullopt: the end could not be observed).
    std::optional<int> ExitStatus() const;
    // Asks the child to stop ("stop" on its standard input).
    void AskToStop();
    // Ends it at once.
    void Kill();
    // Waits for its end, at most `limit`; true when it has ended.
    bool WaitForEnd(std::chrono::milliseconds limit) const;
    std::chrono::steady_clock::time_point StartTime() const { return started_; }
    std::chrono::steady_clock::time_point EndTime() const;

  private:
    void ReadUntilEnd();

    std::unique_ptr<platform::ChildProcess> child_;
    std::chrono::steady_clock::time_point started_;
    mutable std::mutex mutex_;
    std::vector<std::string> lines_;
    bool ended_ = false;
    std::optional<int> status_;
    std::chrono::steady_clock::time_point endedAt_;
    std::thread reader_;
};

}  // namespace trelvik
