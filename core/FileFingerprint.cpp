#include "core/FileFingerprint.h"

#include "core/Crc32.h"
#include "platform/Files.h"

namespace trelvik {

FileFingerprint TakeFingerprint(const std::wstring& path, std::span<const uint8_t> bytes) {
    // The time is looked at after the bytes were read: should the file change in between, the
    // CRC still tells, as the content decides every check.
    return {bytes.size(), platform::FileModificationTime(path), Crc32(bytes)};
}

FileCheck CheckFileAgainst(const std::wstring& path, const FileFingerprint& taken) {
    FileCheck check;
    if (platform::Inspect(path) != platform::EntryKind::File) {
        check.change = FileChange::Gone;
        return check;
    }
    check.modified = platform::FileModificationTime(path);
    check.size = platform::FileLength(path);
    if (check.size != taken.size) {
        // Another size is another file; it is not read (it may be far larger than any image).
        check.change = FileChange::Changed;
        return check;
    }
    // Read whole even when the time is the same: copies and archives keep a file's old time,
    // and a time that moved says nothing about the content.
    const std::optional<std::string> content = platform::ReadWholeFile(path);
    if (!content) {
        check.change = FileChange::Unreadable;
        return check;
    }
    const std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(content->data()),
                                         content->size());
    check.size = bytes.size();
    check.crc = Crc32(bytes);
    check.change = check.size == taken.size && *check.crc == taken.crc ? FileChange::Unchanged
                                                                       : FileChange::Changed;
    return check;
}

std::wstring GroupedNumber(uint64_t value) {
    std::wstring digits = std::to_wstring(value);
    for (size_t at = digits.size(); at > 3; at -= 3) {
        digits.insert(at - 3, 1, L',');
    }
    return digits;
}

std::wstring DescribeSize(uint64_t size, std::optional<uint32_t> crc) {
    std::wstring text = GroupedNumber(size) + (size == 1 ? L" byte" : L" bytes");
    if (crc) {
        text += L", CRC-32 " + Crc32Text(*crc);
    }
    return text;
}

std::wstring DescribeFingerprint(const FileFingerprint& fingerprint) {
    return DescribeSize(fingerprint.size, fingerprint.crc);
}

std::wstring DescribeTimeMove(std::optional<int64_t> taken, std::optional<int64_t> now) {
    if (!taken || !now) {
        return {};
    }
    const int64_t nanoseconds = *now - *taken;
    const uint64_t seconds =
        static_cast<uint64_t>(nanoseconds < 0 ? -nanoseconds : nanoseconds) / 1'000'000'000;
    if (seconds == 0) {
        return {};
    }
    std::wstring text;
    if (const uint64_t days = seconds / 86400; days > 0) {
        text = GroupedNumber(days) + L" d " + std::to_wstring(seconds % 86400 / 3600) + L" h";
    } else if (seconds >= 3600) {
        text = std::to_wstring(seconds / 3600) + L" h " + std::to_wstring(seconds % 3600 / 60) +
               L" min";
    } else if (seconds >= 60) {
        text = std::to_wstring(seconds / 60) + L" min " + std::to_wstring(seconds % 60) + L" s";
    } else {
        text = std::to_wstring(seconds) + L" s";
    }
    return text + (nanoseconds > 0 ? L" later" : L" earlier");
}

}  // namespace trelvik
