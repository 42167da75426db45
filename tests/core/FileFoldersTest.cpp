// Where config.ini and Trelvik.log go. Running as root, every existing folder can be written, so
// a program folder that does not exist stands for one that cannot be written here; the seeding
// from a real read-only folder is checked end to end (tests/packaging).
#include "core/FileFolders.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "core/Configuration.h"
#include "platform/Seams.h"
#include "production/ConfigurationSave.h"
#include "tests/support/TempFolder.h"
#include "tests/support/UserFolders.h"

namespace {

namespace fs = std::filesystem;
using trelvik::testing::kHostUserFolders;
using trelvik::testing::ScopedUserFolders;
using trelvik::testing::ScopedVariable;
using trelvik::testing::TempFolder;

// The native separator is a char on some hosts and a wchar_t on others; it is held wide here and
// narrowed again in Narrow. Both '/' and '\' are ASCII, so nothing is lost.
constexpr wchar_t kSeparator = fs::path::preferred_separator;

// A folder as the program gives it: the host's separators, one at the end.
std::wstring Wide(const fs::path& folder) {
    return fs::path(folder).make_preferred().wstring() + kSeparator;
}

// The same form as Wide, for searching the text captured from stderr.
std::string Narrow(const fs::path& folder) {
    return fs::path(folder).make_preferred().string() + static_cast<char>(kSeparator);
}

class FileFoldersFixture : public ::testing::Test {
  protected:
    // The configuration object and the executable's folder are global, and both would otherwise
    // carry over into the next test.
    void TearDown() override {
        g_pIniFile.reset();
        trelvik::platform::SetExecutableFolderForTesting(std::nullopt);
    }
    // No test creates this folder, so it stays missing even after a fallback to it.
    void UseUnwritableProgramFolder() {
        trelvik::platform::SetExecutableFolderForTesting(folder_.WideFolder() + L"not-there/");
    }

