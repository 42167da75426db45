// Copies of a controller's content taken before it is written, so that one wrong Erase, Update
// or Download can be undone with a Download of the copy. They live in "backups/" beside
// Trelvik.log, one .bin file each, named after the kind, the time and the image's serial number.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/Process.h"

class CIniFile;

namespace trelvik {

inline constexpr std::string_view kBackupSection = "Trelvik Backup";
inline constexpr uint32_t kDefaultBackupsKept = 100;

struct BackupSettings {
    bool enabled = true;
    uint32_t keep = kDefaultBackupsKept;  // the newest this many stay; 0 keeps every one
    bool commandLine = false;             // production scripts do not pay a read per unit
};

inline constexpr std::string_view kBackupsEnabledKey = "Enabled";
inline constexpr std::string_view kBackupsKeptKey = "Keep";
inline constexpr std::string_view kBackupsCommandLineKey = "Command Line";

// "Enabled" (default 1), "Keep" (default 100) and "Command Line" (default 0); without a
// configuration the defaults. A value that is not exactly a number (a comment after it, a word,
// nothing) and a line of the section that is none of the three are refused, with the key's name
// or the line's number: read as the default, they would turn the backups off or prune them
// without a word.
std::variant<BackupSettings, std::wstring> ReadBackupSettings(const CIniFile* configuration);

// "backups" inside the folder of Trelvik.log, with its trailing separator.
std::wstring BackupFolder(const std::wstring& logFolder);

// "<kind>-<bus>-YYYYMMDD-HHMMSS-mmm[-<serial>].bin". Characters of the serial that a file name
// cannot carry become '_'.
std::wstring BackupFileName(std::wstring_view kind, std::wstring_view bus,
                            const platform::LocalTime& time, std::wstring_view serial);

// "<kind>-<bus>[-<serial>].bin": the name a saved image is offered under, a backup's name
// without its time, so that one controller's files sort together. The serial is made safe for a
// file name on every host as BackupFileName makes it.
std::wstring ImageFileName(std::wstring_view kind, std::wstring_view bus, std::wstring_view serial);

struct BackupEntry {
    std::wstring path;
    std::wstring kind;  // "<kind>-<bus>" as in the name
    std::wstring time;  // "YYYY-MM-DD HH:MM:SS"
    std::wstring serial;
    uint64_t size = 0;
};

// What a backup's file name says; nullopt for a name that is not one of ours.
std::optional<BackupEntry> ParseBackupFileName(std::wstring_view name);

// The backups in the folder, newest first; with a kind, only those of that "<kind>-<bus>".
std::vector<BackupEntry> ListBackups(const std::wstring& folder, std::wstring_view kind = {});

// Deletes all but the newest `keep` backups of one "<kind>-<bus>" (each kind and bus counted on
// its own), newest by when each file was written here (its own time; the name only breaks
// ties), and never `spare`, the backup just made, which counts as one of the `keep`.
void PruneBackups(const std::wstring& folder, uint32_t keep, std::wstring_view kind,
                  const std::wstring& spare = {});

// Writes the backup (a new file, never a partly written one: temporary file, flush, rename),
// making the folder when it is missing, then prunes. The path, or nullopt with the host's
// reason.
std::optional<std::wstring> SaveBackup(const std::wstring& folder, std::wstring_view kind,
                                       std::wstring_view bus, std::wstring_view serial,
                                       std::span<const uint8_t> content, uint32_t keep,
                                       std::wstring* reason);

}  // namespace trelvik
