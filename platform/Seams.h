// What tests replace: the sleeper, the operator-message box, refused file accesses and the
// executable's folder.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

namespace trelvik::platform {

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

// Shows a message to the operator through the replaceable box function. Tests and the window
// layer replace it; by default it is ShowHostMessage.
using MessageBoxFunction = void (*)(const std::wstring& text, const std::wstring& caption);
void ShowMessage(const std::wstring& text, const std::wstring& caption);
void SetMessageBoxFunction(MessageBoxFunction function);

// Tests make chosen file accesses fail the way missing rights would, whatever rights the tests
// run with (root reads and writes every file). Reads are ReadWholeFile and ReadFilePrefix,
// writes WriteWholeFile; measuring and inspecting a file still work. Null refuses nothing.
enum class FileAccess { Read, Write };
using FileAccessRefusal = bool (*)(const std::wstring& path, FileAccess access);
void SetFileAccessRefusalForTesting(FileAccessRefusal refusal);
// Asked by the host implementations before each of those accesses.
bool FileAccessRefused(const std::wstring& path, FileAccess access);

// Each flush that a record's durability rests on (the production log's append, a file replaced
// whole) is counted when it succeeded, so that a test sees a flush that was dropped.
void CountDiskFlush();
uint64_t DiskFlushCount();

// Replaces the folder ExecutableFolder answers; nullopt gives back the real one.
void SetExecutableFolderForTesting(std::optional<std::wstring> folder);

}  // namespace trelvik::platform
