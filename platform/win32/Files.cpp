// Windows files, folders and wildcard search, through the wide calls.
#include <windows.h>

#include <cstdint>
#include <string_view>

#include "platform/Files.h"
#include "platform/Seams.h"
#include "platform/win32/Handle.h"

namespace trelvik::platform {

namespace {

using win32::Handle;

// Open for reading, leaving every other access to everyone else.
Handle OpenForReading(const std::wstring& path) {
    return Handle(CreateFileW(path.c_str(), GENERIC_READ,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
}

// WriteFile counts in a DWORD while size may be 64 bits wide, so large data goes in pieces of at
// most 1 GiB: 2.5 GiB takes pieces of 1, 1 and 0.5 GiB. A call that writes nothing counts as a
// failure, since the loop would otherwise never end. Empty input succeeds without a call.
bool WriteAll(HANDLE file, const uint8_t* data, size_t size) {
    while (size > 0) {
        const DWORD chunk = size > 0x40000000 ? 0x40000000 : static_cast<DWORD>(size);
        DWORD written = 0;
        if (!WriteFile(file, data, chunk, &written, nullptr) || written == 0) {
            return false;
        }
        data += written;
        size -= written;
    }
    return true;
}

// Splits the size as WriteAll does. A successful read of 0 bytes means end of file, which is a
// failure here because the buffer was not filled.
bool ReadAll(HANDLE file, uint8_t* data, size_t size) {
    while (size > 0) {
        const DWORD chunk = size > 0x40000000 ? 0x40000000 : static_cast<DWORD>(size);
        DWORD read = 0;
        if (!ReadFile(file, data, chunk, &read, nullptr) || read == 0) {
            return false;
        }
        data += read;
        size -= read;
    }
    return true;
}

std::optional<uint64_t> SizeOf(HANDLE file) {
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(file, &size)) {
        return std::nullopt;
    }
    return static_cast<uint64_t>(size.QuadPart);
}

// FlushFileBuffers, counted for the tests that check a record reaches the disk.
bool FlushToDisk(HANDLE file) {
    if (FlushFileBuffers(file) == 0) {
        return false;
    }
    CountDiskFlush();
    return true;
}

class Win32WriteThroughFile final : public WriteThroughFile {
  public:
    explicit Win32WriteThroughFile(HANDLE file) : file_(file) {}
    bool Write(std::span<const uint8_t> bytes) override {
        return WriteAll(file_.get(), bytes.data(), bytes.size());
    }
    // The result is dropped, as the interface reports none. CreateWriteThroughFile opens the file
    // with write-through, so the writes themselves already go past the cache to the disk.
    void Flush() override { FlushFileBuffers(file_.get()); }

  private:
    Handle file_;
};

// Takes the error code as a value, so callers must read GetLastError before another call can
// change it. When the system has no text for code 5, say, the result is "error 5".
std::wstring SystemText(DWORD error) {
    wchar_t* text = nullptr;
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::wstring message =
        length > 0 ? std::wstring(text, length) : L"error " + std::to_wstring(error);
    // FormatMessageW allocated the text, so it is freed here, after the copy. On failure the
    // pointer is still null, which LocalFree accepts.
    LocalFree(text);
    // System messages end with a full stop and a line break. Trimming them lets the text stand
    // inside a longer line: "Access is denied.\r\n" becomes "Access is denied".
    while (!message.empty() && (message.back() == L'\n' || message.back() == L'\r' ||
                                message.back() == L' ' || message.back() == L'.')) {
        message.pop_back();
    }
    return message;
}

// The lock covers one byte far beyond any real content: Windows locks are mandatory, and a lock
// on the records themselves would keep other programs from reading the log.
constexpr DWORD kLockOffsetHigh = 0x7FFFFFFF;

class Win32LockedAppendFile final : public LockedAppendFile {
  public:
    explicit Win32LockedAppendFile(HANDLE file) : file_(file) {}
    ~Win32LockedAppendFile() override {
        OVERLAPPED place{};
        place.OffsetHigh = kLockOffsetHigh;
        UnlockFileEx(file_.get(), 0, 1, 0, &place);
    }
    bool Lock() {
        OVERLAPPED place{};
        place.OffsetHigh = kLockOffsetHigh;
        return LockFileEx(file_.get(), LOCKFILE_EXCLUSIVE_LOCK, 0, 1, 0, &place) != 0;
    }
    std::optional<std::string> ReadAll() override { return ReadRange(0, SIZE_MAX); }
    std::optional<std::string> ReadRange(uint64_t offset, size_t length) override {
        std::string content;
        char buffer[65536];
        while (content.size() < length) {
            OVERLAPPED place{};
            place.Offset = static_cast<DWORD>(offset);
            place.OffsetHigh = static_cast<DWORD>(offset >> 32);
            DWORD read = 0;
            const size_t want =
                length - content.size() < sizeof buffer ? length - content.size() : sizeof buffer;
            if (!ReadFile(file_.get(), buffer, static_cast<DWORD>(want), &read, &place)) {
                if (GetLastError() == ERROR_HANDLE_EOF) {
                    return content;
                }
                return std::nullopt;
            }
            if (read == 0) {
                return content;
            }
            content.append(buffer, read);
            offset += read;
        }
        return content;
    }
    uint64_t Size() override { return SizeOf(file_.get()).value_or(0); }
    bool Append(std::span<const uint8_t> bytes) override {
        // The handle has append access only: every write goes to the end of the file.
        return WriteAll(file_.get(), bytes.data(), bytes.size()) && FlushToDisk(file_.get());
    }

  private:
    Handle file_;
};

// Only a disk file is replaced: a rename over NUL, a pipe or a folder would take the name from
// what the system or another program uses.
constexpr wchar_t kNotARegularFile[] =
    L"it is not a regular file (a device, a pipe or a folder is never replaced)";

// "\\.\" and "\\?\" lead into the system's object names (GetFullPathNameW spells NUL, CON or
// COM1 in any folder "\\.\NUL"); only a drive, a share or a volume followed by a name leads back
// to a file.
bool NamesADevice(const std::wstring& path) {
    const DWORD length = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    if (length == 0) {
        return false;
    }
    std::wstring full(length, L'\0');
    full.resize(GetFullPathNameW(path.c_str(), length, full.data(), nullptr));
    if (full.size() < 4 || full[0] != L'\\' || full[1] != L'\\' ||
        (full[2] != L'.' && full[2] != L'?') || full[3] != L'\\') {
        return false;
    }
    const std::wstring rest = full.substr(4);
    auto startsWith = [&rest](std::wstring_view prefix) {
        return rest.size() >= prefix.size() &&
               CompareStringOrdinal(rest.c_str(), static_cast<int>(prefix.size()), prefix.data(),
                                    static_cast<int>(prefix.size()), TRUE) == CSTR_EQUAL;
    };
    const bool drive = rest.size() > 3 && rest[1] == L':' && rest[2] == L'\\';
    const size_t separator = rest.find(L'\\');
    const bool volume =
        startsWith(L"Volume{") && separator != std::wstring::npos && separator + 1 < rest.size();
    return !drive && !volume && !startsWith(L"UNC\\");
}

// The file that replacing `path` writes: the final name of an existing disk file, through any
// link (which then stays a link), or `path` itself when nothing has that name yet. Nullopt, with
// the reason in `why`, for anything else.
std::optional<std::wstring> FileToReplace(const std::wstring& path, std::wstring& why) {
    // Named, not opened: opening a pipe connects to its server, and a port is opened for real.
    if (NamesADevice(path)) {
        why = kNotARegularFile;
        return std::nullopt;
    }
    // Attribute access only, shared every way, so that a file open elsewhere still answers; backup
    // semantics let a folder open, so that it is named as one.
    Handle existing(CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!existing.valid()) {
        const DWORD error = GetLastError();
        // A link whose target is gone has attributes of its own, and replacing it would cut it.
        if ((error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) &&
            GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES) {
            return path;
        }
        why = SystemText(error);
        return std::nullopt;
    }
    if (GetFileType(existing.get()) != FILE_TYPE_DISK) {
        why = kNotARegularFile;
        return std::nullopt;
    }
    BY_HANDLE_FILE_INFORMATION information{};
    if (!GetFileInformationByHandle(existing.get(), &information)) {
        why = SystemText(GetLastError());
        return std::nullopt;
    }
    if ((information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        why = kNotARegularFile;
        return std::nullopt;
    }
    // The "\\?\" form that comes back is kept: CreateFileW and MoveFileExW take it, and it holds
    // names longer than MAX_PATH.
    std::wstring resolved(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetFinalPathNameByHandleW(existing.get(), resolved.data(),
                                                       static_cast<DWORD>(resolved.size()),
                                                       FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
        if (length == 0) {
            const DWORD error = GetLastError();
            // Some volumes (one without a drive letter) have no such name; a name that is no link
            // is then the file itself.
            const DWORD attributes = GetFileAttributesW(path.c_str());
            if (attributes != INVALID_FILE_ATTRIBUTES &&
                (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) {
                return path;
            }
            why = SystemText(error);
            return std::nullopt;
        }
        if (length < resolved.size()) {
            resolved.resize(length);
            return resolved;
        }
        // Too small: the length asked for counts the terminator.
        resolved.resize(length);
    }
}

}  // namespace

// Any failure to read the attributes gives Missing, even when the entry exists but may not be
// looked at.
EntryKind Inspect(const std::wstring& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        return EntryKind::Missing;
    }
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        return EntryKind::Folder;
    }
    return (attributes & FILE_ATTRIBUTE_DEVICE) != 0 ? EntryKind::Other : EntryKind::File;
}

// Folders are left alone, and the other attributes, such as hidden, are passed back unchanged.
void ClearReadOnly(const std::wstring& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0 &&
        (attributes & FILE_ATTRIBUTE_READONLY) != 0) {
        // Best effort: a file we may not change keeps its attribute and the write reports it.
        SetFileAttributesW(path.c_str(), attributes & ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY));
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
        return fail(SystemText(ERROR_ACCESS_DENIED));
    }
    Handle file = OpenForReading(path);
    if (!file.valid()) {
        return fail(SystemText(GetLastError()));
    }
    // A device (NUL, CON) or a pipe is never read as a file.
    if (GetFileType(file.get()) != FILE_TYPE_DISK) {
        return fail(L"it is not a regular file");
    }
    if (SizeOf(file.get()).value_or(0) > limit) {
        return fail(L"it is larger than " + std::to_wstring(limit) + L" bytes");
    }
    std::string content;
    char buffer[65536];
    for (;;) {
        DWORD read = 0;
        if (!ReadFile(file.get(), buffer, sizeof buffer, &read, nullptr)) {
            return fail(SystemText(GetLastError()));
        }
        if (read == 0) {
            return content;
        }
        if (content.size() + read > limit) {
            return fail(L"it is larger than " + std::to_wstring(limit) + L" bytes");
        }
        content.append(buffer, read);
    }
}

bool WriteWholeFile(const std::wstring& path, std::span<const uint8_t> bytes) {
    if (FileAccessRefused(path, FileAccess::Write)) {
        return false;
    }
    // CREATE_ALWAYS empties an existing file at once, so a write that fails later does not bring
    // the old content back. Others may read meanwhile, but not write.
    Handle file(CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.valid()) {
        return false;
    }
    return WriteAll(file.get(), bytes.data(), bytes.size());
}

uint64_t FileLength(const std::wstring& path) {
    // A folder does not open without backup semantics, so it measures 0 like a missing file.
    Handle file = OpenForReading(path);
    if (!file.valid()) {
        return 0;
    }
    return SizeOf(file.get()).value_or(0);
}

std::optional<int64_t> FileModificationTime(const std::wstring& path) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) {
        return std::nullopt;
    }
    // 100-nanosecond steps since 1601-01-01 UTC.
    constexpr int64_t kStepsFrom1601To1970 = 116'444'736'000'000'000;
    // The two 32-bit halves are joined as unsigned values, so the low half cannot spill a sign
    // into the high one.
    const int64_t steps =
        static_cast<int64_t>((static_cast<uint64_t>(data.ftLastWriteTime.dwHighDateTime) << 32) |
                             data.ftLastWriteTime.dwLowDateTime);
    // Moves the start to 1970 and turns steps of 100 ns into nanoseconds: 10,000,000 steps after
    // 1970 give 1,000,000,000. Earlier times come out negative.
    return (steps - kStepsFrom1601To1970) * 100;
}

