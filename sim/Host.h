// What the simulator asks of the operating system. It links no program code, so it has this seam
// of its own instead of platform/: HostPosix.cpp and HostWin32.cpp.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace trelvik::sim {

// The folder an environment variable names; nullopt when it is unset or empty.
std::optional<std::filesystem::path> FolderFromEnvironment(const char* variable);

// Folder of the shared library that holds this code; empty when it cannot be found.
std::filesystem::path LibraryFolder();

// Folder of the running program; empty when it cannot be found.
std::filesystem::path ProgramFolder();

// The command line exactly as the program was started with it, on hosts that start programs from
// one command line (Windows); nullopt on hosts that pass only an argument vector.
std::optional<std::string> ProcessCommandLine();

// Replaces a file through a temporary file and a rename, so a reader sees the old or the new
// content and never a mixture.
bool WriteFileAtomically(const std::filesystem::path& path, std::string_view bytes);

// An exclusive lock on a file, shared with other processes: they wait until it is released,
// which happens when this object goes.
class FileLock {
  public:
    enum class Result { Held, CannotOpen, CannotLock };

    FileLock() = default;
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;
    ~FileLock();

    // Opens the file, creating it when needed, and waits for the lock.
    Result Acquire(const std::filesystem::path& path);
    bool Held() const { return handle_ != kNone; }

  private:
    static constexpr intptr_t kNone = -1;
    intptr_t handle_ = kNone;  // the host's file descriptor or handle
};

}  // namespace trelvik::sim
