#include "core/Backups.h"

#include <algorithm>
#include <cwchar>
#include <cwctype>

#include "core/FileFolders.h"
#include "core/IniFile.h"
#include "core/SerialScheme.h"
#include "platform/Files.h"
#include "platform/Paths.h"
#include "platform/Process.h"
#include "platform/Text.h"

namespace trelvik {

namespace {

constexpr std::wstring_view kExtension = L".bin";

bool AllDigits(std::wstring_view text) {
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](wchar_t c) { return c >= L'0' && c <= L'9'; });
}

// A serial keeps letters, digits and "._+"; everything else (separators, ':', blanks) is '_'.
std::wstring FileNamePart(std::wstring_view text) {
    std::wstring part;
    for (wchar_t c : text) {
        // '-' is not among the plain characters, which keeps the kind and the bus free of the
        // separator that ParseBackupFileName splits at: "a-b" becomes "a_b".
        const bool plain = (c >= L'0' && c <= L'9') || (c >= L'A' && c <= L'Z') ||
                           (c >= L'a' && c <= L'z') || c == L'.' || c == L'_' || c == L'+';
        part += plain ? c : L'_';
    }
    return part;
}

// The value of one key, or why it is not one; an absent key keeps its default.
std::variant<uint32_t, std::wstring> SettingOr(const CIniFile& configuration, std::string_view key,
                                               uint32_t fallback) {
    const int section = configuration.FindSection(kBackupSection);
    if (section < 0 || configuration.FindEntry(section, key) < 0) {
        return fallback;
    }
    const std::wstring text = platform::AnsiToWide(configuration.GetEntry(kBackupSection, key, ""));
    const std::optional<uint64_t> value = ParseSettingNumber(text);
    if (!value || *value > UINT32_MAX) {
        return L"\"" + platform::AnsiToWide(key) + L"\" of the section [" +
               platform::AnsiToWide(kBackupSection) +
               L"] is not a number from 0 to 4294967295: \"" + text +
               L"\" (a comment has a line of its own)";
    }
    return static_cast<uint32_t>(*value);
}

}  // namespace

std::variant<BackupSettings, std::wstring> ReadBackupSettings(const CIniFile* configuration) {
    BackupSettings settings;
    if (configuration == nullptr) {
        return settings;
    }
    constexpr std::string_view kSettings[] = {kBackupsEnabledKey, kBackupsKeptKey,
                                              kBackupsCommandLineKey};
    if (std::optional<std::wstring> stray =
            LineOfNoSetting(*configuration, kBackupSection, kSettings)) {
        return *stray;
    }
    const auto enabled = SettingOr(*configuration, kBackupsEnabledKey, 1);
    const auto keep = SettingOr(*configuration, kBackupsKeptKey, kDefaultBackupsKept);
    const auto commandLine = SettingOr(*configuration, kBackupsCommandLineKey, 0);
    for (const auto* read : {&enabled, &keep, &commandLine}) {
        if (const std::wstring* problem = std::get_if<std::wstring>(read)) {
            return *problem;
        }
    }
    settings.enabled = std::get<uint32_t>(enabled) != 0;
    settings.keep = std::get<uint32_t>(keep);
    settings.commandLine = std::get<uint32_t>(commandLine) != 0;
    return settings;
}

std::wstring BackupFolder(const std::wstring& logFolder) {
    return logFolder + L"backups" + platform::PathSeparator();
}

std::wstring BackupFileName(std::wstring_view kind, std::wstring_view bus,
                            const platform::LocalTime& time, std::wstring_view serial) {
    wchar_t stamp[32];
    // The zero-padded fields make 19 characters for these widths, and they let ListBackups order
    // the stamps by time as plain text.
    std::swprintf(stamp, 32, L"%04d%02d%02d-%02d%02d%02d-%03d", time.year, time.month, time.day,
                  time.hour, time.minute, time.second, time.millisecond);
    std::wstring name = FileNamePart(kind) + L"-" + FileNamePart(bus) + L"-" + stamp;
    if (!serial.empty()) {
        name += L"-" + FileNamePart(serial);
    }
    return name + std::wstring(kExtension);
}

std::wstring ImageFileName(std::wstring_view kind, std::wstring_view bus,
                           std::wstring_view serial) {
    std::wstring name = FileNamePart(kind) + L"-" + FileNamePart(bus);
    if (!serial.empty()) {
        name += L"-" + FileNamePart(serial);
    }
    return name + std::wstring(kExtension);
}

