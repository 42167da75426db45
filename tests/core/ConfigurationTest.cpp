#include "core/Configuration.h"
#include "production/ConfigurationSave.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/Seams.h"
#include "tests/support/TempFolder.h"
#include "tests/support/UserFolders.h"

namespace {

namespace fs = std::filesystem;
using trelvik::platform::FileAccess;
using trelvik::testing::TempFolder;

// The one access the current test refuses, as missing rights would refuse it: through the
// platform seam, so that the cases also run as root, which may read and write any file.
std::wstring g_refusedPath;
FileAccess g_refusedAccess = FileAccess::Read;

// The path is compared as plain text, so RefuseConfigFile has to spell it as the program does,
// folder and name joined. Another spelling of the same file would not match, and nothing would be
// refused.
bool RefuseOneAccess(const std::wstring& path, FileAccess access) {
    return path == g_refusedPath && access == g_refusedAccess;
}

// config.ini lives in the executable's folder; the tests point that folder at a fresh one.
class ConfigurationFixture : public ::testing::Test {
  protected:
    void SetUp() override { UseFolder(folder_.WideFolder()); }
    void TearDown() override {
        // A test that stops at a failed ASSERT never reaches its save, and the object left behind
        // would be taken over by the next test's load.
        g_pIniFile.reset();
        trelvik::platform::SetExecutableFolderForTesting(std::nullopt);
        trelvik::platform::SetFileAccessRefusalForTesting(nullptr);
    }
    static void UseFolder(const std::wstring& folder) {
        trelvik::platform::SetExecutableFolderForTesting(folder);
    }
    static void Load() { trelvik::LoadConfiguration(); }
    void RefuseConfigFile(FileAccess access) {
        g_refusedPath = folder_.WideFolder() + L"config.ini";
        g_refusedAccess = access;
        trelvik::platform::SetFileAccessRefusalForTesting(&RefuseOneAccess);
    }

