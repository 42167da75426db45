// POSIX files, folders and glob.
#include <fcntl.h>
#include <glob.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/NativeText.h"
#include "platform/Platform.h"

namespace platform {

namespace {

// Owns one file descriptor.
class Descriptor {
  public:
    explicit Descriptor(int fd) : fd_(fd) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor() {
        if (fd_ >= 0) {
            close(fd_);
        }
    }
    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }

  private:
    int fd_;
};

// Opens a file by its exact native name; a name that has none opens nothing.
int OpenByName(const std::wstring& path, int flags, mode_t mode = 0) {
    std::optional<std::string> name = NativeFileName(path);
    if (!name) {
        errno = ENOENT;
        return -1;
    }
    return open(name->c_str(), flags, mode);
}

bool WriteAll(int fd, const uint8_t* data, size_t size) {
    while (size > 0) {
        ssize_t n = write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

bool ReadAll(int fd, uint8_t* data, size_t size) {
    while (size > 0) {
        ssize_t n = read(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        if (n == 0) {
            return false;
        }
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

class PosixWriteThroughFile final : public WriteThroughFile {
  public:
    explicit PosixWriteThroughFile(int fd) : fd_(fd) {}
    bool Write(std::span<const uint8_t> bytes) override {
        return WriteAll(fd_.get(), bytes.data(), bytes.size());
    }
    void Flush() override { fsync(fd_.get()); }

  private:
    Descriptor fd_;
};

}  // namespace

EntryKind Inspect(const std::wstring& path) {
    std::optional<std::string> name = NativeFileName(path);
    struct stat st {};
    if (!name || stat(name->c_str(), &st) != 0) {
        return EntryKind::Missing;
    }
    if (S_ISDIR(st.st_mode)) {
        return EntryKind::Folder;
    }
    return S_ISREG(st.st_mode) ? EntryKind::File : EntryKind::Other;
}

bool IsWritableFolder(const std::wstring& path) {
    std::optional<std::string> name = NativeFileName(path);
    struct stat st {};
    if (!name || stat(name->c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        return false;
    }
    // The effective rights are the ones the file calls will be made with; a read-only mount
    // answers EROFS here even for root.
    return faccessat(AT_FDCWD, name->c_str(), W_OK | X_OK, AT_EACCESS) == 0;
}

void ClearReadOnly(const std::wstring& path) {
    std::optional<std::string> name = NativeFileName(path);
    struct stat st {};
    if (name && stat(name->c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
        (st.st_mode & S_IWUSR) == 0) {
        // Best effort, like the attribute change it stands for: a file we do not own stays as is.
        chmod(name->c_str(), st.st_mode | S_IWUSR);
    }
}

std::optional<std::string> ReadWholeFile(const std::wstring& path) {
    if (FileAccessRefused(path, FileAccess::Read)) {
        return std::nullopt;
    }
    Descriptor fd(OpenByName(path, O_RDONLY | O_CLOEXEC));
    if (!fd.valid()) {
        return std::nullopt;
    }
    std::string content;
    char buffer[65536];
    for (;;) {
        ssize_t n = read(fd.get(), buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return std::nullopt;
        }
        if (n == 0) {
            return content;
        }
        content.append(buffer, static_cast<size_t>(n));
    }
}

bool WriteWholeFile(const std::wstring& path, std::span<const uint8_t> bytes) {
    if (FileAccessRefused(path, FileAccess::Write)) {
        return false;
    }
    Descriptor fd(OpenByName(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
    if (!fd.valid()) {
        return false;
    }
    return WriteAll(fd.get(), bytes.data(), bytes.size());
}

uint64_t FileLength(const std::wstring& path) {
    Descriptor fd(OpenByName(path, O_RDONLY | O_CLOEXEC));
    struct stat st {};
    if (!fd.valid() || fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) {
        return 0;
    }
    return static_cast<uint64_t>(st.st_size);
}

bool ReadFilePrefix(const std::wstring& path, std::span<uint8_t> buffer) {
    if (FileAccessRefused(path, FileAccess::Read)) {
        return false;
    }
    Descriptor fd(OpenByName(path, O_RDONLY | O_CLOEXEC));
    struct stat st {};
    if (!fd.valid() || fstat(fd.get(), &st) != 0 ||
        static_cast<uint64_t>(st.st_size) < buffer.size()) {
        return false;
    }
    return ReadAll(fd.get(), buffer.data(), buffer.size());
}

std::vector<std::wstring> GlobMatches(const std::wstring& pattern) {
    std::vector<std::wstring> matches;
    std::optional<std::string> name = NativeFileName(pattern);
    if (!name) {
        return matches;
    }
    glob_t found{};
    if (glob(name->c_str(), GLOB_NOESCAPE, nullptr, &found) == 0) {
        for (size_t i = 0; i < found.gl_pathc; ++i) {
            matches.push_back(NativeToWide(found.gl_pathv[i]));
        }
    }
    globfree(&found);
    return matches;
}

bool CreateFolder(const std::wstring& path) {
    std::optional<std::string> name = NativeFileName(path);
    return name && mkdir(name->c_str(), 0777) == 0;
}

std::unique_ptr<WriteThroughFile> CreateWriteThroughFile(const std::wstring& path) {
    int fd = OpenByName(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_DSYNC, 0666);
    if (fd < 0) {
        return nullptr;
    }
    return std::make_unique<PosixWriteThroughFile>(fd);
}

}  // namespace platform
