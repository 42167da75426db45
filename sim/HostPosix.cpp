// The simulator's host calls on POSIX.
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <string>

#include "sim/Host.h"

namespace trelvik::sim {

std::optional<std::filesystem::path> FolderFromEnvironment(const char* variable) {
    // An empty variable counts as unset; otherwise "" would come back as a relative path.
    const char* folder = std::getenv(variable);
    if (folder == nullptr || *folder == 0) {
        return std::nullopt;
    }
    return folder;
}

std::filesystem::path LibraryFolder() {
    Dl_info info{};
    // dladdr looks up the module containing this function's own address, so the answer is the
    // library this code is linked into, even when another program loaded it.
    if (dladdr(reinterpret_cast<void*>(&LibraryFolder), &info) == 0 || info.dli_fname == nullptr) {
        return {};
    }
    // The loader may report a relative name; absolute() resolves it against the current directory.
    return std::filesystem::absolute(info.dli_fname).parent_path();
}

std::filesystem::path ProgramFolder() {
    std::error_code error;
    // With an error code the call does not throw; a failed read gives an empty path, whose parent
    // is empty too.
    return std::filesystem::read_symlink("/proc/self/exe", error).parent_path();
}

std::optional<std::string> ProcessCommandLine() {
    return std::nullopt;
}

bool WriteFileAtomically(const std::filesystem::path& path, std::string_view bytes) {
    // The process id keeps writers in separate processes off each other's temporary file.
    std::filesystem::path temporary = path;
    temporary += ".tmp" + std::to_string(getpid());
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        // One check covers opening, writing and flushing, since a failed stream stays failed. The
        // block then closes the file before the rename.
        if (!out.flush()) {
            return false;
        }
    }
    std::error_code error;
    std::filesystem::rename(temporary, path, error);
    return !error;
}

FileLock::~FileLock() {
    if (Held()) {
        close(static_cast<int>(handle_));  // releases the lock
    }
}

FileLock::Result FileLock::Acquire(const std::filesystem::path& path) {
    // Not inherited: a program the host starts must not keep the bench locked.
    const int descriptor = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (descriptor < 0) {
        return Result::CannotOpen;
    }
    // A signal can interrupt the wait with EINTR; only other errors give up.
    while (flock(descriptor, LOCK_EX) != 0) {
        if (errno != EINTR) {
            close(descriptor);
            return Result::CannotLock;
        }
    }
    // Set only once the lock is held, so Held() never reports a file that is merely open.
    handle_ = descriptor;
    return Result::Held;
}

}  // namespace trelvik::sim