// Compares the names as written, without resolving them: "Log.TXT" equals "log.txt", but a
// relative name does not equal the full path of the same file.
bool SamePathName(const std::wstring& a, const std::wstring& b) {
    // The ordinal comparison without case is the one NTFS and FAT make of names.
    return CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(),
                                static_cast<int>(b.size()), TRUE) == CSTR_EQUAL;
}

bool ReadFilePrefix(const std::wstring& path, std::span<uint8_t> buffer) {
    if (FileAccessRefused(path, FileAccess::Read)) {
        return false;
    }
    Handle file = OpenForReading(path);
    if (!file.valid()) {
        return false;
    }
    const std::optional<uint64_t> size = SizeOf(file.get());
    // A file shorter than the buffer is turned away before anything is read, so the buffer stays
    // as it was.
    if (!size || *size < buffer.size()) {
        return false;
    }
    return ReadAll(file.get(), buffer.data(), buffer.size());
}

std::vector<std::wstring> GlobMatches(const std::wstring& pattern) {
    std::vector<std::wstring> matches;
    WIN32_FIND_DATAW found{};
    HANDLE search = FindFirstFileW(pattern.c_str(), &found);
    // No match and an unreadable folder look the same to the caller: an empty list.
    if (search == INVALID_HANDLE_VALUE) {
        return matches;
    }
    // The search answers bare names; their folder is the pattern's (wildcards stand only in the
    // last component), or the drive of a drive-relative pattern such as "C:*.bin".
    size_t end = pattern.rfind(L'\\');
    if (end == std::wstring::npos && pattern.size() >= 2 && pattern[1] == L':') {
        end = 1;
    }
    // The separator or colon is kept, so a found name can be appended directly. "D:\logs\*.txt"
    // gives "D:\logs\", "C:*.bin" gives "C:", and a bare "*.txt" gives an empty folder.
    const std::wstring folder =
        end == std::wstring::npos ? std::wstring() : pattern.substr(0, end + 1);
    // The first entry came with FindFirstFileW, so it is handled before the next is fetched.
    // Folders are returned as well as files, in the order the file system gives them; "." and ".."
    // are left out.
    do {
        const std::wstring name = found.cFileName;
        if (name != L"." && name != L"..") {
            matches.push_back(folder + name);
        }
    } while (FindNextFileW(search, &found));
    FindClose(search);
    return matches;
}

