// Backup files: their names, their order, how many stay, and the settings that govern them.
#include <gtest/gtest.h>

#include <chrono>

#include <filesystem>
#include <string>
#include <variant>
#include <vector>

#include "core/IniFile.h"
#include "platform/Files.h"
#include "platform/Process.h"
#include "platform/Text.h"
#include "production/Backups.h"
#include "tests/support/TempFolder.h"

namespace trelvik::testing {
namespace {

// Gives a fixed local time, so that the expected names can be written out as text: At(2026, 12, 6,
// 4, 5, 9, 7) appears in a name as 20261206-040509-007.
platform::LocalTime At(int year, int month, int day, int hour, int minute, int second, int ms) {
    platform::LocalTime time;
    time.year = year;
    time.month = month;
    time.day = day;
    time.hour = hour;
    time.minute = minute;
    time.second = second;
    time.millisecond = ms;
    return time;
}

struct NameCase {
    const wchar_t* serial;
    const wchar_t* name;
    // What the parser gives back from the name. It differs from the serial put in wherever a
    // character was replaced, since a '_' in the name no longer tells which character it stood
    // for.
    const wchar_t* serialAfterParsing;
};

TEST(BackupNames, CarryKindTimeAndASerialAFileNameCanHold) {
    // Every part after the year but the month has one digit, so a missing leading zero would show
    // in the name. The milliseconds are in the name but not in the parsed time, which ends at the
    // seconds.
    const platform::LocalTime time = At(2026, 12, 6, 4, 5, 9, 7);
    const NameCase cases[] = {
        {L"", L"FLASH-USB-20261206-040509-007.bin", L""},
        {L"VR2024000001", L"FLASH-USB-20261206-040509-007-VR2024000001.bin", L"VR2024000001"},
        // A dash stays readable as '_'; separators and blanks could make a path of the name.
        {L"A-1/../b c", L"FLASH-USB-20261206-040509-007-A_1_.._b_c.bin", L"A_1_.._b_c"},
        {L"SN:\\x\u00e9", L"FLASH-USB-20261206-040509-007-SN__x_.bin", L"SN__x_"},
    };
    for (const NameCase& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << "serial of " << std::wstring(c.serial).size() << " characters");
        const std::wstring name = BackupFileName(L"FLASH", L"USB", time, c.serial);
        EXPECT_EQ(name, c.name);
        const std::optional<BackupEntry> parsed = ParseBackupFileName(name);
        // Fatal, because the checks below dereference the optional.
        ASSERT_TRUE(parsed.has_value());
        // Kind and bus come back as one text joined by a dash, the same form that ListBackups and
        // PruneBackups take to choose whose backups they handle.
        EXPECT_EQ(parsed->kind, L"FLASH-USB");
        EXPECT_EQ(parsed->time, L"2026-12-06 04:05:09");
        EXPECT_EQ(parsed->serial, c.serialAfterParsing);
    }
}

TEST(BackupNames, OtherFilesOfTheFolderAreNotBackups) {
    // Each name breaks the pattern in one way or more: another extension, a date of seven digits,
    // a letter in the time, no bus, nothing before the extension, and no parts at all.
    for (const wchar_t* name :
         {L"notes.txt", L"FLASH-USB-20261206-040509-007.txt", L"FLASH-USB-2026126-040509-007.bin",
          L"FLASH-USB-20261206-0405x9-007.bin", L"FLASH-20261206-040509-007.bin", L".bin",
          L"image.bin"}) {
        EXPECT_FALSE(ParseBackupFileName(name).has_value()) << std::wstring(name).size();
    }
}

// googletest builds a new fixture object for each test, so no test sees the backups of another.
// The backup folder itself is not made here: the first save or the first file a test writes has to
// bring it about.
class BackupFolderFixture : public ::testing::Test {
  protected:
    std::wstring Folder() const { return BackupFolder(area_.WideFolder()); }
    // Saves as EEPROM over USB, so all backups made here count together as "EEPROM-USB". A failed
    // save is reported but does not stop the test: the path is then empty, and a caller that goes
    // on to use it should check for that first.
    std::wstring Save(std::vector<uint8_t> content, uint32_t keep, const wchar_t* serial = L"") {
        std::wstring reason;
        std::optional<std::wstring> path =
            SaveBackup(Folder(), L"EEPROM", L"USB", serial, content, keep, &reason);
        EXPECT_TRUE(path.has_value()) << std::string(reason.begin(), reason.end());
        return path.value_or(L"");
    }
    TempFolder area_;
};

TEST_F(BackupFolderFixture, SaveMakesTheFolderAndKeepsTheBytes) {
    // Bytes that a text-mode write or a C string would damage: a zero at the front, a line feed
    // and a carriage return.
    const std::vector<uint8_t> content = {0x00, 0xFF, 0x42, 0x0A, 0x0D};
    const std::wstring path = Save(content, 100, L"SN7");
    ASSERT_FALSE(path.empty());
    EXPECT_EQ(std::filesystem::path(path).parent_path(), area_.path() / "backups");
    EXPECT_TRUE(path.ends_with(L"-SN7.bin"));
    // The length is given because the first byte is zero: without it the expected string would be
    // empty.
    EXPECT_EQ(platform::ReadWholeFile(path), std::string("\x00\xFF\x42\x0A\x0D", 5));
    const std::vector<BackupEntry> listed = ListBackups(Folder(), L"EEPROM-USB");
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0].path, path);
    EXPECT_EQ(listed[0].size, 5u);
    EXPECT_EQ(listed[0].serial, L"SN7");
    EXPECT_TRUE(ListBackups(Folder(), L"FLASH-USB").empty()) << "another kind's backups";
}