std::optional<BackupEntry> ParseBackupFileName(std::wstring_view name) {
    if (name.size() <= kExtension.size() || !name.ends_with(kExtension)) {
        return std::nullopt;
    }
    name.remove_suffix(kExtension.size());
    // kind-bus-YYYYMMDD-HHMMSS-mmm, then the serial, which may hold '-' itself.
    std::vector<std::wstring_view> parts;
    size_t start = 0;
    // Cuts at most five parts and leaves start just after the fifth dash. In
    // "read-usb-20240102-030405-006-A-1.bin" the rest is "A-1", the serial. Without a serial the
    // fifth part runs to the end and start is set past it, so the test further down finds none.
    while (parts.size() < 5) {
        const size_t dash = name.find(L'-', start);
        if (dash == std::wstring_view::npos) {
            parts.push_back(name.substr(start));
            start = name.size() + 1;
            break;
        }
        parts.push_back(name.substr(start, dash - start));
        start = dash + 1;
    }
    // The fixed widths checked here are what make the substr cuts of date and clock below valid.
    if (parts.size() != 5 || parts[0].empty() || parts[1].empty() || parts[2].size() != 8 ||
        parts[3].size() != 6 || parts[4].size() != 3 || !AllDigits(parts[2]) ||
        !AllDigits(parts[3]) || !AllDigits(parts[4])) {
        return std::nullopt;
    }
    BackupEntry entry;
    entry.kind = std::wstring(parts[0]) + L"-" + std::wstring(parts[1]);
    const std::wstring_view date = parts[2];
    const std::wstring_view clock = parts[3];
    entry.time = std::wstring(date.substr(0, 4)) + L"-" + std::wstring(date.substr(4, 2)) + L"-" +
                 std::wstring(date.substr(6, 2)) + L" " + std::wstring(clock.substr(0, 2)) + L":" +
                 std::wstring(clock.substr(2, 2)) + L":" + std::wstring(clock.substr(4, 2));
    if (start < name.size()) {
        entry.serial = std::wstring(name.substr(start));
    }
    return entry;
}

std::vector<BackupEntry> ListBackups(const std::wstring& folder, std::wstring_view kind) {
    // (name, entry): the name orders by time within a kind, the time across kinds.
    std::vector<std::pair<std::wstring, BackupEntry>> found;
    for (const std::wstring& path :
         platform::GlobMatches(folder + L"*" + std::wstring(kExtension))) {
        const std::wstring name = FileNameOf(path);
        std::optional<BackupEntry> entry = ParseBackupFileName(name);
        // Names that do not parse, and folders, are left out. This also keeps PruneBackups away
        // from them, since it deletes only what this list returns.
        if (!entry || (!kind.empty() && entry->kind != kind) ||
            platform::Inspect(path) != platform::EntryKind::File) {
            continue;
        }
        entry->path = path;
        entry->size = platform::FileLength(path);
        // The sort key: time with milliseconds, then the name.
        const size_t timeStart = entry->kind.size() + 1;
        found.emplace_back(name.substr(timeStart) + L"|" + name, std::move(*entry));
    }
    std::sort(found.begin(), found.end(),
              [](const auto& a, const auto& b) { return a.first > b.first; });
    std::vector<BackupEntry> entries;
    entries.reserve(found.size());
    for (auto& [key, entry] : found) {
        entries.push_back(std::move(entry));
    }
    return entries;
}

void PruneBackups(const std::wstring& folder, uint32_t keep, std::wstring_view kind,
                  const std::wstring& spare) {
    if (keep == 0) {
        return;
    }
    // By when each file was written here, not by its name: a name dated in the future (a clock
    // set back, a copy from another station) must not outrank the backup just made.
    struct Made {
        int64_t time;
        std::wstring name;
        std::wstring path;
    };
    std::vector<Made> others;
    for (const BackupEntry& entry : ListBackups(folder, kind)) {
        if (entry.path != spare) {
            others.push_back({platform::FileModificationTime(entry.path).value_or(0),
                              FileNameOf(entry.path), entry.path});
        }
    }
    std::sort(others.begin(), others.end(), [](const Made& a, const Made& b) {
        return a.time != b.time ? a.time > b.time : a.name > b.name;
    });
    const size_t othersKept = spare.empty() ? keep : keep - 1;
    for (size_t i = othersKept; i < others.size(); ++i) {
        platform::RemoveFile(others[i].path);
    }
}

std::optional<std::wstring> SaveBackup(const std::wstring& folder, std::wstring_view kind,
                                       std::wstring_view bus, std::wstring_view serial,
                                       std::span<const uint8_t> content, uint32_t keep,
                                       std::wstring* reason) {
    if (content.empty()) {
        if (reason != nullptr) {
            *reason = L"the controller gave no content";
        }
        return std::nullopt;
    }
    if (platform::Inspect(folder) != platform::EntryKind::Folder) {
        std::wstring bare = folder;
        while (!bare.empty() && (bare.back() == L'/' || bare.back() == L'\\')) {
            bare.pop_back();
        }
        if (!platform::CreateFolder(bare) &&
            platform::Inspect(bare) != platform::EntryKind::Folder) {
            if (reason != nullptr) {
                *reason = L"the folder " + folder + L" cannot be made";
            }
            return std::nullopt;
        }
    }
    platform::LocalTime time = platform::LocalTimeNow();
    std::wstring path = folder + BackupFileName(kind, bus, time, serial);
    // Two backups within one millisecond (a script, two programs) each keep their own file.
    for (int attempt = 0; attempt < 1000 && platform::Inspect(path) != platform::EntryKind::Missing;
         ++attempt) {
        time.millisecond = (time.millisecond + 1) % 1000;
        path = folder + BackupFileName(kind, bus, time, serial);
    }
    std::wstring why;
    if (!platform::ReplaceFileAtomically(path, content, &why)) {
        if (reason != nullptr) {
            *reason = path + L": " + why;
        }
        return std::nullopt;
    }
    PruneBackups(folder, keep, std::wstring(FileNamePart(kind)) + L"-" + FileNamePart(bus), path);
    return path;
}

}  // namespace trelvik
