// .bin files: save and load, the path rules and the loaders of both image sides.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <utility>

#ifndef _WIN32
#include <sys/resource.h>

#include <csignal>
#endif

#include "core/IniFile.h"
#include "platform/Files.h"
#include "platform/Paths.h"
#include "platform/Seams.h"
#include "targets/ImageFiles.h"
#include "targets/Targets.h"
#include "tests/support/TempFolder.h"

namespace {

using trelvik::testing::TempFolder;
namespace fs = std::filesystem;

// Filled by RecordMessage, which is installed as a plain function and so has no object to keep its
// texts in. SetUp empties it, so a test sees only its own messages.
std::vector<std::wstring> g_messages;
void RecordMessage(const std::wstring& text, const std::wstring&) {
    g_messages.push_back(text);
}

class ImageFilesFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        // Relative image paths are resolved against this folder, so it must be in place before a
        // test calls the loaders.
        trelvik::platform::SetExecutableFolderForTesting(folder_.WideFolder());
        trelvik::platform::SetMessageBoxFunction(&RecordMessage);
        g_messages.clear();
    }
    void TearDown() override {
        // Both replacements are undone here, while folder_ still exists: gtest runs TearDown
        // before it destroys the fixture, and only then is the folder deleted.
        trelvik::platform::SetExecutableFolderForTesting(std::nullopt);
        trelvik::platform::SetMessageBoxFunction(nullptr);
    }
    // A path below the folder, in the host's form.
    std::wstring Path(const std::string& relative) const { return folder_.WidePath(relative); }
    TempFolder folder_;
};

TEST_F(ImageFilesFixture, SaveThenLoadRoundTripsEverySize) {
    for (size_t size :
         {size_t{1}, size_t{300}, size_t{0x10000}, size_t{trelvik::kLargestImageFile}}) {
        std::vector<uint8_t> image(size);
        for (size_t i = 0; i < size; ++i) {
            // The cast keeps the low 8 bits, and adding the size makes the start differ between
            // runs: size 300 begins with 44 and 51, size 0x10000 with 0 and 7. Content left over
            // from the previous size would therefore not compare equal.
            image[i] = static_cast<uint8_t>(i * 7 + size);
        }
        ASSERT_TRUE(trelvik::SaveImageFile(Path("image.bin"), image));
        EXPECT_EQ(fs::file_size(folder_.path() / "image.bin"), size);

        CFlashInfo_USB target;
        target.FilePath = Path("image.bin");
        // A record is set beforehand so that the last check of the loop can tell that a successful
        // load clears it.
        target.FileRecord = 5;
        ASSERT_TRUE(target.LoadDownloadFile()) << size;
        EXPECT_EQ(target.FileData, image);
        EXPECT_FALSE(target.FileRecord);
    }
}

#ifndef _WIN32
// A file-size limit stops a write half-way, as a full disk does.
class WriteLimit {
  public:
    explicit WriteLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &saved_);
        // By default SIGXFSZ ends the process when a write passes the limit. Ignored, it lets the
        // write return an error, which is the failure the saving code has to handle.
        previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limited = saved_;
        // Only the soft limit is lowered. The hard limit stays as it was, so the destructor may
        // raise the soft one again without special rights.
        limited.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limited);
    }
    ~WriteLimit() {
        // The limit goes back before the handler does, so no write can meet the low limit with the
        // signal active again.
        setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, previousHandler_);
    }
    WriteLimit(const WriteLimit&) = delete;
    WriteLimit& operator=(const WriteLimit&) = delete;

  private:
    rlimit saved_{};
    void (*previousHandler_)(int) = nullptr;
};