TEST_F(BackupFolderFixture, ListsNewestFirstAndPrunesTheOldest) {
    // Written by hand, so the times are known; one of another kind and one foreign file too.
    const std::vector<std::string> names = {
        "EEPROM-USB-20261201-100000-000.bin",
        "EEPROM-USB-20261203-090000-500-B.bin",
        "FLASH-USB-20261202-120000-000.bin",
        "EEPROM-USB-20261203-090000-499.bin",
        "readme.txt",
    };
    for (const std::string& name : names) {
        area_.Write("backups/" + name, "x");
    }
    // File names only, in the order ListBackups gives them. Without a kind it lists every kind,
    // and readme.txt does not appear.
    auto listedNames = [this] {
        std::vector<std::wstring> listed;
        for (const BackupEntry& entry : ListBackups(Folder())) {
            listed.push_back(std::filesystem::path(entry.path).filename().wstring());
        }
        return listed;
    };
    // The times in the names decide the order, down to the millisecond (500 before 499). By order
    // of writing, the 499 file, written after the other backups, would come first.
    EXPECT_EQ(listedNames(), (std::vector<std::wstring>{
                                 L"EEPROM-USB-20261203-090000-500-B.bin",
                                 L"EEPROM-USB-20261203-090000-499.bin",
                                 L"FLASH-USB-20261202-120000-000.bin",
                                 L"EEPROM-USB-20261201-100000-000.bin",
                             }));
    // Written in the order of their names here: pruning goes by when each file was written.
    auto writtenAgo = [this](const std::string& name, int hours) {
        // Sets the file's write time into the past and leaves the time in its name as it is, so
        // the two can be told apart.
        std::filesystem::last_write_time(
            area_.path() / "backups" / name,
            std::filesystem::file_time_type::clock::now() - std::chrono::hours(hours));
    };
    writtenAgo("EEPROM-USB-20261201-100000-000.bin", 30);
    writtenAgo("EEPROM-USB-20261203-090000-499.bin", 20);
    writtenAgo("EEPROM-USB-20261203-090000-500-B.bin", 10);
    // Of three EEPROM-USB backups two may stay, so the one written 30 hours ago goes.
    PruneBackups(Folder(), 2, L"EEPROM-USB");
    EXPECT_EQ(listedNames(), (std::vector<std::wstring>{
                                 L"EEPROM-USB-20261203-090000-500-B.bin",
                                 L"EEPROM-USB-20261203-090000-499.bin",
                                 L"FLASH-USB-20261202-120000-000.bin",
                             }))
        << "each kind and bus is counted on its own";
    EXPECT_TRUE(std::filesystem::exists(area_.path() / "backups" / "readme.txt"))
        << "only backups are pruned";
    // A new backup is the newest and pushes out the oldest of its kind.
    const std::wstring path = Save({1, 2, 3}, 2);
    std::vector<std::wstring> listed = listedNames();
    // The limit of 2 includes the backup just saved: with it there were three of EEPROM-USB, and
    // the one written 20 hours ago went. The third entry is the FLASH-USB backup, which that limit
    // does not touch.
    ASSERT_EQ(listed.size(), 3u);
    EXPECT_EQ(listed[0], std::filesystem::path(path).filename().wstring());
    EXPECT_EQ(listed[1], L"EEPROM-USB-20261203-090000-500-B.bin");
    EXPECT_EQ(listed[2], L"FLASH-USB-20261202-120000-000.bin");
}

