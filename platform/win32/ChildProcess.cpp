// Windows children with pipes: CreateProcessW with anonymous pipes as the standard handles, and
// only those handles inherited.
#include "platform/ChildProcess.h"

#include <windows.h>

#include <mutex>
#include <vector>

#include "platform/win32/CommandLineQuoting.h"
#include "platform/win32/Handle.h"

namespace trelvik::platform {

namespace {

using win32::Handle;

class WindowsChild final : public ChildProcess {
  public:
    WindowsChild(HANDLE process, HANDLE output, HANDLE input)
        : process_(process), output_(output), input_(input) {}
    ~WindowsChild() override {
        CloseInput();
        if (WaitForSingleObject(process_.get(), 0) != WAIT_OBJECT_0) {
            TerminateProcess(process_.get(), 1);
            WaitForSingleObject(process_.get(), INFINITE);
        }
    }

    std::optional<std::string> ReadLine() override {
        for (;;) {
            if (const size_t end = buffered_.find('\n'); end != std::string::npos) {
                std::string line = buffered_.substr(0, end);
                buffered_.erase(0, end + 1);
                if (line.ends_with('\r')) {
                    line.pop_back();
                }
                return line;
            }
            char chunk[4096];
            DWORD got = 0;
            // ERROR_BROKEN_PIPE is the end: every writer (the child) has gone.
            if (!ReadFile(output_.get(), chunk, sizeof chunk, &got, nullptr) || got == 0) {
                if (buffered_.empty()) {
                    return std::nullopt;
                }
                std::string line;
                std::swap(line, buffered_);
                return line;
            }
            buffered_.append(chunk, got);
        }
    }

    bool WriteLine(std::string_view line) override {
        std::lock_guard lock(inputMutex_);
        if (!input_.valid()) {
            return false;
        }
        std::string text(line);
        text.push_back('\n');
        DWORD written = 0;
        return WriteFile(input_.get(), text.data(), static_cast<DWORD>(text.size()), &written,
                         nullptr) &&
               written == text.size();
    }

    void CloseInput() override {
        std::lock_guard lock(inputMutex_);
        input_.reset(INVALID_HANDLE_VALUE);
    }

    void Kill() override {
        // The process handle stays valid until closed, so this never reaches another process.
        TerminateProcess(process_.get(), 1);
    }

    std::optional<int> Wait(std::chrono::milliseconds limit) override {
        const DWORD waitLimit = limit.count() >= static_cast<long long>(INFINITE)
                                    ? INFINITE - 1
                                    : static_cast<DWORD>(limit.count());
        if (WaitForSingleObject(process_.get(), waitLimit) != WAIT_OBJECT_0) {
            return std::nullopt;
        }
        DWORD status = 0;
        if (!GetExitCodeProcess(process_.get(), &status)) {
            return std::nullopt;
        }
        return static_cast<int>(status);
    }

  private:
    Handle process_;
    Handle output_;
    std::mutex inputMutex_;
    Handle input_;
    std::string buffered_;
};

// A pipe whose child end is inheritable and whose parent end is not.
bool MakePipe(Handle& childEnd, Handle& parentEnd, bool childReads) {
    SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE read = nullptr;
    HANDLE write = nullptr;
    if (!CreatePipe(&read, &write, &inheritable, 0)) {
        return false;
    }
    childEnd.reset(childReads ? read : write);
    parentEnd.reset(childReads ? write : read);
    return SetHandleInformation(parentEnd.get(), HANDLE_FLAG_INHERIT, 0) != 0;
}

}  // namespace

std::unique_ptr<ChildProcess> StartChild(const std::vector<std::wstring>& argv,
                                         ChildOptions options) {
    if (argv.empty()) {
        return nullptr;
    }
    std::wstring commandLine = win32::JoinArguments(argv);
    Handle childOutput, parentOutput, childInput, parentInput, childError;
    if (!MakePipe(childOutput, parentOutput, false) || !MakePipe(childInput, parentInput, true)) {
        return nullptr;
    }
    HANDLE error = childOutput.get();
    if (!options.errorIntoOutput) {
        SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
        childError.reset(CreateFileW(L"NUL", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                     &inheritable, OPEN_EXISTING, 0, nullptr));
        error = childError.get();
    }
    // Only the three standard handles go to the child: a child started at the same moment by
    // another thread must not hold this one's pipes open.
    HANDLE inherited[3] = {childInput.get(), childOutput.get(), error};
    const DWORD inheritedCount = error == childOutput.get() ? 2 : 3;
    SIZE_T size = 0;
    InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
    std::vector<unsigned char> storage(size);
    auto* attributes = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(storage.data());
    if (!InitializeProcThreadAttributeList(attributes, 1, 0, &size)) {
        return nullptr;
    }
    const bool listed =
        UpdateProcThreadAttribute(attributes, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, inherited,
                                  inheritedCount * sizeof(HANDLE), nullptr, nullptr) != 0;
    STARTUPINFOEXW startup{};
    startup.StartupInfo.cb = sizeof startup;
    startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
    startup.StartupInfo.hStdInput = childInput.get();
    startup.StartupInfo.hStdOutput = childOutput.get();
    startup.StartupInfo.hStdError = error;
    startup.lpAttributeList = attributes;
    PROCESS_INFORMATION started{};
    const bool created =
        listed && CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, TRUE,
                                 EXTENDED_STARTUPINFO_PRESENT | CREATE_NO_WINDOW, nullptr, nullptr,
                                 &startup.StartupInfo, &started) != 0;
    DeleteProcThreadAttributeList(attributes);
    if (!created) {
        return nullptr;
    }
    CloseHandle(started.hThread);
    // The child object owns the parent's ends from here on; the child's ends close with this
    // scope, so that the child's exit is the end of the output.
    return std::make_unique<WindowsChild>(started.hProcess, parentOutput.release(),
                                          parentInput.release());
}

bool StandardInputIsPipe() {
    return GetFileType(GetStdHandle(STD_INPUT_HANDLE)) == FILE_TYPE_PIPE;
}

}  // namespace trelvik::platform
