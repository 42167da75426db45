// Windows processes, threads, message boxes and the standard-error line.
#include <windows.h>

#include <cstdio>
#include <cstring>

#include "platform/Paths.h"
#include "platform/Process.h"
#include "platform/Text.h"
#include "platform/win32/CommandLineQuoting.h"
#include "platform/win32/Handle.h"

namespace trelvik::platform {

namespace {

using win32::Handle;

// The status a program gets when it is ended at the wait's limit: the system's own code for a
// wait that timed out.
constexpr UINT kEndedAtLimit = WAIT_TIMEOUT;

// Waits for the process's end, at most `limit`, then ends it. Answers its exit status, or nullopt
// when its end cannot be observed.
std::optional<int> WaitWithLimit(const PROCESS_INFORMATION& started,
                                 std::chrono::milliseconds limit) {
    Handle process(started.hProcess);
    Handle thread(started.hThread);
    const DWORD waitLimit = limit.count() >= static_cast<long long>(INFINITE)
                                ? INFINITE - 1
                                : static_cast<DWORD>(limit.count());
    DWORD waited = WaitForSingleObject(process.get(), waitLimit);
    if (waited == WAIT_TIMEOUT) {
        // A driver tool that hangs must not hold the operator forever.
        TerminateProcess(process.get(), kEndedAtLimit);
        waited = WaitForSingleObject(process.get(), INFINITE);
    }
    DWORD status = 0;
    if (waited != WAIT_OBJECT_0 || !GetExitCodeProcess(process.get(), &status)) {
        return std::nullopt;
    }
    return static_cast<int>(status);
}

// Starts the command line as written: no separate program name, the parent's environment and
// current folder, a zeroed start-up record apart from the standard handles when some are given.
std::optional<PROCESS_INFORMATION> Start(std::wstring commandLine, STARTUPINFOW startup,
                                         bool inheritHandles) {
    startup.cb = sizeof startup;
    PROCESS_INFORMATION started{};
    // CreateProcessW may write into the command line, so it gets a copy of its own.
    if (!CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr,
                        inheritHandles ? TRUE : FALSE, 0, nullptr, nullptr, &startup, &started)) {
        return std::nullopt;
    }
    return started;
}

}  // namespace

void ReleaseOwnConsole() {
    DWORD processes[2] = {};
    if (GetConsoleProcessList(processes, 2) == 1) {
        FreeConsole();
    }
}

bool CanShowWindows() {
    USEROBJECTFLAGS flags{};
    if (GetUserObjectInformationW(GetProcessWindowStation(), UOI_FLAGS, &flags, sizeof flags,
                                  nullptr) &&
        (flags.dwFlags & WSF_VISIBLE) == 0) {
        return false;
    }
    // The window station does not tell whether a display stands behind it: one window does.
    HWND probe = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 1, 1, nullptr, nullptr,
                                 GetModuleHandleW(nullptr), nullptr);
    if (probe == nullptr) {
        return false;
    }
    DestroyWindow(probe);
    return true;
}

std::wstring ProcessCommandLine(int, char**) {
    return GetCommandLineW();
}

std::wstring ProgramNameAtFront(std::wstring_view commandLine) {
    // The program's name follows rules of its own: no escapes, and a quote only opens or closes.
    if (commandLine.starts_with(L'"')) {
        const size_t closing = commandLine.find(L'"', 1);
        return std::wstring(commandLine.substr(
            1, closing == std::wstring_view::npos ? std::wstring_view::npos : closing - 1));
    }
    return std::wstring(commandLine.substr(0, commandLine.find_first_of(L" \t")));
}

bool RunAndWait(const HostCommand& command, std::chrono::milliseconds limit) {
    std::optional<PROCESS_INFORMATION> started = Start(command.commandLine, STARTUPINFOW{}, false);
    if (!started) {
        return false;
    }
    WaitWithLimit(*started, limit);
    return true;
}

bool RunAndWait(const std::vector<std::wstring>& argv, std::chrono::milliseconds limit) {
    if (argv.empty()) {
        return false;
    }
    return RunAndWait(HostCommand{win32::JoinArguments(argv), argv}, limit);
}

