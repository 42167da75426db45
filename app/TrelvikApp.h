// The process: start-up decides between the command line and the window; shutdown releases
// everything in a fixed order and turns the recorded error into the exit code.
#pragma once

#include <cstdint>
#include <string>

#include "app/CommandLine.h"

class CTrelvikApp : public CParseArg {
  public:
    // Start-up with the whole command line, program path included. Always false: the process
    // then goes straight to ExitInstance.
    bool InitInstance(const std::wstring& commandLine);
    // Shutdown; returns g_dwErrorCode.
    uint32_t ExitInstance();
    // True when window mode could not show its window (the reason went to standard error).
    bool WindowFailed() const { return windowFailed_; }

  private:
    // Loads the window module beside the program and runs the operator window.
    void RunOperatorWindow();
    void WindowFailed(const std::wstring& reason);

    bool windowFailed_ = false;
};

namespace trelvik {

// The process exit status for g_dwErrorCode on this host (platform::ExitStatusFor): the whole
// identifier on Windows; on POSIX 0 for success, the low byte otherwise, never 0 for a failure.
int ExitStatusFor(uint32_t errorCode);
// The exit status when window mode could not show its window; no identifier has it as its low
// byte.
inline constexpr int kWindowFailedStatus = 1;
// The one standard-error line of a failing command: "<id> <text>", line breaks folded.
std::wstring ErrorLineFor(uint32_t errorCode);

}  // namespace trelvik
