// trelvik.exe is a console program, so that a production script sees its error line and waits
// for its exit code. Started on a console of its own (from Explorer), the window lets that
// console go instead of leaving an empty console window behind it; started from a shell, the
// console it shares stays.
#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "tests/support/ProgramFolder.h"
#include "tests/support/SimFixture.h"
#include "tests/support/TempFolder.h"

namespace trelvik::testing {
namespace {

struct WindowSearch {
    DWORD processId;
    HWND window;
};

BOOL CALLBACK TakeVisibleWindowOf(HWND window, LPARAM searchAddress) {
    auto* search = reinterpret_cast<WindowSearch*>(searchAddress);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    if (owner == search->processId && IsWindowVisible(window)) {
        search->window = window;
        return FALSE;
    }
    return TRUE;
}

// The program with no command, in a folder of its own beside the card-reader library.
class WindowProgram {
  public:
    explicit WindowProgram(DWORD creationFlags) {
        const std::wstring path = CopyProgram(folder_.path()).wstring();
        std::wstring commandLine = L"\"" + path + L"\"";
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        started_ =
            CreateProcessW(path.c_str(), commandLine.data(), nullptr, nullptr, FALSE, creationFlags,
                           nullptr, folder_.path().wstring().c_str(), &startup, &process_);
    }
    WindowProgram(const WindowProgram&) = delete;
    WindowProgram& operator=(const WindowProgram&) = delete;
    ~WindowProgram() {
        if (started_) {
            if (WaitForSingleObject(process_.hProcess, 0) == WAIT_TIMEOUT) {
                TerminateProcess(process_.hProcess, 99);
                WaitForSingleObject(process_.hProcess, 10000);
            }
            CloseHandle(process_.hThread);
            CloseHandle(process_.hProcess);
        }
    }

    bool Started() const { return started_ != FALSE; }
    DWORD Id() const { return process_.dwProcessId; }

    // Its first visible top-level window; null when none shows within a minute.
    HWND WaitForWindow() const {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (std::chrono::steady_clock::now() < deadline) {
            WindowSearch search{process_.dwProcessId, nullptr};
            EnumWindows(TakeVisibleWindowOf, reinterpret_cast<LPARAM>(&search));
            if (search.window != nullptr) {
                return search.window;
            }
            if (WaitForSingleObject(process_.hProcess, 100) == WAIT_OBJECT_0) {
                return nullptr;
            }
        }
        return nullptr;
    }

    // Closes the window as its close box does and returns the exit code; -1 when the program
    // does not end within half a minute.
    long CloseAndWait(HWND window) const {
        PostMessageW(window, WM_CLOSE, 0, 0);
        if (WaitForSingleObject(process_.hProcess, 30000) != WAIT_OBJECT_0) {
            return -1;
        }
        DWORD code = 0;
        GetExitCodeProcess(process_.hProcess, &code);
        return static_cast<long>(code);
    }

  private:
    TempFolder folder_;
    PROCESS_INFORMATION process_{};
    BOOL started_ = FALSE;
};

// True when the process is attached to a console: only then can another process attach to it.
bool HasConsole(DWORD processId) {
    FreeConsole();
    const bool attached = AttachConsole(processId) != FALSE;
    FreeConsole();
    return attached;
}

TEST(Console, ProgramAloneOnItsConsoleLetsItGoWhenTheWindowOpens) {
    SimFixture sim;
    WindowProgram program(CREATE_NEW_CONSOLE);
    ASSERT_TRUE(program.Started()) << GetLastError();
    HWND window = program.WaitForWindow();
    ASSERT_NE(window, nullptr) << "the operator window did not open";
    EXPECT_FALSE(HasConsole(program.Id())) << "the console window stays beside the window";
    EXPECT_EQ(program.CloseAndWait(window), 0);
}

TEST(Console, ProgramSharingTheShellsConsoleKeepsIt) {
    SimFixture sim;
    FreeConsole();
    ASSERT_TRUE(AllocConsole());  // the shell's console, which the program inherits
    WindowProgram program(0);
    ASSERT_TRUE(program.Started()) << GetLastError();
    HWND window = program.WaitForWindow();
    ASSERT_NE(window, nullptr) << "the operator window did not open";
    EXPECT_TRUE(HasConsole(program.Id())) << "the shell lost the program's error line";
    EXPECT_EQ(program.CloseAndWait(window), 0);
}

}  // namespace
}  // namespace trelvik::testing