std::optional<int> RunAndWaitForStatus(const HostCommand& command, const std::wstring& errorFile,
                                       std::chrono::milliseconds limit,
                                       const std::wstring& outputFile) {
    SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    Handle error(CreateFileW(errorFile.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                             &inheritable, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!error.valid()) {
        return std::nullopt;
    }
    Handle output;
    if (!outputFile.empty()) {
        output.reset(CreateFileW(outputFile.c_str(), GENERIC_WRITE,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE, &inheritable, CREATE_ALWAYS,
                                 FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!output.valid()) {
            return std::nullopt;
        }
    }
    STARTUPINFOW startup{};
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = output.valid() ? output.get() : GetStdHandle(STD_OUTPUT_HANDLE);
    startup.hStdError = error.get();
    std::optional<PROCESS_INFORMATION> started = Start(command.commandLine, startup, true);
    if (!started) {
        return std::nullopt;
    }
    return WaitWithLimit(*started, limit);
}

std::optional<int> RunAndWaitForStatus(const std::vector<std::wstring>& argv,
                                       const std::wstring& errorFile,
                                       std::chrono::milliseconds limit,
                                       const std::wstring& outputFile) {
    if (argv.empty()) {
        return std::nullopt;
    }
    return RunAndWaitForStatus(HostCommand{win32::JoinArguments(argv), argv}, errorFile, limit,
                               outputFile);
}

std::wstring HostName() {
    wchar_t name[256] = {};
    DWORD size = 256;
    if (!GetComputerNameExW(ComputerNameDnsHostname, name, &size)) {
        return {};
    }
    return std::wstring(name, size);
}

LocalTime LocalTimeNow() {
    FILETIME utcFile{};
    GetSystemTimeAsFileTime(&utcFile);
    SYSTEMTIME utc{};
    SYSTEMTIME local{};
    FileTimeToSystemTime(&utcFile, &utc);
    if (!SystemTimeToTzSpecificLocalTime(nullptr, &utc, &local)) {
        local = utc;
    }
    // The offset is what the system's own conversion added, daylight saving included.
    FILETIME localFile{};
    SystemTimeToFileTime(&local, &localFile);
    auto ticks = [](const FILETIME& time) {
        return static_cast<int64_t>((static_cast<uint64_t>(time.dwHighDateTime) << 32) |
                                    time.dwLowDateTime);
    };
    const int64_t difference = ticks(localFile) - ticks(utcFile);
    LocalTime time;
    time.year = local.wYear;
    time.month = local.wMonth;
    time.day = local.wDay;
    time.hour = local.wHour;
    time.minute = local.wMinute;
    time.second = local.wSecond;
    time.millisecond = local.wMilliseconds;
    // 100-ns ticks; the milliseconds below the minute are the conversion's rounding.
    time.offsetMinutes =
        static_cast<int>((difference + (difference >= 0 ? 300000000 : -300000000)) / 600000000);
    return time;
}

uint32_t CurrentThreadId() {
    return GetCurrentThreadId();
}

bool Is32BitEmulation() {
    // Asked by name: a system without the question runs no 32-bit emulation.
    using IsWow64ProcessFunction = BOOL(WINAPI*)(HANDLE, PBOOL);
    HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
    if (kernel == nullptr) {
        return false;
    }
    FARPROC address = GetProcAddress(kernel, "IsWow64Process");
    if (address == nullptr) {
        return false;
    }
    IsWow64ProcessFunction isWow64Process = nullptr;
    std::memcpy(&isWow64Process, &address, sizeof isWow64Process);
    BOOL emulated = FALSE;
    return isWow64Process(GetCurrentProcess(), &emulated) && emulated;
}

int ExitStatusFor(uint32_t errorCode) {
    // The whole 32-bit identifier is the process's exit code.
    return static_cast<int>(errorCode);
}

void ShowHostMessage(const std::wstring& text, const std::wstring& caption) {
    // A box cannot be shown on a machine without a desktop (a service, a headless line PC); the
    // operator then finds the text on standard error.
    if (MessageBoxW(nullptr, text.c_str(), caption.c_str(), MB_OK) <= 0) {
        WriteErrorLine(text);
    }
}

namespace {

void WriteLineTo(DWORD stream, FILE* buffered, const std::wstring& line) {
    HANDLE handle = GetStdHandle(stream);
    DWORD mode = 0;
    if (handle != nullptr && handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode)) {
        const std::wstring text = line + L"\r\n";
        DWORD written = 0;
        WriteConsoleW(handle, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
        return;
    }
    // Redirected: UTF-8 text with the system's line end, after anything the C library holds.
    std::string text = WideToNative(line);
    text += "\r\n";
    fflush(buffered);
    DWORD written = 0;
    WriteFile(handle, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
}

}  // namespace

void WriteErrorLine(const std::wstring& line) {
    WriteLineTo(STD_ERROR_HANDLE, stderr, line);
}

void WriteOutputLine(const std::wstring& line) {
    WriteLineTo(STD_OUTPUT_HANDLE, stdout, line);
}

}  // namespace trelvik::platform
