// Files and folders.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace trelvik::platform {

enum class EntryKind { Missing, File, Folder, Other };
EntryKind Inspect(const std::wstring& path);

// True when `path` names an existing folder in which this process may create, replace and
// remove files with its current rights (a read-only file system or a folder owned by someone
// else answers false; root may write anywhere that is mounted writable).
bool IsWritableFolder(const std::wstring& path);

// Clears the read-only state of an existing file (POSIX: adds the owner's write bit).
void ClearReadOnly(const std::wstring& path);

// Whole-file access. ReadWholeFile reads a regular file of at most `limit` bytes; it answers
// nullopt, with the reason when asked, when the file cannot be opened or read, is no regular
// file (a FIFO or a device is never waited on or read: /dev/zero never ends), or is larger.
inline constexpr uint64_t kNoReadLimit = std::numeric_limits<uint64_t>::max();
std::optional<std::string> ReadWholeFile(const std::wstring& path, uint64_t limit = kNoReadLimit,
                                         std::wstring* reason = nullptr);
// Replaces the file with the bytes; false when it cannot be created or fully written.
bool WriteWholeFile(const std::wstring& path, std::span<const uint8_t> bytes);

// Length of a regular file in bytes, 0 when it cannot be opened or is no regular file.
uint64_t FileLength(const std::wstring& path);
// When the file's content was last written, in nanoseconds since 1970-01-01 UTC, as finely as
// the file system keeps it; nullopt when the file cannot be inspected.
std::optional<int64_t> FileModificationTime(const std::wstring& path);
// True when the two paths name one file by this host's rule for names: exactly the same text on
// POSIX, the same text regardless of case on Windows (as its file systems compare names).
bool SamePathName(const std::wstring& a, const std::wstring& b);
// Reads exactly `buffer.size()` bytes from the start of the file; false when the file is shorter
// or cannot be read.
bool ReadFilePrefix(const std::wstring& path, std::span<uint8_t> buffer);

// Every entry matching the pattern (wildcards allowed), spelt as the pattern is, in the host's
// order; empty when none.
std::vector<std::wstring> GlobMatches(const std::wstring& pattern);

// Creates one folder; true when it was made.
bool CreateFolder(const std::wstring& path);
// Deletes one file; true when it is gone.
bool RemoveFile(const std::wstring& path);

// A file opened for appending writes that go straight to the disk (the trace log).
class WriteThroughFile {
  public:
    virtual ~WriteThroughFile() = default;
    virtual bool Write(std::span<const uint8_t> bytes) = 0;
    virtual void Flush() = 0;
};
// Creates (truncates) the file; null when it cannot be created.
std::unique_ptr<WriteThroughFile> CreateWriteThroughFile(const std::wstring& path);

// Replaces the file with the bytes so that a crash, a kill or a full disk never leaves it short:
// the bytes go to a new file in the same folder, reach the disk, and that file is renamed over the
// old one. False (and the old file untouched) when any step fails, with the host's words in
// `reason` when given. A link is written through to the file it names (the link stays), and a
// name that is not a regular file (a device such as NUL, a FIFO or pipe, a folder) is refused and
// keeps its place. POSIX also keeps the old file's permission bits.
bool ReplaceFileAtomically(const std::wstring& path, std::span<const uint8_t> bytes,
                           std::wstring* reason = nullptr);

// A file that several processes append records to, held under an exclusive lock for the life of
// the object, so that a reader-then-writer (reserve the next serial) is one step for every
// process, and lines of two writers never mix.
class LockedAppendFile {
  public:
    virtual ~LockedAppendFile() = default;
    // The whole content as it is now.
    virtual std::optional<std::string> ReadAll() = 0;
    virtual uint64_t Size() = 0;
    // `length` bytes from `offset` (fewer at the end of the file); nullopt when they cannot be
    // read.
    virtual std::optional<std::string> ReadRange(uint64_t offset, size_t length) = 0;
    // One write at the end of the file, then on the disk before it answers.
    virtual bool Append(std::span<const uint8_t> bytes) = 0;
};
// Opens (creating when missing) and locks the file, waiting for another holder; null when it
// cannot be opened. `reason` gets the host's words for a failure.
std::unique_ptr<LockedAppendFile> OpenLockedAppendFile(const std::wstring& path,
                                                       std::wstring* reason = nullptr);

}  // namespace trelvik::platform