TEST_F(BackupFolderFixture, TheBackupJustMadeStaysAndTheOthersGoByWhenTheyWereWritten) {
    namespace fs = std::filesystem;
    const fs::path backups = area_.path() / "backups";
    // A positive offset puts the write time in the future, a negative one in the past.
    auto written = [&](const std::string& name, std::chrono::hours fromNow) {
        area_.Write("backups/" + name, "x");
        fs::last_write_time(backups / name, fs::file_time_type::clock::now() + fromNow);
    };
    // A clock set back: a backup written before it looks a day newer than the one made now.
    written("EEPROM-USB-20261201-100000-000-AHEAD.bin", std::chrono::hours(24));
    // Only one may stay, and by write time alone that would be the AHEAD file, 24 hours in the
    // future. The new backup is exempt from its own pruning and takes the only place.
    const std::wstring made = Save({1, 2, 3}, 1);
    EXPECT_TRUE(fs::exists(fs::path(made))) << "the restore the operator is told of exists";
    EXPECT_FALSE(fs::exists(backups / "EEPROM-USB-20261201-100000-000-AHEAD.bin"));

    // A name dated years ahead (a copy from another station) does not outrank a backup written
    // here after it.
    fs::remove(fs::path(made));
    written("EEPROM-USB-20391231-235959-999-COPY.bin", -std::chrono::hours(2));
    written("EEPROM-USB-20261201-100000-000-HERE.bin", -std::chrono::hours(1));
    // Three backups for two places: the new one stays, and of the others HERE was written one hour
    // ago and COPY two, so COPY goes. Judged by the names, 2039 would have won over 2026.
    const std::wstring next = Save({4, 5, 6}, 2);
    EXPECT_TRUE(fs::exists(fs::path(next)));
    EXPECT_TRUE(fs::exists(backups / "EEPROM-USB-20261201-100000-000-HERE.bin"));
    EXPECT_FALSE(fs::exists(backups / "EEPROM-USB-20391231-235959-999-COPY.bin"));
}

TEST_F(BackupFolderFixture, AFolderThatCannotBeMadeIsTheReason) {
    // A plain file takes the name the folder needs, so the folder cannot be created.
    area_.Write("backups", "a file where the folder should be");
    std::wstring reason;
    EXPECT_FALSE(SaveBackup(Folder(), L"FLASH", L"USB", L"", std::vector<uint8_t>{1}, 100, &reason)
                     .has_value());
    EXPECT_NE(reason.find(L"backups"), std::wstring::npos);
}

struct SettingsCase {
    const char* text;
    bool enabled;
    uint32_t keep;
    bool commandLine;
};

