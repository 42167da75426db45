// Host services. Everything the program asks of the operating system goes through this header;
// platform/posix and platform/win32 implement it, chosen by CMake.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace trelvik::platform {

// ---- Paths and the executable -------------------------------------------------------------

// The host's path separator ('/' on POSIX, '\\' on Windows).
wchar_t PathSeparator();

// True when the path is absolute on this host ('/' first on POSIX, a drive colon on Windows).
bool IsAbsolutePath(const std::wstring& path);

// Turns the other separator into the host's (Windows: '/' becomes '\\'; POSIX: no change).
void NormalizeSeparators(std::wstring& path);

// Full path of the running executable.
std::wstring ExecutablePath();

// The process's command line as one string, program path included: on Windows exactly as the
// system gives it; on POSIX, which has only the argument vector, the executable's full path and
// the arguments joined by blanks.
std::wstring ProcessCommandLine(int argc, char** argv);

// The program's name as the front of such a command line writes it, without its quotes. POSIX:
// the executable's full path, which ProcessCommandLine puts there. Windows: whatever the caller
// wrote ("trelvik", "trelvik.exe", a relative or a full path), read as the system's own parser
// reads it: up to the closing quote when it opens with one, else up to the first blank or tab.
std::wstring ProgramNameAtFront(std::wstring_view commandLine);

// Folder of the running executable, with its trailing separator. Tests may replace it.
std::wstring ExecutableFolder();
void SetExecutableFolderForTesting(std::optional<std::wstring> folder);

// The process's current folder, without a trailing separator.
std::wstring CurrentFolder();

// ---- The user's folders and the environment ------------------------------------------------

// The value of an environment variable; nullopt when it is not set (an empty value is empty).
std::optional<std::wstring> EnvironmentVariable(const std::wstring& name);

// The calling user's home folder, without a trailing separator; empty when it cannot be told.
// POSIX: $HOME when set and absolute, else the user database's entry. Windows: the profile
// folder (%USERPROFILE%).
std::wstring HomeFolder();

// Where this host keeps a user's own files of one kind: the environment variable that names the
// base folder, and the folders below the home folder that stand for it when the variable is
// unset, empty or not absolute. POSIX: XDG_CONFIG_HOME (.config) and XDG_STATE_HOME
// (.local/state). Windows: APPDATA (AppData\Roaming) and LOCALAPPDATA (AppData\Local).
enum class UserFiles { Configuration, State };
struct UserFolderConvention {
    const wchar_t* variable;
    std::vector<const wchar_t*> belowHome;
};
UserFolderConvention UserFolderConventionFor(UserFiles kind);

// True when `path` names an existing folder in which this process may create, replace and
// remove files with its current rights (a read-only file system or a folder owned by someone
// else answers false; root may write anywhere that is mounted writable).
bool IsWritableFolder(const std::wstring& path);

// ---- Text ---------------------------------------------------------------------------------

// Conversions between wide text and the system's single-byte ANSI code page (Windows-1252
// here). Every byte converts to a character and back to itself; characters the code page cannot
// hold become '?'. No length limit.
std::wstring AnsiToWide(std::string_view text);
std::string WideToAnsi(std::wstring_view text);

// The host's native narrow form of arguments, file names and terminal output (UTF-8 on POSIX)
// to wide text and back, losing nothing: a byte that is not part of valid UTF-8 becomes U+DC80
// to U+DCFF and comes back as that byte. WideToNative writes '?' for a character no native text
// can carry; file names never take that way (such a name names no file).
std::string WideToNative(std::wstring_view text);
std::wstring NativeToWide(std::string_view text);

// ---- Files and folders --------------------------------------------------------------------

enum class EntryKind { Missing, File, Folder, Other };
EntryKind Inspect(const std::wstring& path);

// Clears the read-only state of an existing file (POSIX: adds the owner's write bit).
void ClearReadOnly(const std::wstring& path);

// Whole-file access. ReadWholeFile answers nullopt when the file cannot be opened or read.
std::optional<std::string> ReadWholeFile(const std::wstring& path);
// Replaces the file with the bytes; false when it cannot be created or fully written.
bool WriteWholeFile(const std::wstring& path, std::span<const uint8_t> bytes);

// Length of a regular file in bytes, 0 when it cannot be opened.
uint64_t FileLength(const std::wstring& path);
// When the file's content was last written, in nanoseconds since 1970-01-01 UTC, as finely as
// the file system keeps it; nullopt when the file cannot be inspected.
std::optional<int64_t> FileModificationTime(const std::wstring& path);
// True when the two paths name one file by this host's rule for names: exactly the same text on
// POSIX, the same text regardless of case on Windows (as its file systems compare names).
bool SamePathName(const std::wstring& a, const std::wstring& b);
// Reads exactly `buffer.size()` bytes from the start of the file; false when the file is shorter
// or cannot be read.
bool ReadFilePrefix(const std::wstring& path, std::span<uint8_t> buffer);

// Every entry matching the pattern (wildcards allowed), spelt as the pattern is, in the host's
// order; empty when none.
std::vector<std::wstring> GlobMatches(const std::wstring& pattern);

// Creates one folder; true when it was made.
bool CreateFolder(const std::wstring& path);
// Deletes one file; true when it is gone.
bool RemoveFile(const std::wstring& path);

// Tests make chosen file accesses fail the way missing rights would, whatever rights the tests
// run with (root reads and writes every file). Reads are ReadWholeFile and ReadFilePrefix,
// writes WriteWholeFile; measuring and inspecting a file still work. Null refuses nothing.
enum class FileAccess { Read, Write };
using FileAccessRefusal = bool (*)(const std::wstring& path, FileAccess access);
void SetFileAccessRefusalForTesting(FileAccessRefusal refusal);
// Asked by the host implementations before each of those accesses.
bool FileAccessRefused(const std::wstring& path, FileAccess access);

