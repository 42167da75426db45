// What a failed or stopped write left on the controller, from the content before, the image
// meant to be written and what was read back.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "targets/WriteSafety.h"

namespace trelvik::testing {
namespace {

using Bytes = std::vector<uint8_t>;

Bytes Filled(size_t size, uint8_t value) {
    return Bytes(size, value);
}

// Both ends are included, so With(blank, 0, 31, 0x22) changes 32 bytes, and `to` must be below the
// size because the index is not checked. The buffer is taken by value, which leaves the shared
// old, image and blank contents intact for the other rows.
Bytes With(Bytes bytes, size_t from, size_t to, uint8_t value) {
    for (size_t i = from; i <= to; ++i) {
        bytes[i] = value;
    }
    return bytes;
}

struct OutcomeCase {
    const char* name;
    // No value means the content before the write is not known, which is what separates
    // NotTheImage from PartlyWritten.
    std::optional<Bytes> before;
    Bytes intended;  // empty: an erase
    // No value means the read-back itself failed; a read-back that came up short is a shorter
    // vector instead.
    std::optional<Bytes> after;
    WriteOutcome outcome;
    // Offsets of the first and last differing byte, both included. Rows whose outcome carries no
    // range leave them at 0, and the test does not compare them there.
    uint32_t first;
    uint32_t last;
    const wchar_t* words;
};

// Each row runs one classification and then its wording. In "half written" bytes 0 to 31 hold the
// image and 32 to 63 are blank, so the range is 32 to 63, worded as 0x0020 to 0x003F. In "half
// erased" the empty image makes 0xFF the expected value, so the range starts at 16. In "read back
// shorter" the missing bytes 48 to 63 count as different.
TEST(WriteOutcome, IsClassifiedAgainstBeforeAndTheImage) {
    const Bytes old = Filled(64, 0x11);
    const Bytes image = Filled(64, 0x22);
    const Bytes blank = Filled(64, 0xFF);
    const OutcomeCase cases[] = {
        {"unreadable", old, image, std::nullopt, WriteOutcome::Unreadable, 0, 0, L"cannot be read"},
        {"unchanged", old, image, old, WriteOutcome::Unchanged, 0, 0, L"unchanged"},
        {"written", old, image, image, WriteOutcome::Written, 0, 0, L"written and verified"},
        // An image shorter than the memory is written when its bytes are there.
        {"short image written", old, Bytes(image.begin(), image.begin() + 16), image,
         WriteOutcome::Written, 0, 0, L"written and verified"},
        {"erased", old, image, blank, WriteOutcome::Erased, 0, 0, L"erased, all 0xFF"},
        {"erase that ended", old, {}, blank, WriteOutcome::Erased, 0, 0, L"erased, all 0xFF"},
        {"half written", old, image, With(blank, 0, 31, 0x22), WriteOutcome::PartlyWritten, 32, 63,
         L"partly written, 0x0020 to 0x003F differ from the image"},
        {"one damaged byte", old, image, With(image, 40, 40, 0x20), WriteOutcome::PartlyWritten, 40,
         40, L"partly written, 0x0028 differs from the image"},
        {"half erased",
         old,
         {},
         With(old, 0, 15, 0xFF),
         WriteOutcome::PartlyWritten,
         16,
         63,
         L"partly written, 0x0010 to 0x003F differ from the image"},
        {"read back shorter", old, image, Bytes(image.begin(), image.begin() + 48),
         WriteOutcome::PartlyWritten, 48, 63,
         L"partly written, 0x0030 to 0x003F differ from the image"},
        {"before unknown", std::nullopt, image, With(blank, 0, 7, 0x22), WriteOutcome::NotTheImage,
         8, 63,
         L"not the image, 0x0008 to 0x003F differ from it (its content before is not known)"},
        {"unknown but unchanged looks the same", std::nullopt, image, old,
         WriteOutcome::NotTheImage, 0, 63,
         L"not the image, 0x0000 to 0x003F differ from it (its content before is not known)"},
        // Writing what was already there: the image is what counts.
        {"same as before", image, image, image, WriteOutcome::Written, 0, 0,
         L"written and verified"},
    };
    for (const OutcomeCase& c : cases) {
        SCOPED_TRACE(c.name);
        const WriteOutcomeReport report = ClassifyWriteOutcome(c.before, c.intended, c.after);
        EXPECT_EQ(report.outcome, c.outcome);
        // Only these two outcomes report where the content departs from the image, so the range is
        // compared for them alone.
        if (c.outcome == WriteOutcome::PartlyWritten || c.outcome == WriteOutcome::NotTheImage) {
            EXPECT_EQ(report.first, c.first);
            EXPECT_EQ(report.last, c.last);
        }
        EXPECT_EQ(OutcomeWords(report), c.words);
    }
}

TEST(WriteOutcome, AdviceNamesTheBackupToRestore) {
    WriteOutcomeReport report;
    report.outcome = WriteOutcome::PartlyWritten;
    report.first = 0x100;
    report.last = 0x1FF;
    auto backup = [](const wchar_t* path, const wchar_t* time) {
        BackupEntry entry;
        entry.path = path;
        entry.time = time;
        return entry;
    };
    const RestoreChoice made{backup(L"/var/backups/FLASH-USB-1.bin", L"2027-01-04 08:00:00"), {}};
    const std::wstring advice = OutcomeAdvice(report, made);
    EXPECT_NE(advice.find(L"partly written, 0x0100 to 0x01FF"), std::wstring::npos);
    EXPECT_NE(advice.find(L"Restore the backup with Download: /var/backups/FLASH-USB-1.bin"),
              std::wstring::npos);
    // A second failure's backup was taken from the wreck: the older one is named, with its time.
    const RestoreChoice older{backup(L"/b/FLASH-USB-1.bin", L"2027-01-04 08:00:00"),
                              {backup(L"/b/FLASH-USB-2.bin", L"2027-01-04 08:05:00")}};
    const std::wstring second = OutcomeAdvice(report, older);
    EXPECT_NE(second.find(L"Restore the backup with Download: /b/FLASH-USB-1.bin (2027-01-04 "
                          L"08:00:00)\nThe newer backup /b/FLASH-USB-2.bin (2027-01-04 08:05:00) "
                          L"holds no valid record: do not restore it."),
              std::wstring::npos)
        << std::string(second.begin(), second.end());
    report.outcome = WriteOutcome::Unchanged;
    EXPECT_EQ(OutcomeAdvice(report, made).find(L"Restore"), std::wstring::npos)
        << "nothing to restore when nothing changed";
    report.outcome = WriteOutcome::Erased;
    EXPECT_NE(OutcomeAdvice(report, {}).find(L"No backup was made"), std::wstring::npos);
    EXPECT_NE(OutcomeAdvice(report, {std::nullopt, {backup(L"/b/x.bin", L"t")}})
                  .find(L"No backup holds a valid record"),
              std::wstring::npos);
}

}  // namespace
}  // namespace trelvik::testing