    TempFolder folder_;
    ScopedUserFolders user_;
};

TEST_F(FileFoldersFixture, BesideAWritableProgramFolder) {
    trelvik::platform::SetExecutableFolderForTesting(folder_.WideFolder());
    const trelvik::FileFolders folders = trelvik::ChooseFileFolders();
    EXPECT_TRUE(folders.besideProgram);
    EXPECT_EQ(folders.configuration, folder_.WideFolder());
    EXPECT_EQ(folders.log, folder_.WideFolder());

    ::testing::internal::CaptureStderr();
    EXPECT_EQ(trelvik::PrepareConfigurationFolder(), folder_.WideFolder());
    EXPECT_EQ(trelvik::PrepareLogFolder(), folder_.WideFolder());
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    // The level above is checked as well, so that not even an empty parent folder is left in the
    // user's area.
    EXPECT_FALSE(fs::exists(user_.ConfigurationFolder().parent_path()));
    EXPECT_FALSE(fs::exists(user_.LogFolder().parent_path()));
}

TEST_F(FileFoldersFixture, UnwritableProgramFolderUsesTheUserFolders) {
    // Choosing only works out the paths, while preparing creates the folder. The test therefore
    // looks at the disk between the two calls.
    UseUnwritableProgramFolder();
    const trelvik::FileFolders folders = trelvik::ChooseFileFolders();
    EXPECT_FALSE(folders.besideProgram);
    EXPECT_EQ(folders.configuration, Wide(user_.ConfigurationFolder()));
    EXPECT_EQ(folders.log, Wide(user_.LogFolder()));
    EXPECT_FALSE(fs::exists(user_.ConfigurationFolder())) << "choosing makes nothing";

    // The folder and its missing parents are made by this call, and the returned path is the one
    // that was chosen before.
    EXPECT_EQ(trelvik::PrepareLogFolder(), Wide(user_.LogFolder()));
    EXPECT_TRUE(fs::is_directory(user_.LogFolder()));
}

TEST_F(FileFoldersFixture, UnsetEmptyOrRelativeVariablesFallBackToTheHomeFolder) {
    UseUnwritableProgramFolder();
    const fs::path home = folder_.path() / "home";
    // Stays set for the whole test, while the two blocks below each set the other variables in
    // their own way. The home folder itself is never created, as choosing does not need it to
    // exist.
    ScopedVariable homeVariable(kHostUserFolders.homeVariable, home.string());
    const fs::path configurationFolder = home / kHostUserFolders.configurationBelowHome / "trelvik";
    const fs::path logFolder = home / kHostUserFolders.stateBelowHome / "trelvik";
    {
        // An empty value counts as unset. Taken literally it would give a path that starts at the
        // current folder.
        ScopedVariable configuration(kHostUserFolders.configurationVariable, "");
        // A relative path would depend on the folder the program was started from, so it is passed
        // over in favour of the home folder.
        ScopedVariable state(kHostUserFolders.stateVariable, "relative/state");
        const trelvik::FileFolders folders = trelvik::ChooseFileFolders();
        EXPECT_EQ(folders.configuration, Wide(configurationFolder));
        EXPECT_EQ(folders.log, Wide(logFolder));
    }
    {
        // nullopt removes the variable altogether, which has to lead to the same folders as the
        // unusable values above.
        ScopedVariable configuration(kHostUserFolders.configurationVariable, std::nullopt);
        ScopedVariable state(kHostUserFolders.stateVariable, std::nullopt);
        const trelvik::FileFolders folders = trelvik::ChooseFileFolders();
        EXPECT_EQ(folders.configuration, Wide(configurationFolder));
        EXPECT_EQ(folders.log, Wide(logFolder));
    }
}

TEST_F(FileFoldersFixture, TrailingSeparatorsOfAVariableAreNotDoubled) {
    UseUnwritableProgramFolder();
    // Either separator: Windows takes '/' as well as its own.
    ScopedVariable configuration(kHostUserFolders.configurationVariable,
                                 (folder_.path() / "cfg").string() + "//");
    // "cfg//" has to come out as cfg, one separator, trelvik and one separator. The comparison is
    // by text, so a doubled separator would fail here although the host would open the same
    // folder.
    EXPECT_EQ(trelvik::ChooseFileFolders().configuration, Wide(folder_.path() / "cfg" / "trelvik"));
}

TEST_F(FileFoldersFixture, OnlyTheFirstRunInTheUserFolderSaysWhereTheFilesWent) {
    UseUnwritableProgramFolder();
    ::testing::internal::CaptureStderr();
    trelvik::LoadConfiguration();
    const std::string first = ::testing::internal::GetCapturedStderr();
    // The note goes to stderr and gives the full folder with its closing separator.
    EXPECT_NE(first.find("config.ini is kept in " + Narrow(user_.ConfigurationFolder())),
              std::string::npos)
        << first;
    EXPECT_NE(first.find("Trelvik.log in " + Narrow(user_.LogFolder())), std::string::npos)
        << first;
    // A single line break means that both places are named on one line and that nothing else was
    // printed.
    EXPECT_EQ(std::count(first.begin(), first.end(), '\n'), 1) << first;

    // Gives the second run something to find: the save puts config.ini into the user's folder.
    g_pIniFile->SetEntry("Trelvik Log", "LogCategory", "2", true);
    trelvik::SaveConfiguration();
    EXPECT_TRUE(fs::exists(user_.ConfigurationFolder() / "config.ini"));

    ::testing::internal::CaptureStderr();
    trelvik::LoadConfiguration();
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    // The program folder does not exist, so the 2 can only have come from the file saved in the
    // user's folder.
    EXPECT_EQ(trelvik::ConfiguredTraceCategories(), 2u);
}

TEST_F(FileFoldersFixture, UserFolderThatCannotBeMadeFallsBackToTheProgramFolder) {
    UseUnwritableProgramFolder();
    // A file where the configuration folder's parent should be.
    folder_.Write("blocked", "");
    // A folder cannot be made below a plain file, not even by root, so this failure does not
    // depend on the rights of whoever runs the tests.
    ScopedVariable configuration(kHostUserFolders.configurationVariable,
                                 (folder_.path() / "blocked").string());
    ::testing::internal::CaptureStderr();
    // The program folder is returned as it was given, although it does not exist either. No note
    // is printed, as nothing has moved to the user's folder.
    EXPECT_EQ(trelvik::PrepareConfigurationFolder(), folder_.WideFolder() + L"not-there/");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}

}  // namespace
