// The host services that are the same on every host: the sleeper, the operator-message seam, the
// file-access refusal of the tests and the card-reader library's file name.
#include <atomic>
#include <thread>

#include "platform/Platform.h"

namespace trelvik::platform {

namespace {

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

const wchar_t* CardReaderLibraryName() {
    return L"VsCRLib" TRELVIK_SHARED_LIBRARY_SUFFIX;
}

Sleeper& CurrentSleeper() {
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
    g_messageBox.store(function != nullptr ? function : &ShowHostMessage);
}

void SetFileAccessRefusalForTesting(FileAccessRefusal refusal) {
    g_fileAccessRefusal.store(refusal);
}

bool FileAccessRefused(const std::wstring& path, FileAccess access) {
    FileAccessRefusal refusal = g_fileAccessRefusal.load();
    return refusal != nullptr && refusal(path, access);
}

}  // namespace trelvik::platform
