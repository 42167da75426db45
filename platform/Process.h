// The running process and the programs it starts: the command line, running commands, the host's
// name, the local time, the thread, the exit status, windows and the console.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace trelvik::platform {

// The process's command line as one string, program path included: on Windows exactly as the
// system gives it; on POSIX, which has only the argument vector, the executable's full path and
// the arguments joined by blanks.
std::wstring ProcessCommandLine(int argc, char** argv);

// The program's name as the front of such a command line writes it, without its quotes. POSIX:
// the executable's full path, which ProcessCommandLine puts there. Windows: whatever the caller
// wrote ("trelvik", "trelvik.exe", a relative or a full path), read as the system's own parser
// reads it: up to the closing quote when it opens with one, else up to the first blank or tab.
std::wstring ProgramNameAtFront(std::wstring_view commandLine);

// Starts a program (no shell) and waits for its end, at most `limit`. True when it started.
// A process still running at the limit is killed.
bool RunAndWait(const std::vector<std::wstring>& argv, std::chrono::milliseconds limit);
// One program start written for both kinds of host: Windows starts `commandLine` exactly as
// written (the started program splits it itself); POSIX starts `argv` without a shell.
struct HostCommand {
    std::wstring commandLine;
    std::vector<std::wstring> argv;
};
bool RunAndWait(const HostCommand& command, std::chrono::milliseconds limit);
// The same with the program's standard error written to `errorFile` (replaced). Answers its exit
// status (POSIX: 128 + the signal number when a signal ended it), or nullopt when it could not
// start or its end could not be observed.
// A non-empty `outputFile` takes its standard output the same way.
std::optional<int> RunAndWaitForStatus(const std::vector<std::wstring>& argv,
                                       const std::wstring& errorFile,
                                       std::chrono::milliseconds limit,
                                       const std::wstring& outputFile = {});
std::optional<int> RunAndWaitForStatus(const HostCommand& command, const std::wstring& errorFile,
                                       std::chrono::milliseconds limit,
                                       const std::wstring& outputFile = {});

// This computer's name on the network, as the operator knows the station; empty when unknown.
std::wstring HostName();

// The local wall-clock time now, to the millisecond, with its offset from UTC.
struct LocalTime {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, millisecond = 0;
    int offsetMinutes = 0;  // local time minus UTC
};
LocalTime LocalTimeNow();

// The system's identifier of the calling thread.
uint32_t CurrentThreadId();

// True when a 32-bit build runs under emulation on a 64-bit system.
bool Is32BitEmulation();

// The process exit status that carries a failure's 32-bit identifier (0 = success). Windows keeps
// the whole identifier; POSIX keeps 8 bits, so there it is the low byte, never 0 for a failure.
int ExitStatusFor(uint32_t errorCode);

// True when this process can show windows: POSIX leaves the answer to the toolkit, which fails
// to start without a display; Windows has none to show in a service's invisible window station,
// nor under wine without an X display.
bool CanShowWindows();

// Before the window opens: a Windows program started from Explorer gets a console window of its
// own, which the operator window has no use for; it is let go when this process is the only one
// on it. A console shared with the shell that started the program stays, for the error line.
// Nothing to do on POSIX.
void ReleaseOwnConsole();

// The host's own message without a window layer: Windows shows a system message box (standard
// error when no box can be shown, as on a machine without a desktop); POSIX, where a command-line
// run has no desktop of its own, writes the text to standard error. The default of ShowMessage.
void ShowHostMessage(const std::wstring& text, const std::wstring& caption);

// Writes one line to standard error.
void WriteErrorLine(const std::wstring& line);
// Writes one line to standard output (a result a script reads, such as a serial number).
void WriteOutputLine(const std::wstring& line);

}  // namespace trelvik::platform
