// POSIX libraries, processes, threads, the sleeper and operator messages.
#include <dlfcn.h>
#include <signal.h>
#include <spawn.h>
#include <sys/utsname.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <string_view>
#include <thread>

#include "platform/Platform.h"

extern char** environ;

namespace platform {

namespace {

class PosixLibrary final : public DynamicLibrary {
  public:
    explicit PosixLibrary(void* handle) : handle_(handle) {}
    PosixLibrary(const PosixLibrary&) = delete;
    PosixLibrary& operator=(const PosixLibrary&) = delete;
    ~PosixLibrary() override { dlclose(handle_); }
    void* Symbol(const char* name) const override { return dlsym(handle_, name); }

  private:
    void* handle_;
};

class RealSleeper final : public Sleeper {
  public:
    void Sleep(std::chrono::milliseconds duration) override {
        std::this_thread::sleep_for(duration);
    }
};

RealSleeper g_realSleeper;
std::atomic<Sleeper*> g_sleeper{nullptr};

// Without a window the operator reads the text as it would stand in the box.
void MessageToStandardError(const std::wstring& text, const std::wstring&) {
    WriteErrorLine(text);
}

std::atomic<MessageBoxFunction> g_messageBox{&MessageToStandardError};

thread_local std::string g_lastLoadError;

}  // namespace

std::unique_ptr<DynamicLibrary> LoadDynamicLibrary(const std::wstring& path) {
    void* handle = dlopen(WideToNative(path).c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        const char* reason = dlerror();
        g_lastLoadError = reason != nullptr ? reason : "";
        return nullptr;
    }
    g_lastLoadError.clear();
    return std::make_unique<PosixLibrary>(handle);
}

std::wstring LastLoadError() {
    return NativeToWide(g_lastLoadError);
}

std::optional<uint32_t> DeviceParent(uint32_t instance, ParentQuery libraryQuery) {
    uint32_t parent = 0;
    if (libraryQuery == nullptr || libraryQuery(instance, &parent) != 1) {
        return std::nullopt;
    }
    return parent;
}

const wchar_t* CardReaderLibraryName() {
    return L"VsCRLib.so";
}

const wchar_t* WindowModuleName() {
    return L"libtrelvik-window.so";
}

bool RunAndWait(const std::vector<std::wstring>& argv, std::chrono::milliseconds limit) {
    if (argv.empty()) {
        return false;
    }
    std::vector<std::string> storage;
    storage.reserve(argv.size());
    for (const std::wstring& arg : argv) {
        storage.push_back(WideToNative(arg));
    }
    std::vector<char*> args;
    for (std::string& arg : storage) {
        args.push_back(arg.data());
    }
    args.push_back(nullptr);

    pid_t pid = 0;
    if (posix_spawn(&pid, args[0], nullptr, nullptr, args.data(), environ) != 0) {
        return false;
    }
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        int status = 0;
        pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid || (done < 0 && errno != EINTR)) {
            return true;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            // A driver tool that hangs must not hold the operator forever.
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

uint32_t CurrentThreadId() {
    return static_cast<uint32_t>(gettid());
}

bool Is32BitEmulation() {
    if constexpr (sizeof(void*) == 4) {
        utsname name{};
        if (uname(&name) == 0) {
            std::string_view machine(name.machine);
            return machine == "x86_64" || machine == "aarch64";
        }
    }
    return false;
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
    g_messageBox.store(function != nullptr ? function : &MessageToStandardError);
}

void WriteErrorLine(const std::wstring& line) {
    std::string text = WideToNative(line);
    text.push_back('\n');
    fwrite(text.data(), 1, text.size(), stderr);
    fflush(stderr);
}

}  // namespace platform
