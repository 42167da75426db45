// POSIX processes, threads and the standard-error line.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/time.h>
#include <sys/utsname.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <string_view>
#include <thread>

#include "platform/Paths.h"
#include "platform/Process.h"
#include "platform/Text.h"

// posix_spawn takes the environment as an argument; passing this one gives the child the same
// variables as the parent.
extern char** environ;

namespace trelvik::platform {

namespace {

// Starts argv[0] without a shell; standard error goes to `errorFile` when one is given.
std::optional<pid_t> Spawn(const std::vector<std::wstring>& argv, const std::wstring* errorFile,
                           const std::wstring* outputFile = nullptr) {
    if (argv.empty()) {
        return std::nullopt;
    }
    // The argument array points into these strings, so all of them are stored before the first
    // pointer is taken. Growing the vector later could move short strings and leave the pointers
    // dangling.
    std::vector<std::string> storage;
    storage.reserve(argv.size());
    for (const std::wstring& arg : argv) {
        storage.push_back(WideToNative(arg));
    }
    std::vector<char*> args;
    for (std::string& arg : storage) {
        args.push_back(arg.data());
    }
    // The argument list must end with a null pointer.
    args.push_back(nullptr);

    // The redirections are carried out in the child, so the parent's own output streams stay as
    // they are.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (errorFile != nullptr) {
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, WideToNative(*errorFile).c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0644);
    }
    // A null or empty output name leaves standard output shared with the parent.
    if (outputFile != nullptr && !outputFile->empty()) {
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, WideToNative(*outputFile).c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0644);
    }
    pid_t pid = 0;
    // args[0] is used as a path, without a search through PATH. posix_spawn returns its error
    // number directly and does not report through errno.
    const int failed = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (failed != 0) {
        return std::nullopt;
    }
    return pid;
}

// Waits for the child's end, at most `limit`, then kills it. Answers its exit status, or nullopt
// when its end cannot be observed.
std::optional<int> WaitWithLimit(pid_t pid, std::chrono::milliseconds limit) {
    // The steady clock keeps the limit right when the system time is changed during the wait.
    const auto deadline = std::chrono::steady_clock::now() + limit;
    int status = 0;
    for (;;) {
        // WNOHANG returns at once, so the loop asks about every 5 ms. The child is asked before
        // the deadline is checked, so even a limit of 0 notices one that has already ended.
        pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid) {
            break;
        }
        if (done < 0 && errno != EINTR) {
            return std::nullopt;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            // A driver tool that hangs must not hold the operator forever.
            kill(pid, SIGKILL);
            // The killed child must still be collected, or it would remain as a zombie; this also
            // fills the status used below.
            waitpid(pid, &status, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // Follows the shell's way of reporting: an exit with 3 gives 3, and an end by SIGKILL, signal
    // 9, gives 137.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace

std::wstring ProcessCommandLine(int argc, char** argv) {
    // argv[0] is whatever the starting program chose to pass, so the real path stands in its
    // place.
    std::wstring commandLine = ExecutablePath();
    for (int i = 1; i < argc; ++i) {
        commandLine += L' ';
        commandLine += NativeToWide(argv[i]);
    }
    return commandLine;
}

std::wstring ProgramNameAtFront(std::wstring_view) {
    return ExecutablePath();
}

bool RunAndWait(const HostCommand& command, std::chrono::milliseconds limit) {
    return RunAndWait(command.argv, limit);
}

// True means that the program started. Its exit status, or its being killed at the limit, is not
// reported; RunAndWaitForStatus is for that.
bool RunAndWait(const std::vector<std::wstring>& argv, std::chrono::milliseconds limit) {
    const std::optional<pid_t> pid = Spawn(argv, nullptr);
    if (!pid) {
        return false;
    }
    WaitWithLimit(*pid, limit);
    return true;
}

void ReleaseOwnConsole() {}

bool CanShowWindows() {
    return true;
}

// nullopt covers both a program that did not start and one whose end could not be observed. A
// program stopped at the limit normally gives 137.
std::optional<int> RunAndWaitForStatus(const std::vector<std::wstring>& argv,
                                       const std::wstring& errorFile,
                                       std::chrono::milliseconds limit,
                                       const std::wstring& outputFile) {
    const std::optional<pid_t> pid = Spawn(argv, &errorFile, &outputFile);
    if (!pid) {
        return std::nullopt;
    }
    return WaitWithLimit(*pid, limit);
}

std::optional<int> RunAndWaitForStatus(const HostCommand& command, const std::wstring& errorFile,
                                       std::chrono::milliseconds limit,
                                       const std::wstring& outputFile) {
    return RunAndWaitForStatus(command.argv, errorFile, limit, outputFile);
}

std::wstring HostName() {
    // gethostname need not terminate a name it cuts, so the last byte is kept out of its reach and
    // stays 0.
    char name[256] = {};
    if (gethostname(name, sizeof name - 1) != 0) {
        return {};
    }
    return NativeToWide(name);
}

LocalTime LocalTimeNow() {
    timespec now{};
    // The fields and the milliseconds come from this one reading, so they cannot fall on different
    // sides of a second.
    clock_gettime(CLOCK_REALTIME, &now);
    tm local{};
    localtime_r(&now.tv_sec, &local);
    LocalTime time;
    // tm counts years from 1900 and months from 0: 124 and 0 stand for January 2024. The offset is
    // in seconds east of UTC, so 7200 gives 120 minutes.
    time.year = local.tm_year + 1900;
    time.month = local.tm_mon + 1;
    time.day = local.tm_mday;
    time.hour = local.tm_hour;
    time.minute = local.tm_min;
    time.second = local.tm_sec;
    time.millisecond = static_cast<int>(now.tv_nsec / 1000000);
    time.offsetMinutes = static_cast<int>(local.tm_gmtoff / 60);
    return time;
}

uint32_t CurrentThreadId() {
    return static_cast<uint32_t>(gettid());
}

bool Is32BitEmulation() {
    // A 64-bit build answers false without asking. A 32-bit one compares the machine name of the
    // kernel, which tells a 64-bit system underneath.
    if constexpr (sizeof(void*) == 4) {
        utsname name{};
        if (uname(&name) == 0) {
            std::string_view machine(name.machine);
            return machine == "x86_64" || machine == "aarch64";
        }
    }
    return false;
}

int ExitStatusFor(uint32_t errorCode) {
    if (errorCode == 0) {
        return 0;
    }
    // A parent sees only the low 8 bits of an exit status. Code 5 stays 5, but 256 would come out
    // as 0, a success, and so becomes 255.
    const int low = static_cast<int>(errorCode & 0xFF);
    return low != 0 ? low : 255;
}

// Without a window the operator reads the text as it would stand in the box.
void ShowHostMessage(const std::wstring& text, const std::wstring&) {
    WriteErrorLine(text);
}

void WriteOutputLine(const std::wstring& line) {
    std::string text = WideToNative(line);
    // The newline joins the text before the write so that both go out in one call. The flush makes
    // the line appear at once even when output goes to a pipe or file.
    text.push_back('\n');
    fwrite(text.data(), 1, text.size(), stdout);
    fflush(stdout);
}

void WriteErrorLine(const std::wstring& line) {
    std::string text = WideToNative(line);
    text.push_back('\n');
    fwrite(text.data(), 1, text.size(), stderr);
    fflush(stderr);
}

}  // namespace trelvik::platform
