// The download files an engineer loaded last, newest first, as the "Recent" menu beside "..."
// offers them and config.ini keeps them. A file is in the list once, however often it is
// loaded; the oldest falls off the end.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

class CIniFile;

namespace trelvik {

inline constexpr size_t kRecentFileLimit = 8;

// Whether two paths name one file (platform::SamePathName by default).
using SamePathRule = std::function<bool(const std::wstring&, const std::wstring&)>;

class RecentFiles {
  public:
    RecentFiles();
    explicit RecentFiles(SamePathRule samePath);

    // Puts the path first; the same file further down goes, and so does the ninth.
    void Add(const std::wstring& path);
    const std::vector<std::wstring>& Paths() const { return paths_; }
    bool Empty() const { return paths_.empty(); }

    // The list kept in `section`: keys File1 to File8, each with the escaped twin that the
    // download path uses for names the ANSI code page cannot hold (ui/RememberedPath.h). Empty
    // values and repeats are skipped; the newest comes first.
    void Load(const CIniFile& ini, const std::string& section);
    // Writes one key per file, and empties the keys of an older, longer list, so that none of
    // its entries comes back.
    void Save(CIniFile& ini, const std::string& section) const;

  private:
    SamePathRule samePath_;
    std::vector<std::wstring> paths_;
};

// The section of one program's recent files: its user-setting section followed by
// " Recent Files" ("KelvarFF_USB Recent Files"), so that an EEPROM program never offers a FLASH
// program's images.
std::string RecentFilesSection(const std::string& userSettingSection);

// One entry of the menu: its text, with "&1" to "&8" as the keys that choose it, and whether it
// can be chosen (a file that is not there any more is shown, marked, and cannot).
struct RecentMenuEntry {
    std::wstring label;
    bool enabled = true;
    bool operator==(const RecentMenuEntry&) const = default;
};
inline constexpr wchar_t kBrowseEntry[] = L"&Browse...";

// The menu of the list: one entry per file, then "Browse..." (the same as "..."). `exists`
// tells whether a file is there now.
std::vector<RecentMenuEntry> RecentMenu(const std::vector<std::wstring>& paths,
                                        const std::function<bool(const std::wstring&)>& exists);

}  // namespace trelvik
