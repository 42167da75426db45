// Where config.ini and Trelvik.log go. Running as root, every existing folder can be written, so
// a program folder that does not exist stands for one that cannot be written here; the seeding
// from a real read-only folder is checked end to end (tests/packaging).
#include "core/FileFolders.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "core/Configuration.h"
#include "platform/Platform.h"
#include "tests/support/TempFolder.h"
#include "tests/support/UserFolders.h"

namespace {

namespace fs = std::filesystem;
using trelvik::testing::ScopedUserFolders;
using trelvik::testing::ScopedVariable;
using trelvik::testing::TempFolder;

// Checks which folders are chosen for the configuration and the log, first as a pure choice and
// then as prepared folders. The fixture points the program folder at a temporary folder or at a
// missing one below it, and each test then sets the variables it is about. The choice is compared
// as text, trailing separator included. Standard error is captured around the calls that may
// announce the folders, so that silence is tested as well as the message.
std::wstring Wide(const fs::path& folder) {
    return folder.wstring() + L"/";
}

class FileFoldersTest : public ::testing::Test {
  protected:
    // The loaded ini file and the program folder override are global and outlive the fixture
    // object. Without this reset the next test would start with this test's settings and a path
    // into a deleted folder.
    void TearDown() override {
        g_pIniFile.reset();
        platform::SetExecutableFolderForTesting(std::nullopt);
    }
    // The "not-there" subfolder must stay uncreated. A test that made it would turn the program
    // folder into a writable one and change the choice.
    void UseUnwritableProgramFolder() {
        platform::SetExecutableFolderForTesting(folder_.WideFolder() + L"not-there/");
    }

    TempFolder folder_;
    ScopedUserFolders user_;
};

TEST_F(FileFoldersTest, BesideAWritableProgramFolder) {
    platform::SetExecutableFolderForTesting(folder_.WideFolder());
    const trelvik::FileFolders folders = trelvik::ChooseFileFolders();
    EXPECT_TRUE(folders.besideProgram);
    EXPECT_EQ(folders.configuration, folder_.WideFolder());
    EXPECT_EQ(folders.log, folder_.WideFolder());

    ::testing::internal::CaptureStderr();
    EXPECT_EQ(trelvik::PrepareConfigurationFolder(), folder_.WideFolder());
    EXPECT_EQ(trelvik::PrepareLogFolder(), folder_.WideFolder());
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    // The parents are checked, so the test also fails when just the outer folder was made.
    EXPECT_FALSE(fs::exists(user_.ConfigurationFolder().parent_path()));
    EXPECT_FALSE(fs::exists(user_.LogFolder().parent_path()));
}

TEST_F(FileFoldersTest, UnwritableProgramFolderUsesTheXdgFolders) {
    UseUnwritableProgramFolder();
    const trelvik::FileFolders folders = trelvik::ChooseFileFolders();
    EXPECT_FALSE(folders.besideProgram);
    EXPECT_EQ(folders.configuration, Wide(user_.ConfigurationFolder()));
    EXPECT_EQ(folders.log, Wide(user_.LogFolder()));
    EXPECT_FALSE(fs::exists(user_.ConfigurationFolder())) << "choosing makes nothing";

    EXPECT_EQ(trelvik::PrepareLogFolder(), Wide(user_.LogFolder()));
    EXPECT_TRUE(fs::is_directory(user_.LogFolder()));
}

TEST_F(FileFoldersTest, UnsetEmptyOrRelativeVariablesFallBackToTheHomeFolder) {
    UseUnwritableProgramFolder();
    // HOME points into the temporary folder, so the expected paths do not depend on the account
    // that runs the tests.
    ScopedVariable home("HOME", (folder_.path() / "home").string());
    {
        // An empty value and a relative one both count as unset. "relative/state" must give
        // home/.local/state/trelvik, not a folder below the current directory.
        ScopedVariable configuration("XDG_CONFIG_HOME", "");
        ScopedVariable state("XDG_STATE_HOME", "relative/state");
        const trelvik::FileFolders folders = trelvik::ChooseFileFolders();
        EXPECT_EQ(folders.configuration, Wide(folder_.path() / "home/.config/trelvik"));
        EXPECT_EQ(folders.log, Wide(folder_.path() / "home/.local/state/trelvik"));
    }
    {
        ScopedVariable configuration("XDG_CONFIG_HOME", std::nullopt);
        ScopedVariable state("XDG_STATE_HOME", std::nullopt);
        const trelvik::FileFolders folders = trelvik::ChooseFileFolders();
        EXPECT_EQ(folders.configuration, Wide(folder_.path() / "home/.config/trelvik"));
        EXPECT_EQ(folders.log, Wide(folder_.path() / "home/.local/state/trelvik"));
    }
}

TEST_F(FileFoldersTest, TrailingSeparatorsOfAVariableAreNotDoubled) {
    UseUnwritableProgramFolder();
    // The value ends in "cfg//" and must still give "cfg/trelvik/". The comparison is textual, so
    // a doubled separator fails although the system would open the same folder.
    ScopedVariable configuration("XDG_CONFIG_HOME", (folder_.path() / "cfg").string() + "//");
    EXPECT_EQ(trelvik::ChooseFileFolders().configuration, Wide(folder_.path() / "cfg/trelvik"));
}

TEST_F(FileFoldersTest, OnlyTheFirstRunInTheUserFolderSaysWhereTheFilesWent) {
    UseUnwritableProgramFolder();
    ::testing::internal::CaptureStderr();
    LoadConfiguration();
    const std::string first = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(first.find("config.ini is kept in " + user_.ConfigurationFolder().string() + "/"),
              std::string::npos)
        << first;
    EXPECT_NE(first.find("Trelvik.log in " + user_.LogFolder().string() + "/"), std::string::npos)
        << first;
    // One newline means that both locations stand in a single line.
    EXPECT_EQ(std::count(first.begin(), first.end(), '\n'), 1) << first;

    g_pIniFile->SetEntry("Trelvik Log", "LogCategory", "2", true);
    SaveConfiguration();
    EXPECT_TRUE(fs::exists(user_.ConfigurationFolder() / "config.ini"));

    ::testing::internal::CaptureStderr();
    // A second load in the same process stands for the second run. It must be silent, and the
    // category 2 entered above must still be the configured one.
    LoadConfiguration();
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(ConfiguredTraceCategories(), 2u);
}

TEST_F(FileFoldersTest, UserFolderThatCannotBeMadeFallsBackToTheProgramFolder) {
    UseUnwritableProgramFolder();
    // A file where the configuration folder's parent should be.
    folder_.Write("blocked", "");
    // No folder can be made below a regular file, not even by root, so this failure does not
    // depend on permissions. The answer is then the program folder, although it does not exist
    // either, and nothing is printed.
    ScopedVariable configuration("XDG_CONFIG_HOME", (folder_.path() / "blocked").string());
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(trelvik::PrepareConfigurationFolder(), folder_.WideFolder() + L"not-there/");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}

}  // namespace