bool CreateFolder(const std::wstring& path) {
    return CreateDirectoryW(path.c_str(), nullptr) != 0;
}

bool ReplaceFileAtomically(const std::wstring& path, std::span<const uint8_t> bytes,
                           std::wstring* reason) {
    auto fail = [reason](DWORD error) {
        if (reason != nullptr) {
            *reason = SystemText(error);
        }
        return false;
    };
    if (FileAccessRefused(path, FileAccess::Write)) {
        return fail(ERROR_ACCESS_DENIED);
    }
    std::wstring why;
    const std::optional<std::wstring> target = FileToReplace(path, why);
    if (!target) {
        if (reason != nullptr) {
            *reason = std::move(why);
        }
        return false;
    }
    static LONG counter = 0;
    const std::wstring temporary = *target + L".tmp" + std::to_wstring(GetCurrentProcessId()) +
                                   L"-" + std::to_wstring(InterlockedIncrement(&counter));
    DWORD error = 0;
    {
        Handle file(CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!file.valid()) {
            return fail(GetLastError());
        }
        if (!WriteAll(file.get(), bytes.data(), bytes.size()) || !FlushToDisk(file.get())) {
            error = GetLastError();
        }
    }
    if (error == 0 && !MoveFileExW(temporary.c_str(), target->c_str(),
                                   MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        error = GetLastError();
    }
    if (error != 0) {
        DeleteFileW(temporary.c_str());
        return fail(error);
    }
    return true;
}

bool RemoveFile(const std::wstring& path) {
    return DeleteFileW(path.c_str()) != 0;
}

std::unique_ptr<LockedAppendFile> OpenLockedAppendFile(const std::wstring& path,
                                                       std::wstring* reason) {
    if (FileAccessRefused(path, FileAccess::Write)) {
        if (reason != nullptr) {
            *reason = SystemText(ERROR_ACCESS_DENIED);
        }
        return nullptr;
    }
    // Append access without general write access is what sends each write to the end. Sharing is
    // fully open so that a second program can open the file too and then wait at the lock, instead
    // of failing here.
    HANDLE handle = CreateFileW(path.c_str(), FILE_APPEND_DATA | FILE_READ_DATA | SYNCHRONIZE,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        if (reason != nullptr) {
            *reason = SystemText(GetLastError());
        }
        return nullptr;
    }
    // The object owns the handle from here on, so a failed lock closes the file when it returns.
    auto file = std::make_unique<Win32LockedAppendFile>(handle);
    if (!file->Lock()) {
        if (reason != nullptr) {
            *reason = SystemText(GetLastError());
        }
        return nullptr;
    }
    return file;
}

std::unique_ptr<WriteThroughFile> CreateWriteThroughFile(const std::wstring& path) {
    // Others may read the log while the program runs.
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL | FILE_FLAG_WRITE_THROUGH, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return nullptr;
    }
    return std::make_unique<Win32WriteThroughFile>(file);
}

bool IsWritableFolder(const std::wstring& path) {
    if (Inspect(path) != EntryKind::Folder) {
        return false;
    }
    // Rights on Windows come from access lists, virtualisation and policies; the only sure answer
    // is to make a file there, which goes again when its handle closes.
    std::wstring probe = path;
    // Without a separator the probe would land beside the folder: "D:\out" must become "D:\out\"
    // before the name is added.
    if (!probe.empty() && probe.back() != L'\\' && probe.back() != L'/') {
        probe += L'\\';
    }
    probe += L".trelvik-write-probe-" + std::to_wstring(GetCurrentProcessId());
    // CREATE_NEW never opens or replaces an existing file, so the probe cannot harm one. A
    // leftover of the same name makes the answer false.
    Handle file(CreateFileW(probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                            FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr));
    return file.valid();
}

}  // namespace trelvik::platform
