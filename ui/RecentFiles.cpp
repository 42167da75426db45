/*
 * Keeps a short list of paths in order of use, moves it to and from one section of an ini file,
 * and builds menu rows from it. Position carries the meaning throughout: index 0 is the newest
 * path, the key File1 and the menu key 1. The rule that compares two paths is passed in, and both
 * Add and Load use it to keep repeats out. Path values go through the encoding of
 * ui/RememberedPath.h in both directions.
 */
#include "ui/RecentFiles.h"

#include <algorithm>

#include "core/IniFile.h"
#include "platform/Files.h"
#include "ui/RememberedPath.h"

namespace trelvik {

namespace {

// Keys count from 1 while the list counts from 0: index 0 is "File1", index 7 is "File8".
std::string FileKey(size_t index) {
    return "File" + std::to_string(index + 1);
}

std::string EscapedKey(size_t index) {
    return FileKey(index) + " (escaped)";
}

// A menu takes '&' as the mark of the key that follows.
std::wstring MenuText(const std::wstring& text) {
    // Doubling makes the menu show the character itself: "R&D.bin" becomes "R&&D.bin".
    std::wstring out;
    for (wchar_t c : text) {
        out += c;
        if (c == L'&') {
            out += L'&';
        }
    }
    return out;
}

}  // namespace

RecentFiles::RecentFiles() : RecentFiles(&platform::SamePathName) {}

RecentFiles::RecentFiles(SamePathRule samePath) : samePath_(std::move(samePath)) {}

void RecentFiles::Add(const std::wstring& path) {
    if (path.empty()) {
        return;
    }
    // Removing the older entry before inserting moves a reloaded file to the front, and the new
    // spelling of its path replaces the old one.
    std::erase_if(paths_, [&](const std::wstring& kept) { return samePath_(kept, path); });
    paths_.insert(paths_.begin(), path);
    if (paths_.size() > kRecentFileLimit) {
        paths_.resize(kRecentFileLimit);
    }
}

void RecentFiles::Load(const CIniFile& ini, const std::string& section) {
    paths_.clear();
    for (size_t i = 0; i < kRecentFileLimit; ++i) {
        const std::wstring path = DecodeRememberedPath(ini.GetEntry(section, FileKey(i), ""),
                                                       ini.GetEntry(section, EscapedKey(i), ""));
        const bool known = std::any_of(paths_.begin(), paths_.end(), [&](const std::wstring& kept) {
            return samePath_(kept, path);
        });
        // A gap in the keys does not end the loop: with File2 empty, File3 becomes the second
        // entry. Appending keeps the order of the keys.
        if (!path.empty() && !known) {
            paths_.push_back(path);
        }
    }
}

void RecentFiles::Save(CIniFile& ini, const std::string& section) const {
    if (paths_.empty() && ini.FindSection(section) < 0) {
        return;  // a program that never loaded a file leaves config.ini as it was
    }
    // Every slot is visited, not just the used ones. With two paths and older keys up to File4,
    // File3 and File4 are emptied, while File5 to File8 are not created.
    for (size_t i = 0; i < kRecentFileLimit; ++i) {
        const RememberedPathSetting setting =
            i < paths_.size() ? EncodeRememberedPath(paths_[i]) : RememberedPathSetting{};
        // Past the list's end a key is only emptied, where an older list left one.
        if (i < paths_.size() || ini.FindEntry(ini.FindSection(section), FileKey(i)) >= 0) {
            ini.SetEntry(section, FileKey(i), setting.ansi, true);
        }
        // The escaped twin only where it is needed, or where an older one must be emptied.
        if (!setting.escaped.empty() || !ini.GetEntry(section, EscapedKey(i), "").empty()) {
            ini.SetEntry(section, EscapedKey(i), setting.escaped, true);
        }
    }
}

std::string RecentFilesSection(const std::string& userSettingSection) {
    return userSettingSection + " Recent Files";
}

std::vector<RecentMenuEntry> RecentMenu(const std::vector<std::wstring>& paths,
                                        const std::function<bool(const std::wstring&)>& exists) {
    std::vector<RecentMenuEntry> menu;
    for (size_t i = 0; i < paths.size() && i < kRecentFileLimit; ++i) {
        const bool there = exists(paths[i]);
        // A missing third file "R&D.bin" gives "&3 R&&D.bin  (not found)"; only the path is
        // escaped, so the leading '&' still marks the digit.
        menu.push_back({L"&" + std::to_wstring(i + 1) + L" " + MenuText(paths[i]) +
                            (there ? L"" : L"  (not found)"),
                        there});
    }
    menu.push_back({kBrowseEntry, true});
    return menu;
}

}  // namespace trelvik