TEST(BackupSettingsTest, ReadFromTheirSectionWithDefaults) {
    // The defaults are enabled, 100 kept and the command line off; a Keep in another section
    // changes nothing. Section and key names match in any case, blanks around a number are
    // ignored, and any nonzero number such as 2 switches on. Keep may be 0 and goes up to
    // 4294967295, the largest uint32_t.
    const SettingsCase cases[] = {
        {"[Other]\nKeep=3\n", true, 100, false},
        {"[Trelvik Backup]\nEnabled=0\n", false, 100, false},
        {"[Trelvik Backup]\nKeep=5\nCommand Line=1\n", true, 5, true},
        {"[Trelvik Backup]\nKeep= 0 \n", true, 0, false},
        {"[trelvik backup]\nkeep=4294967295\nENABLED=2\n", true, 4294967295u, false},
        {"[Trelvik Backup]\n; 1: -W keeps one too\nCommand Line=1\n", true, 100, true},
    };
    for (const SettingsCase& c : cases) {
        SCOPED_TRACE(c.text);
        CIniFile ini(L"config.ini");
        ASSERT_TRUE(ini.LoadFromText(c.text));
        const auto read = ReadBackupSettings(&ini);
        // The result holds either the settings or the text of a refusal. The streamed part is
        // evaluated only if the check fails, so std::get does not throw when the settings are
        // there.
        ASSERT_TRUE(std::holds_alternative<BackupSettings>(read))
            << platform::WideToNative(std::get<std::wstring>(read));
        const BackupSettings& settings = std::get<BackupSettings>(read);
        EXPECT_EQ(settings.enabled, c.enabled);
        EXPECT_EQ(settings.keep, c.keep);
        EXPECT_EQ(settings.commandLine, c.commandLine);
    }
    // No configuration at all is no error: the defaults apply.
    const auto none = ReadBackupSettings(nullptr);
    ASSERT_TRUE(std::holds_alternative<BackupSettings>(none));
    EXPECT_TRUE(std::get<BackupSettings>(none).enabled);
    EXPECT_FALSE(std::get<BackupSettings>(none).commandLine);
}

// Read as the default, each of these would turn backups off or prune them without a word.
TEST(BackupSettingsTest, AValueThatIsNotExactlyANumberOrAStrayLineIsRefusedByName) {
    // A ';' after a value belongs to the value and spoils the number, while a line that starts
    // with ';' is a comment. 4294967296 is one more than a uint32_t holds.
    const struct {
        const char* text;
        const char* named;
    } cases[] = {
        {"[Trelvik Backup]\nCommand Line=1   ; 1: -W keeps one too\n", "\"Command Line\""},
        {"[Trelvik Backup]\nKeep=0 ; all\n", "\"Keep\""},
        {"[Trelvik Backup]\nEnabled=0 ;\n", "\"Enabled\""},
        {"[Trelvik Backup]\nKeep=five\n", "\"Keep\""},
        {"[Trelvik Backup]\nKeep=\n", "\"Keep\""},
        {"[Trelvik Backup]\nKeep=-1\n", "\"Keep\""},
        {"[Trelvik Backup]\nKeep=4294967296\n", "\"Keep\""},
        {"[Trelvik Backup]\nEnabled=yes\n", "\"Enabled\""},
        {"[Trelvik Backup]\nEnabled=1\nKep=5\n", "line 3 "},
        {"[Trelvik Backup]\nCommand Line 1\n", "line 2 "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        CIniFile ini(L"config.ini");
        // Loading accepts these texts; the refusal comes from ReadBackupSettings.
        ASSERT_TRUE(ini.LoadFromText(c.text));
        const auto read = ReadBackupSettings(&ini);
        ASSERT_TRUE(std::holds_alternative<std::wstring>(read));
        EXPECT_NE(std::get<std::wstring>(read).find(platform::NativeToWide(c.named)),
                  std::wstring::npos)
            << platform::WideToNative(std::get<std::wstring>(read));
    }
}

}  // namespace
}  // namespace trelvik::testing
