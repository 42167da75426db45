// The simulator's host calls on Windows.
#include <windows.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "sim/Host.h"

namespace trelvik::sim {

namespace {

// Full file name of a module (null: the running program).
std::filesystem::path ModuleFileName(HMODULE module) {
    std::vector<wchar_t> buffer(MAX_PATH);
    for (;;) {
        const DWORD size =
            GetModuleFileNameW(module, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (size == 0) {
            return {};
        }
        if (size < buffer.size()) {
            return std::filesystem::path(std::wstring(buffer.data(), size));
        }
        buffer.resize(buffer.size() * 2);
    }
}

}  // namespace

std::optional<std::filesystem::path> FolderFromEnvironment(const char* variable) {
    // Read as wide text, so a folder outside the ANSI code page keeps its name.
    const std::wstring name(variable, variable + std::char_traits<char>::length(variable));
    const DWORD size = GetEnvironmentVariableW(name.c_str(), nullptr, 0);
    if (size <= 1) {
        return std::nullopt;
    }
    std::wstring folder(size, L'\0');
    folder.resize(GetEnvironmentVariableW(name.c_str(), folder.data(), size));
    if (folder.empty()) {
        return std::nullopt;
    }
    return std::filesystem::path(folder);
}

std::filesystem::path LibraryFolder() {
    HMODULE module = nullptr;
    if (!GetModuleHandleExW(
            GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
            reinterpret_cast<LPCWSTR>(&LibraryFolder), &module)) {
        return {};
    }
    return ModuleFileName(module).parent_path();
}

std::filesystem::path ProgramFolder() {
    return ModuleFileName(nullptr).parent_path();
}

bool WriteFileAtomically(const std::filesystem::path& path, std::string_view bytes) {
    // The process id keeps writers in separate processes off each other's temporary file.
    std::filesystem::path temporary = path;
    temporary += ".tmp" + std::to_string(GetCurrentProcessId());
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        if (!out.flush()) {
            return false;
        }
    }
    // MoveFileExW replaces the old file in one step. A reader that has the old file open without
    // delete sharing (a virus scanner, a test reading the journal) holds it a moment: try again.
    for (int attempt = 0; attempt < 50; ++attempt) {
        if (MoveFileExW(temporary.c_str(), path.c_str(),
                        MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
            return true;
        }
        const DWORD error = GetLastError();
        if (error != ERROR_ACCESS_DENIED && error != ERROR_SHARING_VIOLATION) {
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    DeleteFileW(temporary.c_str());
    return false;
}

std::optional<std::string> ProcessCommandLine() {
    const wchar_t* line = GetCommandLineW();
    const int wideSize = static_cast<int>(std::char_traits<wchar_t>::length(line));
    const int size = WideCharToMultiByte(CP_UTF8, 0, line, wideSize, nullptr, 0, nullptr, nullptr);
    std::string text(static_cast<size_t>(size > 0 ? size : 0), '\0');
    if (size > 0) {
        WideCharToMultiByte(CP_UTF8, 0, line, wideSize, text.data(), size, nullptr, nullptr);
    }
    return text;
}

FileLock::~FileLock() {
    if (Held()) {
        CloseHandle(reinterpret_cast<HANDLE>(handle_));  // releases the lock
    }
}

FileLock::Result FileLock::Acquire(const std::filesystem::path& path) {
    // Not inherited: a program the host starts must not keep the bench locked.
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return Result::CannotOpen;
    }
    // The whole range, waiting as long as another process holds it.
    OVERLAPPED from{};
    if (!LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK, 0, MAXDWORD, MAXDWORD, &from)) {
        CloseHandle(file);
        return Result::CannotLock;
    }
    handle_ = reinterpret_cast<intptr_t>(file);
    return Result::Held;
}

}  // namespace trelvik::sim
