// POSIX files, folders and glob.
#include <fcntl.h>
#include <glob.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "platform/Files.h"
#include "platform/Seams.h"
#include "platform/Text.h"

namespace trelvik::platform {

namespace {

// Owns one file descriptor.
class Descriptor {
  public:
    // Takes ownership of fd. A negative number means nothing is open, so the result of a failed
    // open can be passed in directly.
    explicit Descriptor(int fd) : fd_(fd) {}
    // A copy would close the same number twice, the second time perhaps hitting a descriptor
    // opened since.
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
        // Set by hand because callers read errno after -1, and no system call has run to set it.
        errno = ENOENT;
        return -1;
    }
    return open(name->c_str(), flags, mode);
}

// Repeats write until all bytes are taken, since one call may take fewer: when 4 of 10 bytes are
// taken, data moves on by 4 and 6 remain. On failure the bytes already written stay in the file
// and errno holds the reason.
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
        // The file ended before the buffer was full, which counts as a failure although errno is
        // not set.
        if (n == 0) {
            return false;
        }
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

// fsync, counted for the tests that check a record reaches the disk.
bool FlushToDisk(int fd) {
    if (fsync(fd) != 0) {
        return false;
    }
    CountDiskFlush();
    return true;
}

class PosixWriteThroughFile final : public WriteThroughFile {
  public:
    explicit PosixWriteThroughFile(int fd) : fd_(fd) {}
    bool Write(std::span<const uint8_t> bytes) override {
        // The flush is skipped after a failed write, so true means both written and flushed.
        return WriteAll(fd_.get(), bytes.data(), bytes.size()) && FlushToDisk(fd_.get());
    }
    // Calls fsync directly, so this flush does not enter DiskFlushCount.
    void Flush() override { fsync(fd_.get()); }

  private:
    Descriptor fd_;
};

// Expects a descriptor opened for reading and appending, which OpenLockedAppendFile locks right
// after construction. Reads pass their own offset to pread and appends go to the end, so neither
// depends on the file position.
class PosixLockedAppendFile final : public LockedAppendFile {
  public:
    explicit PosixLockedAppendFile(int fd) : fd_(fd) {}
    // Closing the descriptor lets the lock go.
    std::optional<std::string> ReadAll() override { return ReadRange(0, SIZE_MAX); }
    // Gives fewer bytes when the file ends first, and an empty string at or beyond the end;
    // nullopt means a read error. For a length of 100000 the first round asks for 65536 bytes and,
    // if it gets them, the second for 34464.
    std::optional<std::string> ReadRange(uint64_t offset, size_t length) override {
        std::string content;
        char buffer[65536];
        while (content.size() < length) {
            const size_t want = std::min(sizeof buffer, length - content.size());
            ssize_t n = pread(fd_.get(), buffer, want, static_cast<off_t>(offset));
            if (n < 0) {
                if (errno == EINTR) {
                    continue;
                }
                return std::nullopt;
            }
            if (n == 0) {
                break;
            }
            content.append(buffer, static_cast<size_t>(n));
            offset += static_cast<uint64_t>(n);
        }
        return content;
    }
    uint64_t Size() override {
        struct stat st {};
        return fstat(fd_.get(), &st) == 0 ? static_cast<uint64_t>(st.st_size) : 0;
    }
    bool Append(std::span<const uint8_t> bytes) override {
        // O_APPEND puts each write at the end; the lock keeps other writers out in between.
        return WriteAll(fd_.get(), bytes.data(), bytes.size()) && FlushToDisk(fd_.get());
    }

  private:
    Descriptor fd_;
};

std::wstring ErrnoText(int error) {
    return NativeToWide(std::strerror(error));
}

}  // namespace

// Follows links, so a link to a folder is a Folder and a dangling link is Missing. A stat that
// fails for another reason, such as a parent folder that may not be searched, also gives Missing.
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

// Creating an entry in a folder takes both the write and the search right, hence W_OK together
// with X_OK.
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

