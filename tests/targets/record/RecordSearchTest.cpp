// The record search in FLASH code images: 256-byte blocks counted back from the image's end.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

#include "targets/EestrFormat.h"
#include "targets/RecordSearch.h"
#include "tests/targets/record/RecordImages.h"

namespace {

// Two bytes written at offset and offset + 1. Their order is part of the case, since 0x55 0xAA and
// 0xAA 0x55 both count as a signature.
struct Signature {
    size_t offset;
    uint8_t first;
    uint8_t second;
};

struct SearchCase {
    const char* name;
    size_t size;
    std::vector<Signature> signatures;
    // Counted from the start of the image; nullopt when no block is signed.
    std::optional<uint32_t> expected;
};

// Erased flash reads 0xFF; the signatures are written over it.
std::vector<uint8_t> FlashImage(size_t size, const std::vector<Signature>& signatures) {
    std::vector<uint8_t> image(size, 0xFF);
    for (const Signature& s : signatures) {
        image.at(s.offset) = s.first;
        image.at(s.offset + 1) = s.second;
    }
    return image;
}

TEST(LocateRecord, FindsTheSignedBlockNearestTheEnd) {
    // The candidates are size - 256, size - 512 and so on, down to 0 at the lowest. For 300 bytes
    // that is 44 alone, so a signature at 0 is missed; for 255 bytes there is no candidate.
    const SearchCase cases[] = {
        {"two signed blocks: the later wins",
         0x10000,
         {{0xF000, 0x55, 0xAA}, {0xFF00, 0x55, 0xAA}},
         0xFF00},
        {"only an earlier block signed", 0x10000, {{0xF000, 0x55, 0xAA}}, 0xF000},
        {"reversed signature", 0x10000, {{0xFF00, 0xAA, 0x55}}, 0xFF00},
        {"first block of the image", 0xD000, {{0, 0xAA, 0x55}}, 0},
        {"last block of a 0xD000 image", 0xD000, {{0xCF00, 0x55, 0xAA}}, 0xCF00},
        {"signature off the block start", 0x10000, {{0xFF01, 0x55, 0xAA}}, std::nullopt},
        {"same byte twice is no signature", 0x10000, {{0xFF00, 0x55, 0x55}}, std::nullopt},
        {"unsigned image", 0x10000, {}, std::nullopt},
        {"300 bytes: block at 44 is examined", 300, {{44, 0x55, 0xAA}}, 44},
        {"300 bytes: offset 0 is not a block", 300, {{0, 0x55, 0xAA}}, std::nullopt},
        {"exactly one block", 256, {{0, 0x55, 0xAA}}, 0},
        {"less than one block", 255, {{0, 0x55, 0xAA}}, std::nullopt},
        {"empty image", 0, {}, std::nullopt},
    };
    for (const SearchCase& c : cases) {
        std::vector<uint8_t> image = FlashImage(c.size, c.signatures);
        EXPECT_EQ(LocateRecord(image), c.expected) << c.name;
    }
}

TEST(LocateRecord, NullImageHasNoRecord) {
    EXPECT_EQ(LocateRecord(std::span<const uint8_t>()), std::nullopt);
    EXPECT_TRUE(trelvik::LocatedRecord(std::span<uint8_t>()).empty());
}

// The record operations work on the located record, which runs to the image's end.
TEST(LocatedRecord, RunsFromTheRecordToTheImageEnd) {
    std::vector<uint8_t> record = trelvik::testing::StandardRecord();
    std::vector<uint8_t> image(0x1000, 0xFF);
    // The record fills 0xE00 to 0xEFF, so the last block at 0xF00 is erased and the search has to
    // step back past it. The located span then covers 0x1000 - 0xE00 = 0x200 bytes, two blocks.
    std::ranges::copy(record, image.begin() + 0xE00);

    std::span<uint8_t> located = trelvik::LocatedRecord(std::span<uint8_t>(image));
    // A wrong start ends the test here, as the calls below read and write through this span.
    ASSERT_EQ(located.data(), image.data() + 0xE00);
    EXPECT_EQ(located.size(), 0x200U);
    EXPECT_EQ(trelvik::LocatedRecord(std::span<const uint8_t>(image)).data(), located.data());

    CEestrFormat format;
    EXPECT_EQ(format.GetVid(located), 0x1234);
    EXPECT_EQ(format.GetSerialNumber(located), L"20240001");
    // The span refers to the image's own bytes, so the change shows in image, high byte first at
    // record offsets 4 and 5.
    format.SetPid(located, 0xBEEF);
    EXPECT_EQ(image[0xE04], 0xBE);
    EXPECT_EQ(image[0xE05], 0xEF);
}

TEST(LocatedRecord, NoRecordGivesTheMissingValues) {
    std::vector<uint8_t> image(0x1000, 0xFF);
    std::span<uint8_t> located = trelvik::LocatedRecord(std::span<uint8_t>(image));
    EXPECT_TRUE(located.empty());
    CEestrFormat format;
    EXPECT_EQ(format.GetVid(located), 0xFFFF);
    // The setter reports success on an empty span although it has nowhere to write; the last check
    // shows that the image kept its bytes.
    EXPECT_TRUE(format.SetDescriptorStrings(located, L"A", L"B", L"C"));
    EXPECT_EQ(image, std::vector<uint8_t>(0x1000, 0xFF));
}

}  // namespace
