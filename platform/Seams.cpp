// The seams, the same on every host: the sleeper, the operator-message box and the file-access
// refusal of the tests. The executable-folder override lives with ExecutableFolder (Paths.cpp).
#include "platform/Seams.h"

#include <atomic>
#include <thread>

#include "platform/Process.h"

namespace trelvik::platform {

namespace {

// Keeps the replaceable functions and objects in process-wide atomics, so one thread can install a
// replacement that another uses. The setters store a pointer and the matching calls load it anew,
// so a change takes effect at the next call. CountDiskFlush and DiskFlushCount share one counter,
// which only grows.
class RealSleeper final : public Sleeper {
  public:
    void Sleep(std::chrono::milliseconds duration) override {
        std::this_thread::sleep_for(duration);
    }
};

RealSleeper g_realSleeper;
std::atomic<Sleeper*> g_sleeper{nullptr};

std::atomic<MessageBoxFunction> g_messageBox{&ShowHostMessage};
std::atomic<FileAccessRefusal> g_fileAccessRefusal{nullptr};

}  // namespace

Sleeper& CurrentSleeper() {
    // Loaded once, so the pointer tested is the one dereferenced even when SetSleeper stores
    // another in between.
    Sleeper* sleeper = g_sleeper.load();
    return sleeper != nullptr ? *sleeper : g_realSleeper;
}

void SetSleeper(Sleeper* sleeper) {
    g_sleeper.store(sleeper);
}

void ShowMessage(const std::wstring& text, const std::wstring& caption) {
    g_messageBox.load()(text, caption);
}

void SetMessageBoxFunction(MessageBoxFunction function) {
    // Null becomes the default here, which lets ShowMessage call the pointer without testing it.
    g_messageBox.store(function != nullptr ? function : &ShowHostMessage);
}

void SetFileAccessRefusalForTesting(FileAccessRefusal refusal) {
    g_fileAccessRefusal.store(refusal);
}

namespace {
std::atomic<uint64_t> g_diskFlushes{0};
}  // namespace

void CountDiskFlush() {
    g_diskFlushes.fetch_add(1, std::memory_order_relaxed);
}

uint64_t DiskFlushCount() {
    return g_diskFlushes.load(std::memory_order_relaxed);
}

bool FileAccessRefused(const std::wstring& path, FileAccess access) {
    FileAccessRefusal refusal = g_fileAccessRefusal.load();
    return refusal != nullptr && refusal(path, access);
}

}  // namespace trelvik::platform
