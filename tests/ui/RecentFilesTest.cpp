// The recent download files: newest first, each file once, at most eight, kept in config.ini
// across starts (also names the ANSI code page cannot hold), and the menu that offers them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cwctype>
#include <set>
#include <string>
#include <vector>

#include "core/IniFile.h"
#include "platform/Text.h"
#include "ui/RecentFiles.h"

namespace trelvik::testing {
namespace {

using Paths = std::vector<std::wstring>;

// Takes the place of a host rule under which case does not count, so that case can be tested on a
// host where it does. It compares one wchar_t at a time through towlower, which follows the
// current C locale. The ASCII paths used here fold the same way in the default locale.
bool SameIgnoringCase(const std::wstring& a, const std::wstring& b) {
    // Must come before the loop, which indexes b by a's length.
    if (a.size() != b.size()) {
        return false;
    }
    for (size_t i = 0; i < a.size(); ++i) {
        if (std::towlower(static_cast<wint_t>(a[i])) != std::towlower(static_cast<wint_t>(b[i]))) {
            return false;
        }
    }
    return true;
}

bool SameExactly(const std::wstring& a, const std::wstring& b) {
    return a == b;
}

// Both ends are included, and the paths run in the order they are to be added, so the last one is
// the newest. Numbered(1, 9) gives nine paths, one more than a list keeps.
Paths Numbered(int from, int to) {
    Paths paths;
    for (int i = from; i <= to; ++i) {
        paths.push_back(L"/images/unit" + std::to_wstring(i) + L".bin");
    }
    return paths;
}

TEST(RecentFiles, NewestFirstEachFileOnceAtMostEight) {
    struct Case {
        const char* name;
        SamePathRule rule;
        Paths added;
        Paths expected;
    };
    Paths nine = Numbered(1, 9);
    // Adding unit1 to unit9 pushes out unit1, and the list reads from the newest down: unit9,
    // unit8 and so on to unit2.
    Paths newestEight = Numbered(2, 9);
    std::reverse(newestEight.begin(), newestEight.end());
    const Case cases[] = {
        {"one", &SameExactly, {L"/a.bin"}, {L"/a.bin"}},
        {"newest first", &SameExactly, {L"/a.bin", L"/b.bin"}, {L"/b.bin", L"/a.bin"}},
        {"loaded again moves to the top",
         &SameExactly,
         {L"/a.bin", L"/b.bin", L"/c.bin", L"/a.bin"},
         {L"/a.bin", L"/c.bin", L"/b.bin"}},
        {"the ninth pushes the oldest out", &SameExactly, nine, newestEight},
        {"a file dropped off comes back on top", &SameExactly,
         [] {
             // After nine adds the list holds unit9 down to unit2. Adding unit1 again makes it a
             // new entry, and unit2 is now the oldest and drops off.
             Paths p = Numbered(1, 9);
             p.push_back(L"/images/unit1.bin");
             return p;
         }(),
         [] {
             // unit9 down to unit3 makes seven, and unit1 in front of them makes the full eight.
             Paths p = Numbered(3, 9);
             std::reverse(p.begin(), p.end());
             p.insert(p.begin(), L"/images/unit1.bin");
             return p;
         }()},
        {"names differing in case are two files where case counts",
         &SameExactly,
         {L"/x/A.bin", L"/x/a.bin"},
         {L"/x/a.bin", L"/x/A.bin"}},
        {"and one file where it does not, spelt as loaded last",
         &SameIgnoringCase,
         {L"C:\\X\\A.BIN", L"c:\\x\\a.bin"},
         {L"c:\\x\\a.bin"}},
        {"an empty path is no file", &SameExactly, {L"/a.bin", L""}, {L"/a.bin"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new list for each case, so no path carries over from the case before.
        RecentFiles recent(c.rule);
        for (const std::wstring& path : c.added) {
            recent.Add(path);
        }
        // Compares order and spelling exactly, whatever rule the list uses. That is how the
        // case-blind case shows that the later spelling replaced the earlier one.
        EXPECT_EQ(recent.Paths(), c.expected);
    }
}

// Without a rule argument the list follows the platform: two spellings of one name are one entry
// on Windows and two elsewhere.
TEST(RecentFiles, DefaultRuleIsTheHosts) {
    RecentFiles recent;
    recent.Add(L"/x/Unit.bin");
    recent.Add(L"/x/unit.bin");
#ifdef _WIN32
    EXPECT_EQ(recent.Paths(), (Paths{L"/x/unit.bin"}));
#else
    EXPECT_EQ(recent.Paths(), (Paths{L"/x/unit.bin", L"/x/Unit.bin"}));
#endif
}

TEST(RecentFiles, KeptInTheProgramsSectionAndReadBack) {
    const std::string section = RecentFilesSection("KelvarFF_USB");
    EXPECT_EQ(section, "KelvarFF_USB Recent Files");
    // A name the ANSI code page holds, and one it cannot: kept byte for byte under the escaped
    // twin, never as '?'.
    const std::wstring outside = platform::NativeToWide("/images/out\xE9.bin");
    RecentFiles recent(&SameExactly);
    // Added oldest first, so the saved numbering is the reverse: plain.bin is File1, the escaped
    // name File2 and the accented name File3.
    for (const std::wstring& path :
         {std::wstring(L"/images/caf\u00E9.bin"), outside, std::wstring(L"/images/plain.bin")}) {
        recent.Add(path);
    }
    CIniFile ini(L"");
    recent.Save(ini, section);
    EXPECT_EQ(ini.GetEntry(section, "File1", "?"), "/images/plain.bin");
    // The "?" default tells an empty key from an absent one. File2 exists but is empty because its
    // path went to the escaped twin, while File4 below was never written and gives the default
    // back.
    EXPECT_EQ(ini.GetEntry(section, "File2", "?"), "");
    EXPECT_EQ(ini.GetEntry(section, "File2 (escaped)", "?"), "/images/out%E9.bin");
    EXPECT_EQ(ini.GetEntry(section, "File3", "?"), "/images/caf\xE9.bin");
    EXPECT_EQ(ini.GetEntry(section, "File4", "?"), "?") << "one key per file";

    CIniFile reread(L"");
    // The list passes through the ini text and a second CIniFile, so the escaping has to survive
    // being written out and parsed again.
    ASSERT_TRUE(reread.LoadFromText(ini.SaveToText()));
    RecentFiles loaded(&SameExactly);
    loaded.Load(reread, section);
    EXPECT_EQ(loaded.Paths(), recent.Paths());

    // A shorter list later leaves no older entry behind.
    RecentFiles shorter(&SameExactly);
    shorter.Add(L"/images/only.bin");
    shorter.Save(reread, section);
    // `loaded` still holds three paths here. Load has to replace them, not add to them.
    loaded.Load(reread, section);
    EXPECT_EQ(loaded.Paths(), (Paths{L"/images/only.bin"}));
    // Keys left over from the longer list are blanked, not removed: a removed key would return
    // "?". Load then skips the blank ones.
    EXPECT_EQ(reread.GetEntry(section, "File2 (escaped)", "?"), "");
    EXPECT_EQ(reread.GetEntry(section, "File3", "?"), "");
    EXPECT_EQ(reread.GetEntry(section, "File4", "?"), "?");
}

TEST(RecentFiles, HandEditedSectionIsTakenWithoutGapsRepeatsOrExtras) {
    CIniFile ini(L"");
    ASSERT_TRUE(
        ini.LoadFromText("[KelvarEE_USB Recent Files]\nFile1=/a.bin\nFile2=\n"
                         "File3=/b.bin\nFile4=/a.bin\nFile9=/never.bin\n"));
    RecentFiles recent(&SameExactly);
    // File2 is empty and is skipped, File4 repeats File1 and is dropped, and File9 lies past the
    // eight a list can hold. The repeat does not move /a.bin from its place before /b.bin.
    recent.Load(ini, "KelvarEE_USB Recent Files");
    EXPECT_EQ(recent.Paths(), (Paths{L"/a.bin", L"/b.bin"}));
    // The same object is loaded again from a section the text does not have, so this also shows
    // that the earlier two paths are cleared.
    recent.Load(ini, "KelvarFF_USB Recent Files");
    EXPECT_TRUE(recent.Empty()) << "another program's list is not this one's";
}

TEST(RecentFiles, AnEmptyListLeavesConfigIniAsItWas) {
    CIniFile ini(L"");
    ASSERT_TRUE(ini.LoadFromText("[Trelvik Log]\nLogCategory=0\n"));
    const std::string before = ini.SaveToText();
    // Saving nothing must not even create the section. Comparing two SaveToText results keeps
    // differences in line ends out of the check.
    RecentFiles(&SameExactly).Save(ini, "KelvarFF_USB Recent Files");
    EXPECT_EQ(ini.SaveToText(), before);
}

TEST(RecentMenu, NumbersTheFilesMarksTheMissingAndEndsWithBrowse) {
    const std::set<std::wstring> there = {L"/img/a.bin", L"/img/R&D.bin"};
    // Answers from a fixed set, so the menu can be tested without real files.
    const auto exists = [&](const std::wstring& path) { return there.count(path) == 1; };
    // In menu text a single & marks the access key and && shows as one &, so the & in R&D.bin is
    // doubled while the one before each number is not. A missing file keeps its place and number
    // but has its flag off.
    EXPECT_EQ(RecentMenu({L"/img/a.bin", L"/gone/b.bin", L"/img/R&D.bin"}, exists),
              (std::vector<RecentMenuEntry>{{L"&1 /img/a.bin", true},
                                            {L"&2 /gone/b.bin  (not found)", false},
                                            {L"&3 /img/R&&D.bin", true},
                                            {L"&Browse...", true}}));
    EXPECT_EQ(RecentMenu({}, exists), (std::vector<RecentMenuEntry>{{L"&Browse...", true}}));
}

}  // namespace
}  // namespace trelvik::testing