// Adds only the owner's write bit and keeps the others: 0444 becomes 0644.
void ClearReadOnly(const std::wstring& path) {
    std::optional<std::string> name = NativeFileName(path);
    struct stat st {};
    if (name && stat(name->c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
        (st.st_mode & S_IWUSR) == 0) {
        // Best effort, like the attribute change it stands for: a file we do not own stays as is.
        chmod(name->c_str(), st.st_mode | S_IWUSR);
    }
}

std::optional<std::string> ReadWholeFile(const std::wstring& path, uint64_t limit,
                                         std::wstring* reason) {
    auto fail = [reason](std::wstring why) -> std::optional<std::string> {
        if (reason != nullptr) {
            *reason = std::move(why);
        }
        return std::nullopt;
    };
    if (FileAccessRefused(path, FileAccess::Read)) {
        return fail(ErrnoText(EACCES));
    }
    // Without blocking: opening a FIFO would wait for a writer that may never come.
    Descriptor fd(OpenByName(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (!fd.valid()) {
        return fail(ErrnoText(errno));
    }
    struct stat st {};
    if (fstat(fd.get(), &st) != 0) {
        return fail(ErrnoText(errno));
    }
    if (!S_ISREG(st.st_mode)) {
        return fail(L"it is not a regular file");
    }
    // Refuses a large file before reading any of it; a file of exactly limit bytes passes.
    if (static_cast<uint64_t>(st.st_size) > limit) {
        return fail(L"it is larger than " + std::to_wstring(limit) + L" bytes");
    }
    std::string content;
    char buffer[65536];
    // Reads to the end instead of counting on st_size, which may be out of date by now. With a
    // limit of 100000, reads of 65536 and then 34465 bytes make 100001 and are refused.
    for (;;) {
        ssize_t n = read(fd.get(), buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return fail(ErrnoText(errno));
        }
        if (n == 0) {
            return content;
        }
        // A file that grows while it is read is held to the limit too.
        if (content.size() + static_cast<size_t>(n) > limit) {
            return fail(L"it is larger than " + std::to_wstring(limit) + L" bytes");
        }
        content.append(buffer, static_cast<size_t>(n));
    }
}

// O_TRUNC empties the file before the first byte is written, so a failed write leaves it empty or
// incomplete; ReplaceFileAtomically keeps the old content in that case. Nothing is flushed here,
// so true does not mean the bytes are on the disk.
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

// An answer of 0 can mean an empty file, but also one that is missing, cannot be opened for
// reading or is not regular.
uint64_t FileLength(const std::wstring& path) {
    Descriptor fd(OpenByName(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    struct stat st {};
    if (!fd.valid() || fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) {
        return 0;
    }
    return static_cast<uint64_t>(st.st_size);
}

// Nanoseconds since the Unix epoch: 2 seconds and 5 nanoseconds give 2000000005. The cast comes
// before the multiplication so that it is done in 64 bits.
std::optional<int64_t> FileModificationTime(const std::wstring& path) {
    std::optional<std::string> name = NativeFileName(path);
    struct stat st {};
    if (!name || stat(name->c_str(), &st) != 0) {
        return std::nullopt;
    }
    return static_cast<int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec;
}

// Compares the spelling only: case counts, and a/b and a//b differ although they name one file.
bool SamePathName(const std::wstring& a, const std::wstring& b) {
    return a == b;
}

// Fills the whole buffer or fails; a file shorter than the buffer is refused before reading. If
// the file shrinks during the read, the answer is false and the buffer may be partly overwritten.
bool ReadFilePrefix(const std::wstring& path, std::span<uint8_t> buffer) {
    if (FileAccessRefused(path, FileAccess::Read)) {
        return false;
    }
    Descriptor fd(OpenByName(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    struct stat st {};
    if (!fd.valid() || fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode) ||
        static_cast<uint64_t>(st.st_size) < buffer.size()) {
        return false;
    }
    return ReadAll(fd.get(), buffer.data(), buffer.size());
}

// No match, a glob error and a pattern without a native form all give an empty list.
std::vector<std::wstring> GlobMatches(const std::wstring& pattern) {
    std::vector<std::wstring> matches;
    std::optional<std::string> name = NativeFileName(pattern);
    if (!name) {
        return matches;
    }
    glob_t found{};
    // GLOB_NOESCAPE makes a backslash an ordinary character, so it matches itself in a name.
    if (glob(name->c_str(), GLOB_NOESCAPE, nullptr, &found) == 0) {
        for (size_t i = 0; i < found.gl_pathc; ++i) {
            matches.push_back(NativeToWide(found.gl_pathv[i]));
        }
    }
    // Also runs after a failed glob, which may already have stored some matches.
    globfree(&found);
    return matches;
}

// Creates one level only: the parent must exist, and a name already taken gives false.
bool CreateFolder(const std::wstring& path) {
    std::optional<std::string> name = NativeFileName(path);
    return name && mkdir(name->c_str(), 0777) == 0;
}

// Writes a temporary file beside the target and renames it over the old one, so a reader finds the
// old content or the new, not a mixture. The order matters: content, permissions, flush, then
// rename. Renaming before the flush could leave an incomplete file under the final name after a
// power failure.
bool ReplaceFileAtomically(const std::wstring& path, std::span<const uint8_t> bytes,
                           std::wstring* reason) {
    auto fail = [reason](int error) {
        if (reason != nullptr) {
            *reason = ErrnoText(error);
        }
        return false;
    };
    if (FileAccessRefused(path, FileAccess::Write)) {
        return fail(EACCES);
    }
    std::optional<std::string> name = NativeFileName(path);
    if (!name) {
        return fail(EINVAL);
    }
    // A link is written through to the file it names, and stays a link: renaming over it would
    // put a private copy in place of a shared file.
    struct stat link {};
    if (lstat(name->c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
        // This fails for a dangling link too, so such a link is reported and left as it is.
        char* target = realpath(name->c_str(), nullptr);
        if (target == nullptr) {
            return fail(errno);
        }
        *name = target;
        std::free(target);
    }
    // Only a regular file is replaced: a device, a FIFO or a folder of that name keeps its
    // place (as root, "-R /dev/null" would otherwise replace the system's /dev/null).
    struct stat old {};
    const bool exists = stat(name->c_str(), &old) == 0;
    if (exists && !S_ISREG(old.st_mode)) {
        if (reason != nullptr) {
            *reason = L"it is not a regular file (a device, a FIFO or a folder is never replaced)";
        }
        return false;
    }
    // The new file keeps the old one's permission bits; a new file gets the usual 0666 & umask.
    const bool hadFile = exists;
    // Built after the link is resolved, so it lies in the real file's folder: rename cannot cross
    // file systems. mkstemp overwrites the XXXXXX in this string with the name it chose.
    std::string temporary = *name + ".XXXXXX";
    int fd = mkstemp(temporary.data());
    if (fd < 0) {
        return fail(errno);
    }
    Descriptor file(fd);
    bool written = WriteAll(fd, bytes.data(), bytes.size());
    // Saved now because later calls may change errno; EIO makes sure a failure is not reported as
    // 0.
    int error = written ? 0 : (errno != 0 ? errno : EIO);
    if (written) {
        // mkstemp creates the file for its owner alone, so the bits are set explicitly. With a
        // umask of 022 a new file gets 0644.
        if (hadFile) {
            fchmod(fd, old.st_mode & 07777);
        } else {
            const mode_t mask = umask(0);
            umask(mask);
            fchmod(fd, 0666 & ~mask);
        }
        written = FlushToDisk(fd);
        error = written ? 0 : errno;
    }
    if (written && rename(temporary.c_str(), name->c_str()) != 0) {
        written = false;
        error = errno;
    }
    if (!written) {
        // The rename has not taken place here, so removing the temporary file leaves the target
        // untouched.
        unlink(temporary.c_str());
        return fail(error);
    }
    // The rename itself reaches the disk with the folder.
    const size_t slash = name->rfind('/');
    // The slash is kept so that a file in the root gives a usable folder: /etc/a gives /etc/, /a
    // gives / and a plain name gives the current folder.
    const std::string folder = slash == std::string::npos ? "." : name->substr(0, slash + 1);
    Descriptor folderFd(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folderFd.valid()) {
        fsync(folderFd.get());
    }
    return true;
}

// Removes a link itself, not the file it names.
bool RemoveFile(const std::wstring& path) {
    std::optional<std::string> name = NativeFileName(path);
    return name && unlink(name->c_str()) == 0;
}

std::unique_ptr<LockedAppendFile> OpenLockedAppendFile(const std::wstring& path,
                                                       std::wstring* reason) {
    if (FileAccessRefused(path, FileAccess::Write)) {
        if (reason != nullptr) {
            *reason = ErrnoText(EACCES);
        }
        return nullptr;
    }
    // Opened for reading too, because ReadRange uses the same descriptor; without O_TRUNC the
    // existing content stays.
    int fd = OpenByName(path, O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) {
        if (reason != nullptr) {
            *reason = ErrnoText(errno);
        }
        return nullptr;
    }
    // Owns the descriptor before the lock is tried, so the failing return below closes it.
    auto file = std::make_unique<PosixLockedAppendFile>(fd);
    // Waits without a time limit while another holder has the lock, and tries again after a
    // signal. The lock is advisory: it holds back only those who also call flock.
    while (flock(fd, LOCK_EX) != 0) {
        if (errno != EINTR) {
            if (reason != nullptr) {
                *reason = ErrnoText(errno);
            }
            return nullptr;
        }
    }
    return file;
}

std::unique_ptr<WriteThroughFile> CreateWriteThroughFile(const std::wstring& path) {
    // O_DSYNC makes each write return only after its data has been handed to the storage device;
    // O_TRUNC discards earlier content.
    int fd = OpenByName(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_DSYNC, 0666);
    if (fd < 0) {
        return nullptr;
    }
    return std::make_unique<PosixWriteThroughFile>(fd);
}

}  // namespace trelvik::platform
