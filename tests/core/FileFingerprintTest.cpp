// Whether the download file on disk is still the one that was loaded: every kind of change a
// bench engineer's tools make to a file between its load and the Download, on real files.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "core/Crc32.h"
#include "core/FileFingerprint.h"
#include "platform/Files.h"
#include "platform/Seams.h"
#include "tests/support/TempFolder.h"

namespace trelvik::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The result only points into the text. Passing Bytes(Content('a')) straight to a call works
// because the temporary lives until the end of that statement; the span must not be stored beyond
// it.
std::span<const uint8_t> Bytes(const std::string& text) {
    return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

// The content of a small image file: 4 KiB of a pattern.
std::string Content(char seed) {
    std::string content(4096, '\0');
    for (size_t i = 0; i < content.size(); ++i) {
        // The sum wraps at 256, so contents made from 'a' and 'b' have the same size but differ by
        // one in every byte.
        content[i] = static_cast<char>(seed + static_cast<char>(i * 7));
    }
    return content;
}

void WriteBytes(const fs::path& path, const std::string& content) {
    // The temporary stream is closed at the end of this statement. That order matters to callers
    // that set the file's time next, since a later flush would move the time again.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << content;
}

bool RefuseEveryRead(const std::wstring&, platform::FileAccess access) {
    return access == platform::FileAccess::Read;
}

class FileCheckFixture : public ::testing::Test {
  protected:
    void TearDown() override { platform::SetFileAccessRefusalForTesting(nullptr); }
    TempFolder folder_;
};

TEST_F(FileCheckFixture, TellsEachChangeAfterTheLoad) {
    struct Case {
        const char* name;
        // What happens to the file at `path` after it was loaded.
        std::function<void(const fs::path& path)> change;
        FileChange expected;
    };
    // Builds a change that writes new content and then sets the time relative to the old one. The
    // content is captured by value, because the returned function runs long after this call has
    // ended.
    const auto rewrite = [](const std::string& content, fs::file_time_type::duration shift) {
        return [content, shift](const fs::path& path) {
            // Read before writing, which would replace it. A shift of 0s thus puts back exactly
            // the time the fingerprint holds.
            const fs::file_time_type before = fs::last_write_time(path);
            WriteBytes(path, content);
            fs::last_write_time(path, before + shift);
        };
    };
    const Case cases[] = {
        {"left alone", [](const fs::path&) {}, FileChange::Unchanged},
        // Written again by a build that made the same bytes, or touched: nothing to ask.
        {"same content, newer time", rewrite(Content('a'), 90s), FileChange::Unchanged},
        {"one byte more", rewrite(Content('a') + "x", 90s), FileChange::Changed},
        {"shorter", rewrite(Content('a').substr(1), 0s), FileChange::Changed},
        // Copied with its old time kept: only the content tells.
        {"same size, other content, same time", rewrite(Content('b'), 0s), FileChange::Changed},
        {"same size, other content, older time", rewrite(Content('b'), -3600s),
         FileChange::Changed},
        {"removed", [](const fs::path& path) { fs::remove(path); }, FileChange::Gone},
        {"a folder in its place",
         [](const fs::path& path) {
             // The file has to go first, as a folder cannot be created under a name that a file
             // holds.
             fs::remove(path);
             fs::create_directory(path);
         },
         FileChange::Gone},
        {"renamed away", [](const fs::path& path) { fs::rename(path, fs::path(path) += ".old"); },
         FileChange::Gone},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case gets a file of its own, so a folder or a renamed file left by one case cannot
        // disturb the next.
        const fs::path path =
            folder_.Write("case" + std::to_string(index++) + ".bin", Content('a'));
        // Has to come before the change: the content is given from memory, but the time is read
        // from the file on disk.
        const FileFingerprint taken = TakeFingerprint(path.wstring(), Bytes(Content('a')));
        c.change(path);
        const FileCheck check = CheckFileAgainst(path.wstring(), taken);
        EXPECT_EQ(check.change, c.expected);
        // A file that is gone has no size to compare with, and fs::file_size would throw.
        if (check.change != FileChange::Gone) {
            EXPECT_EQ(check.size, fs::file_size(path));
            EXPECT_EQ(check.modified, platform::FileModificationTime(path.wstring()));
        }
        // The checksum is optional, and the table does not say which cases must have one. Where it
        // is given, it has to be that of the bytes on disk now, not of those that were loaded.
        if (check.crc) {
            EXPECT_EQ(*check.crc, Crc32(Bytes(folder_.Read(path.filename().string()))));
        }
    }
}

TEST_F(FileCheckFixture, FingerprintHoldsTheBytesSizeCrcAndTheFilesTime) {
    const fs::path path = folder_.Write("image.bin", Content('c'));
    const FileFingerprint taken = TakeFingerprint(path.wstring(), Bytes(Content('c')));
    EXPECT_EQ(taken.size, 4096u);
    EXPECT_EQ(taken.crc, Crc32(Bytes(Content('c'))));
    EXPECT_EQ(taken.modified, platform::FileModificationTime(path.wstring()));
    // The comparison above would also hold for two missing times, so the presence of one is
    // checked separately.
    EXPECT_TRUE(taken.modified.has_value());
}

TEST_F(FileCheckFixture, AFileThatCannotBeReadIsNotTakenForUnchanged) {
    const fs::path path = folder_.Write("locked.bin", Content('d'));
    const FileFingerprint taken = TakeFingerprint(path.wstring(), Bytes(Content('d')));
    // Refused only after the fingerprint was taken. The file still has its old size and time, so
    // equal size and time alone must not be reported as unchanged when the content could not be
    // read.
    platform::SetFileAccessRefusalForTesting(&RefuseEveryRead);
    const FileCheck check = CheckFileAgainst(path.wstring(), taken);
    EXPECT_EQ(check.change, FileChange::Unreadable);
    EXPECT_FALSE(check.crc);
}

TEST(FileFingerprintText, SizesAndTimesAsTheOperatorReadsThem) {
    EXPECT_EQ(DescribeFingerprint({65536, std::nullopt, 0x9881461D}),
              L"65,536 bytes, CRC-32 9881461D");
    EXPECT_EQ(DescribeFingerprint({1, std::nullopt, 0xD202EF8D}), L"1 byte, CRC-32 D202EF8D");
    const struct {
        uint64_t size;
        std::optional<uint32_t> crc;
        const wchar_t* text;
    } sizes[] = {{65536, 0x9881461D, L"65,536 bytes, CRC-32 9881461D"},
                 {65536, std::nullopt, L"65,536 bytes"},
                 {1, std::nullopt, L"1 byte"},
                 {0, std::nullopt, L"0 bytes"},
                 {999, 0x00000A0B, L"999 bytes, CRC-32 00000A0B"},
                 {1048576, 0xabcdef01, L"1,048,576 bytes, CRC-32 ABCDEF01"}};
    for (const auto& c : sizes) {
        EXPECT_EQ(DescribeSize(c.size, c.crc), c.text) << c.size;
    }
    const struct {
        uint64_t value;
        const wchar_t* text;
    } numbers[] = {{0, L"0"},          {999, L"999"},           {1000, L"1,000"},
                   {65536, L"65,536"}, {1048576, L"1,048,576"}, {123456789012, L"123,456,789,012"}};
    for (const auto& n : numbers) {
        EXPECT_EQ(GroupedNumber(n.value), n.text) << n.value;
    }
    constexpr int64_t kSecond = 1'000'000'000;
    const int64_t t = 1'700'000'000 * kSecond;
    const struct {
        std::optional<int64_t> taken, now;
        const wchar_t* text;
    } moves[] = {
        {t, t, L""},
        {t, t + kSecond / 2, L""},  // the same second
        {std::nullopt, t, L""},
        {t, t + 42 * kSecond, L"42 s later"},
        {t, t + 125 * kSecond, L"2 min 5 s later"},
        {t, t - 3 * kSecond, L"3 s earlier"},
        {t, t + 7260 * kSecond, L"2 h 1 min later"},
        {t, t - 90000 * kSecond, L"1 d 1 h earlier"},
    };
    for (const auto& m : moves) {
        EXPECT_EQ(DescribeTimeMove(m.taken, m.now), m.text);
    }
}

}  // namespace
}  // namespace trelvik::testing