TEST_F(ImageFilesFixture, SavesCutShortLeaveTheOldFilesWhole) {
    struct Case {
        const char* name;
        std::function<bool(const std::wstring& path)> save;
    };
    // Both saves must exceed the 4096 byte limit by far: the image has 65536 bytes, and the
    // configuration has 600 values of 100 characters, at least 60000 bytes.
    const std::string big(0x10000, 'n');
    const Case cases[] = {
        {"image.bin",
         [&](const std::wstring& path) {
             return trelvik::SaveImageFile(
                 path, std::span(reinterpret_cast<const uint8_t*>(big.data()), big.size()));
         }},
        {"config.ini",
         [&](const std::wstring& path) {
             CIniFile ini(path);
             for (int i = 0; i < 600; ++i) {
                 ini.SetEntry("Section" + std::to_string(i), "Key", big.substr(0, 100), true);
             }
             return ini.Save();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string old = "[old]\r\nkept=1\r\n";
        folder_.Write(c.name, old);
        bool saved = true;
        {
            // The limit applies to the whole process, so it ends with this block, before the
            // checks read files or the test framework writes its output.
            const WriteLimit limit(4096);
            saved = c.save(Path(c.name));
        }
        EXPECT_FALSE(saved) << "the failure is reported";
        EXPECT_EQ(folder_.Read(c.name), old) << "the old file is whole";
        // The folder held just the old file before the save, so a count of 1 means that nothing
        // was added beside it.
        size_t entries = 0;
        for ([[maybe_unused]] const auto& entry : fs::directory_iterator(folder_.path())) {
            ++entries;
        }
        EXPECT_EQ(entries, 1u) << "no temporary file is left behind";
        // Leaves the folder empty again, as the next case also expects exactly one entry.
        fs::remove(folder_.path() / c.name);
    }
}
#endif

TEST_F(ImageFilesFixture, SaveRefusesAnEmptyPathOrImage) {
    const std::vector<uint8_t> one{1};
    EXPECT_FALSE(trelvik::SaveImageFile(L"", one));
    EXPECT_FALSE(trelvik::SaveImageFile(Path("x.bin"), {}));
    EXPECT_FALSE(fs::exists(folder_.path() / "x.bin"));
    // The parent folder does not exist: saving fails and does not create it. Creating folders is a
    // separate step, EnsureDirectories.
    EXPECT_FALSE(trelvik::SaveImageFile(Path("missing/x.bin"), one));
}

TEST_F(ImageFilesFixture, RelativeDownloadPathIsTakenFromTheExecutableFolder) {
    folder_.Write("images/a.bin", "abc");
    CFlashInfo_USB target;
    target.FilePath = L"images/a.bin";
    ASSERT_TRUE(target.LoadDownloadFile());
    // The load also rewrites FilePath, so afterwards it holds the full path and no longer the
    // relative one that was given.
    EXPECT_EQ(target.FilePath, Path("images/a.bin"));
    EXPECT_EQ(target.FileSize(), 3U);

    std::wstring path = L"images/a.bin";
    trelvik::MakeAbsolutePath(path);
    EXPECT_EQ(path, Path("images/a.bin"));
}

TEST_F(ImageFilesFixture, LoadersRefuseWhatIsNotAFileWithContent) {
    folder_.Write("empty.bin", "");
    folder_.Write("dir.bin/inner", "x");
    folder_.Write("b-file.bin", "data");
    folder_.Write("c.bin", "c");
    fs::create_directory(folder_.path() / "a-folder.bin");
    // Sparse: larger than any image, one of them past 4 GiB, where its low 32 bits say 16.
    for (auto [name, size] : {std::pair{"big.bin", trelvik::kLargestImageFile + 1},
                              std::pair{"huge.bin", (uint64_t{4} << 30) + 16}}) {
        folder_.Write(name, "");
        fs::resize_file(folder_.path() / name, size);
    }
    struct Case {
        std::wstring path;
        const char* why;
    };
    const Case cases[] = {
        {L"", "empty path"},
        {Path("nothing-here.bin"), "missing file"},
        {Path("empty.bin"), "0 bytes"},
        {Path("dir.bin"), "a folder"},
        {Path("*-f*.bin"), "a pattern matching a folder and a file"},
        {Path("big.bin"), "one byte larger than any image"},
        {Path("huge.bin"), "past 4 GiB"},
        // Where a '?' would stand, matching c.bin.
        {Path("") + wchar_t{0xD800} + L".bin", "a character no file name can carry"},
    };
    for (const Case& c : cases) {
        CFlashInfo_USB target;
        target.ImagePath = c.path;
        target.ImageData.assign(4, 0x42);
        bool loaded = target.LoadImageFile(target.Reporter());
        EXPECT_FALSE(loaded) << c.why;
        if (c.path == Path("empty.bin")) {
            EXPECT_TRUE(target.ImageData.empty()) << "a found file replaces the image";
        }
        if (c.path == Path("big.bin") || c.path == Path("huge.bin")) {
            EXPECT_EQ(target.ImageData.size(), 4U) << c.why << ": refused before anything changed";
        }
    }
}

TEST_F(ImageFilesFixture, PatternMustNameExactlyOneFile) {
    folder_.Write("b1.bin", "1");
    folder_.Write("b2.bin", "22");
    folder_.Write("c1.bin", "333");
    CFlashInfo_USB target;
    target.FilePath = Path("b?.bin");
    EXPECT_FALSE(target.LoadDownloadFile()) << "two matches";

    target.FilePath = Path("c?.bin");
    ASSERT_TRUE(target.LoadDownloadFile());
    // The pattern in FilePath is replaced by the name of the one file it matched.
    EXPECT_EQ(target.FilePath, Path("c1.bin"));
    EXPECT_EQ(target.FileSize(), 3U);
}

#ifndef _WIN32
// Needs a Linux sysfs file; Windows has no file that measures longer than it reads.
TEST_F(ImageFilesFixture, FileMeasuredButNotReadableLeavesTheSideEmpty) {
    // The file has a length but its content cannot be read, as when it shrinks or the disk fails
    // between the two steps.
    folder_.Write("short.bin", std::string(300, 'x'));
    // Only Read access is refused, so FileLength still answers 300 and the load gets past its size
    // check before it fails.
    trelvik::platform::SetFileAccessRefusalForTesting(
        [](const std::wstring& path, trelvik::platform::FileAccess access) {
            return access == trelvik::platform::FileAccess::Read && path.ends_with(L"/short.bin");
        });
    CFlashInfo_USB target;
    target.FileData.assign(10, 1);
    target.FilePath = Path("short.bin");
    EXPECT_EQ(trelvik::platform::FileLength(target.FilePath), 300U);
    bool loaded = target.LoadDownloadFile();
    // TearDown does not reset this hook, so it is removed right after the load; otherwise later
    // tests would run with it.
    trelvik::platform::SetFileAccessRefusalForTesting(nullptr);
    EXPECT_FALSE(loaded);
    EXPECT_TRUE(target.FileData.empty());
    EXPECT_EQ(target.FileSize(), 0U);
}
#endif

TEST_F(ImageFilesFixture, EnsureDirectoriesCreatesEveryMissingFolder) {
    // The part after the last separator counts as a file name: x and x/y are made, z.bin is not.
    // In the second path nothing follows the separator, so q becomes a folder too.
    std::wstring path = Path("x/y/z.bin");
    ASSERT_TRUE(trelvik::EnsureDirectories(path));
    EXPECT_TRUE(fs::is_directory(folder_.path() / "x" / "y"));
    EXPECT_FALSE(fs::exists(folder_.path() / "x" / "y" / "z.bin"));

    std::wstring trailing = Path("p/q/");
    ASSERT_TRUE(trelvik::EnsureDirectories(trailing));
    EXPECT_TRUE(fs::is_directory(folder_.path() / "p" / "q"));
    EXPECT_TRUE(g_messages.empty());
}

TEST_F(ImageFilesFixture, EnsureDirectoriesIsRelativeToTheCurrentFolder) {
    // Unlike MakeAbsolutePath, which starts at the executable folder, EnsureDirectories starts at
    // the process's current folder. The two are made different here so that a mix-up would show.
    fs::path previous = fs::current_path();
    fs::create_directory(folder_.path() / "cwd");
    fs::current_path(folder_.path() / "cwd");
    std::wstring path = L"images/a.bin";
    bool made = trelvik::EnsureDirectories(path);
    // Restored before the first assertion: a failed ASSERT leaves the test at once, and the
    // process would stay in a folder that is about to be deleted.
    fs::current_path(previous);
    ASSERT_TRUE(made);
    EXPECT_TRUE(fs::is_directory(folder_.path() / "cwd" / "images"));
    EXPECT_EQ(path, Path("cwd/images/a.bin"));
}

TEST_F(ImageFilesFixture, EnsureDirectoriesTellsTheOperatorWhichFolderFailed) {
    // A file occupies the first name, so creation stops there. The single message names blocker
    // with a trailing separator, not the deeper sub that was never reached.
    folder_.Write("blocker", "a file where a folder should be");
    std::wstring path = Path("blocker/sub/a.bin");
    EXPECT_FALSE(trelvik::EnsureDirectories(path));
    ASSERT_EQ(g_messages.size(), 1U);
    EXPECT_EQ(g_messages[0], L"Create Directory (" + Path("blocker") +
                                 trelvik::platform::PathSeparator() + L") : Failed !");
}

TEST(DerivedNames, FollowTheBuildTarget) {
    // The second argument picks the bus, 0 for USB and 1 for PCIE. PropertySection appends its
    // third argument as two upper-case hex digits, so 0x0A becomes 0A with its leading zero.
    EXPECT_EQ(trelvik::UserSettingSection(1, 0), L"KelvarFF_USB");
    EXPECT_EQ(trelvik::UserSettingSection(0, 1), L"KelvarEfuse_PCIE");
    EXPECT_EQ(trelvik::PropertySection(1, 0, 0x0A), L"KelvarFF_USB_0A");
    EXPECT_EQ(trelvik::PropertySection(2, 1, 0xFF), L"KelvarEE_PCIE_FF");
    EXPECT_EQ(trelvik::MessageCaption(3), L"KelvarSF");
    EXPECT_EQ(trelvik::DetailTitle(4), L"Detail Config - KX300");
    EXPECT_EQ(trelvik::DetailTitle(2), L"Detail Config - KX210 VB");
}

}  // namespace

#ifdef _WIN32
// Windows paths: a drive colon makes a path absolute, '/' is read as '\', and a path that begins
// with '\' is still taken relative to the program's folder, as the program has always done.
TEST_F(ImageFilesFixture, WindowsPathsTakeDriveLettersAndEitherSlash) {
    // The folder ends with a separator, which the expected values rely on: a given \root.bin is
    // appended unchanged and so yields two backslashes in a row, and an empty path yields the
    // folder itself.
    const std::wstring folder = folder_.WideFolder();
    ASSERT_EQ(folder.substr(1, 2), L":\\") << "the temporary folder is on a drive";
    const struct {
        std::wstring given;
        std::wstring absolute;
    } cases[] = {
        {L"C:/x/y.bin", L"C:\\x\\y.bin"},
        {L"c:\\x.bin", L"c:\\x.bin"},
        {L"images/a.bin", folder + L"images\\a.bin"},
        {L"\\root.bin", folder + L"\\root.bin"},
        {L"", folder},
    };
    for (const auto& c : cases) {
        std::wstring path = c.given;
        EXPECT_TRUE(trelvik::MakeAbsolutePath(path));
        EXPECT_EQ(path, c.absolute) << c.given;
    }

    // A forward-slash pattern with a drive finds the file and answers its full backslash path.
    folder_.Write("sub/only.bin", "1");
    std::wstring pattern = folder;
    // Turns the whole folder into its forward-slash form, so that the drive and the pattern are
    // both tested with '/'.
    for (wchar_t& c : pattern) {
        if (c == L'\\') {
            c = L'/';
        }
    }
    pattern += L"sub/o*.bin";
    ASSERT_TRUE(trelvik::ResolveExistingFile(pattern));
    EXPECT_EQ(pattern, folder + L"sub\\only.bin");

    // Folders are made behind the drive, and a relative path starts at the current folder.
    std::wstring deep = folder + L"d1/d2\\d3/z.bin";
    // The path mixes both separators on purpose. All three folders are made, and the path comes
    // back with backslashes only.
    ASSERT_TRUE(trelvik::EnsureDirectories(deep));
    EXPECT_EQ(deep, folder + L"d1\\d2\\d3\\z.bin");
    EXPECT_TRUE(fs::is_directory(folder_.path() / "d1" / "d2" / "d3"));
    EXPECT_TRUE(g_messages.empty());
}
#endif
