// What a file held when the program took it, and whether the file on disk still holds that: a
// file that an engineer rebuilt or copied over after loading it must never be programmed as if
// it were the one loaded.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace trelvik {

struct FileFingerprint {
    uint64_t size = 0;
    // Nanoseconds since 1970 UTC (platform::FileModificationTime); nothing when unknown.
    std::optional<int64_t> modified;
    uint32_t crc = 0;
    bool operator==(const FileFingerprint&) const = default;
};

// The fingerprint of `bytes`, just read whole from the file at `path`.
FileFingerprint TakeFingerprint(const std::wstring& path, std::span<const uint8_t> bytes);

enum class FileChange : uint32_t {
    // The same size and content. A newer time alone (the file was written again with the same
    // bytes, or touched) is no change: what would be programmed is exactly what the file holds.
    Unchanged = 0,
    Changed = 1,     // another size, or the same size with other content
    Gone = 2,        // no file of that name any more (or a folder now)
    Unreadable = 3,  // there, but it could not be read
};

struct FileCheck {
    FileChange change = FileChange::Unchanged;
    // What the file holds now, as far as it was looked at: its size whenever it is there, its
    // CRC-32 when it was read (a file of another size is not read), its time when known.
    uint64_t size = 0;
    std::optional<uint32_t> crc;
    std::optional<int64_t> modified;
};

// Looks at the file at `path` and compares it with what was taken from it.
FileCheck CheckFileAgainst(const std::wstring& path, const FileFingerprint& taken);

// "65,536": thousands separated by commas, whatever the host's locale, as the README shows it.
std::wstring GroupedNumber(uint64_t value);
// The one way a file's or an image's size is written for the operator: "65,536 bytes, CRC-32
// 9881461D", "1 byte" for one, and only the size ("65,536 bytes") where no CRC-32 is known.
std::wstring DescribeSize(uint64_t size, std::optional<uint32_t> crc = std::nullopt);
// The fingerprint's size and CRC-32, as DescribeSize writes them.
std::wstring DescribeFingerprint(const FileFingerprint& fingerprint);
// How far the file's time moved since it was taken: "2 min 5 s later", "3 s earlier"; empty
// when either time is unknown or they are the same to the second.
std::wstring DescribeTimeMove(std::optional<int64_t> taken, std::optional<int64_t> now);

}  // namespace trelvik