// A file opened for appending writes that go straight to the disk (the trace log).
class WriteThroughFile {
  public:
    virtual ~WriteThroughFile() = default;
    virtual bool Write(std::span<const uint8_t> bytes) = 0;
    virtual void Flush() = 0;
};
// Creates (truncates) the file; null when it cannot be created.
std::unique_ptr<WriteThroughFile> CreateWriteThroughFile(const std::wstring& path);

// Replaces the file with the bytes so that a crash, a kill or a full disk never leaves it short:
// the bytes go to a new file in the same folder, reach the disk, and that file is renamed over the
// old one. False (and the old file untouched) when any step fails, with the host's words in
// `reason` when given. POSIX keeps the old file's permission bits.
bool ReplaceFileAtomically(const std::wstring& path, std::span<const uint8_t> bytes,
                           std::wstring* reason = nullptr);

// A file that several processes append records to, held under an exclusive lock for the life of
// the object, so that a reader-then-writer (reserve the next serial) is one step for every
// process, and lines of two writers never mix.
class LockedAppendFile {
  public:
    virtual ~LockedAppendFile() = default;
    // The whole content as it is now.
    virtual std::optional<std::string> ReadAll() = 0;
    virtual uint64_t Size() = 0;
    // `length` bytes from `offset` (fewer at the end of the file); nullopt when they cannot be
    // read.
    virtual std::optional<std::string> ReadRange(uint64_t offset, size_t length) = 0;
    // One write at the end of the file, then on the disk before it answers.
    virtual bool Append(std::span<const uint8_t> bytes) = 0;
};
// Opens (creating when missing) and locks the file, waiting for another holder; null when it
// cannot be opened. `reason` gets the host's words for a failure.
std::unique_ptr<LockedAppendFile> OpenLockedAppendFile(const std::wstring& path,
                                                       std::wstring* reason = nullptr);

// ---- Dynamic libraries --------------------------------------------------------------------

class DynamicLibrary {
  public:
    virtual ~DynamicLibrary() = default;
    // Address of an exported symbol, or null.
    virtual void* Symbol(const char* name) const = 0;
};
// Loads a library by full path; null when it cannot be loaded.
std::unique_ptr<DynamicLibrary> LoadDynamicLibrary(const std::wstring& path);
// Why the calling thread's last LoadDynamicLibrary failed, in the host's words; empty after a
// load that worked.
std::wstring LastLoadError();

// Name of the card-reader library file on this host.
const wchar_t* CardReaderLibraryName();
// Name of the module that holds the windows, for messages: the library beside the program on
// hosts that keep the windows out of it (POSIX), the program's own file on Windows, where they
// are linked in.
std::wstring WindowModuleName();
// That module, for its entry point: POSIX loads the library by full path from the program's
// folder; Windows answers the running program itself. Null when it cannot be loaded
// (LastLoadError says why).
std::unique_ptr<DynamicLibrary> LoadWindowModule();

// True when this process can show windows: POSIX leaves the answer to the toolkit, which fails
// to start without a display; Windows has none to show in a service's invisible window station,
// nor under wine without an X display.
bool CanShowWindows();

// Before the window opens: a Windows program started from Explorer gets a console window of its
// own, which the operator window has no use for; it is let go when this process is the only one
// on it. A console shared with the shell that started the program stays, for the error line.
// Nothing to do on POSIX.
void ReleaseOwnConsole();

// ---- Device tree --------------------------------------------------------------------------

// How the card-reader library answers for a device's parent (its optional export, of whichever
// calling convention the library has); empty when it has none.
using ParentQuery = std::function<uint32_t(uint32_t instance, uint32_t* parent)>;
// The parent of a device instance in the host's device tree; nullopt at the root. POSIX has no
// such tree for these devices, so the library's own answer is used (null query: no parents).
std::optional<uint32_t> DeviceParent(uint32_t instance, const ParentQuery& libraryQuery);

// ---- Processes and threads ----------------------------------------------------------------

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

// ---- The one sleeper ----------------------------------------------------------------------

// Every fixed wait of the program goes through the current sleeper, so tests can run the waits
// instantly and still see them.
class Sleeper {
  public:
    virtual ~Sleeper() = default;
    virtual void Sleep(std::chrono::milliseconds duration) = 0;
};
Sleeper& CurrentSleeper();
// Installs a replacement (null restores the real one). The caller keeps ownership.
void SetSleeper(Sleeper* sleeper);
inline void SleepFor(std::chrono::milliseconds duration) {
    CurrentSleeper().Sleep(duration);
}

// ---- Operator messages outside the window -------------------------------------------------

// Shows a message to the operator through the replaceable box function. Tests and the window
// layer replace it; by default it is ShowHostMessage.
using MessageBoxFunction = void (*)(const std::wstring& text, const std::wstring& caption);
void ShowMessage(const std::wstring& text, const std::wstring& caption);
void SetMessageBoxFunction(MessageBoxFunction function);

// The host's own message without a window layer: Windows shows a system message box (standard
// error when no box can be shown, as on a machine without a desktop); POSIX, where a command-line
// run has no desktop of its own, writes the text to standard error.
void ShowHostMessage(const std::wstring& text, const std::wstring& caption);

// Writes one line to standard error.
void WriteErrorLine(const std::wstring& line);
// Writes one line to standard output (a result a script reads, such as a serial number).
void WriteOutputLine(const std::wstring& line);

}  // namespace trelvik::platform
