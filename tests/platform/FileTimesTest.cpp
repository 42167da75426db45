// The file system's answers the download-file check relies on: when a file was last written,
// and when two names are one file.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>

#include "platform/Files.h"
#include "tests/support/TempFolder.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using trelvik::testing::TempFolder;

TEST(FileModificationTime, FollowsTheFileAndCountsFrom1970) {
    TempFolder folder;
    const fs::path path = folder.Write("a.bin", "x");
    const std::optional<int64_t> written = trelvik::platform::FileModificationTime(path.wstring());
    ASSERT_TRUE(written);
    // Both counts are nanoseconds since the Unix epoch, so they can be subtracted directly. A
    // result in seconds, or one counted from another epoch, would miss the window below by years.
    const int64_t now = std::chrono::duration_cast<std::chrono::nanoseconds>(
                            std::chrono::system_clock::now().time_since_epoch())
                            .count();
    EXPECT_LT(std::llabs(now - *written), int64_t{120'000'000'000}) << "within two minutes of now";

    // Moved by the file system's own call: the difference comes back to the second.
    fs::last_write_time(path, fs::last_write_time(path) - 3600s);
    const std::optional<int64_t> older = trelvik::platform::FileModificationTime(path.wstring());
    ASSERT_TRUE(older);
    // Integer division drops a remainder below one second but not a shortfall: 3,600,000,000,001
    // ns gives 3600, while 3,599,999,999,999 ns gives 3599 and fails.
    EXPECT_EQ((*written - *older) / 1'000'000'000, 3600);

    // A file that is not there yields an empty optional, which a caller can tell apart from a real
    // time of 0.
    EXPECT_FALSE(trelvik::platform::FileModificationTime(folder.WidePath("missing.bin")));
}

TEST(SamePathName, ComparesNamesAsTheHostsFileSystemsDo) {
    // Each row holds the answer for both kinds of host, and a build checks only its own column.
    // The Windows column ignores letter case, accented letters included, while a trailing space
    // makes a different name in both.
    const struct {
        const wchar_t* a;
        const wchar_t* b;
        bool posix;
        bool windows;
    } cases[] = {
        {L"/x/a.bin", L"/x/a.bin", true, true},
        {L"/x/a.bin", L"/x/A.BIN", false, true},
        {L"C:\\Images\\\u00C9t\u00E9.bin", L"c:\\images\\\u00E9T\u00C9.BIN", false, true},
        {L"/x/a.bin", L"/x/b.bin", false, false},
        {L"/x/a.bin", L"/x/a.bin ", false, false},
    };
    for (const auto& c : cases) {
#ifdef _WIN32
        EXPECT_EQ(trelvik::platform::SamePathName(c.a, c.b), c.windows) << c.a << " " << c.b;
#else
        EXPECT_EQ(trelvik::platform::SamePathName(c.a, c.b), c.posix) << c.a << " " << c.b;
#endif
    }
}

}  // namespace