    TempFolder folder_;
    // A folder that cannot be written sends config.ini to the user's folder: a temporary one.
    trelvik::testing::ScopedUserFolders user_;
};

TEST_F(ConfigurationFixture, ReadsChangesAndWritesBackInNormalForm) {
    folder_.Write("config.ini", "#log\n[Trelvik Log]\nLogCategory= 1\n[KelvarFF_USB]\nflag\n");
    Load();
    ASSERT_NE(g_pIniFile, nullptr);
    EXPECT_EQ(g_pIniFile->GetEntryInt("Trelvik Log", "LogCategory", 0), 1);
    g_pIniFile->SetEntry("KelvarFF_USB", "Download File", "/tmp/a.bin", true);
    trelvik::SaveConfiguration();
    EXPECT_EQ(g_pIniFile, nullptr);
    // Normal form turns '#' into ';', ends lines with CR LF, sets a blank line after the leading
    // comment and each section, and gives a bare name its '='. The space in "LogCategory= 1" is
    // kept, although the number was read as 1. The new entry goes to the end of its existing
    // section.
    EXPECT_EQ(folder_.Read("config.ini"),
              ";log\r\n\r\n[Trelvik Log]\r\nLogCategory= 1\r\n\r\n[KelvarFF_USB]\r\nflag=\r\n"
              "Download File=/tmp/a.bin\r\n\r\n");
}

TEST_F(ConfigurationFixture, ExistingObjectTakesThePathAndReads) {
    folder_.Write("config.ini", "[s]\na=1\n");
    g_pIniFile = std::make_unique<CIniFile>(L"elsewhere.ini");
    CIniFile* before = g_pIniFile.get();
    Load();
    // The same object must survive, since other code may hold a pointer to it; only its path and
    // content are replaced.
    EXPECT_EQ(g_pIniFile.get(), before);
    EXPECT_EQ(g_pIniFile->Path(), folder_.WideFolder() + L"config.ini");
    EXPECT_EQ(g_pIniFile->GetEntry("s", "a", ""), "1");
}

TEST_F(ConfigurationFixture, MissingFileGivesDefaultsAndIsCreatedAtExit) {
    Load();
    ASSERT_NE(g_pIniFile, nullptr);
    EXPECT_EQ(g_pIniFile->GetEntryInt("Trelvik Log", "LogCategory", 0), 0);
    g_pIniFile->SetEntry("KelvarFF_USB", "Download File", "/x.bin", true);
    trelvik::SaveConfiguration();
    EXPECT_EQ(folder_.Read("config.ini"), "[KelvarFF_USB]\r\nDownload File=/x.bin\r\n\r\n");
}

TEST_F(ConfigurationFixture, ReadOnlyFileIsMadeWritableAndRewritten) {
    auto file = folder_.Write("config.ini", "[s]\na=1\n");
    fs::permissions(file, fs::perms::owner_read | fs::perms::group_read);
    Load();
    // The permission bit is inspected instead of trying a write, because root could write the file
    // either way. The bit is already back after the load, before anything is saved.
    EXPECT_NE(fs::status(file).permissions() & fs::perms::owner_write, fs::perms::none);
    EXPECT_EQ(g_pIniFile->GetEntry("s", "a", ""), "1");
    g_pIniFile->SetEntry("s", "a", "2", true);
    trelvik::SaveConfiguration();
    EXPECT_EQ(folder_.Read("config.ini"), "[s]\r\na=2\r\n\r\n");
}

TEST_F(ConfigurationFixture, FileThatCannotBeReadIsNotOverwritten) {
    folder_.Write("config.ini", "[s]\na=1\n");
    RefuseConfigFile(FileAccess::Read);
    Load();
    // The default shows that the load got nothing from the file, so saving now would replace a=1
    // with only the new entry.
    EXPECT_EQ(g_pIniFile->GetEntry("s", "a", "default"), "default");
    g_pIniFile->SetEntry("s", "b", "2", true);
    // Writing stays allowed: only the reader's own refusal keeps the unknown content.
    trelvik::SaveConfiguration();
    EXPECT_EQ(g_pIniFile, nullptr);
    // The bare line feeds show that the file was not even rewritten in normal form.
    EXPECT_EQ(folder_.Read("config.ini"), "[s]\na=1\n");
}

TEST_F(ConfigurationFixture, ConfigNameTakenByAFolder) {
    fs::create_directory(folder_.path() / "config.ini");
    Load();
    ASSERT_NE(g_pIniFile, nullptr);
    // The default is 4 and not 0, so a zero made up by the reader would be noticed.
    EXPECT_EQ(g_pIniFile->GetEntryInt("Trelvik Log", "LogCategory", 4), 4);
    g_pIniFile->SetEntry("s", "a", "1", true);
    trelvik::SaveConfiguration();
    EXPECT_EQ(g_pIniFile, nullptr);
    EXPECT_TRUE(fs::is_directory(folder_.path() / "config.ini"));
}

TEST_F(ConfigurationFixture, FolderThatCannotBeWritten) {
    UseFolder(folder_.WideFolder() + L"missing/");
    Load();
    ASSERT_NE(g_pIniFile, nullptr);
    g_pIniFile->SetEntry("s", "a", "1", true);
    trelvik::SaveConfiguration();
    EXPECT_EQ(g_pIniFile, nullptr);
    // Neither the load nor the save may create the missing program folder.
    EXPECT_FALSE(fs::exists(folder_.path() / "missing"));
}

TEST_F(ConfigurationFixture, FileThatCannotBeWrittenIsNotACrash) {
    RefuseConfigFile(FileAccess::Write);
    Load();
    g_pIniFile->SetEntry("s", "a", "1", true);
    trelvik::SaveConfiguration();
    EXPECT_EQ(g_pIniFile, nullptr) << "the exit goes on without the settings of this run";
}

TEST_F(ConfigurationFixture, SaveWithoutObjectDoesNothing) {
    trelvik::SaveConfiguration();
    EXPECT_FALSE(fs::exists(folder_.path() / "config.ini"));
}

TEST_F(ConfigurationFixture, ByteOrderMarkFileKeepsEveryLineOverRuns) {
    // The ';' is no hex digit and so ends the last escape; a letter from A to F there would be
    // swallowed by it.
    const std::string original =
        "\xEF\xBB\xBF; made by an editor\r\n[Trelvik Log]\r\nLogCategory=1\r\n";
    folder_.Write("config.ini", original);

    Load();
    // With the mark in front, the value 1 in the file is not taken and the default 0 comes back.
    // The lines are still carried along, so the save gives back the same bytes.
    EXPECT_EQ(g_pIniFile->GetEntryInt("Trelvik Log", "LogCategory", 0), 0);
    trelvik::SaveConfiguration();
    EXPECT_EQ(folder_.Read("config.ini"), original);

    Load();
    g_pIniFile->SetEntry("KelvarFF_USB", "Download File", "/d.bin", true);
    trelvik::SaveConfiguration();
    // The new section is written ahead of the kept text, which stays byte for byte as it was, mark
    // included.
    const std::string expected = "[KelvarFF_USB]\r\nDownload File=/d.bin\r\n\r\n" + original;
    EXPECT_EQ(folder_.Read("config.ini"), expected);

    // The third run shows that the result is stable: the section in front is read back, and saving
    // adds nothing more.
    Load();
    EXPECT_EQ(g_pIniFile->GetEntry("KelvarFF_USB", "Download File", ""), "/d.bin");
    trelvik::SaveConfiguration();
    EXPECT_EQ(folder_.Read("config.ini"), expected);
}

}  // namespace
