// Comparing a device image with a file: counts, the first and last differing address, the listed
// differences and their cap, and the texts built from them.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "core/ImageCompare.h"

namespace {

using trelvik::ByteDifference;
using trelvik::CompareImages;
using trelvik::ImageComparison;

using Bytes = std::vector<uint8_t>;

// A byte depends only on its address, so Pattern(80) starts with the same 64 bytes as Pattern(64).
// The cases with unequal lengths rely on that.
Bytes Pattern(size_t size) {
    Bytes bytes(size);
    for (size_t i = 0; i < size; ++i) {
        bytes[i] = static_cast<uint8_t>(i * 7 + 3);
    }
    return bytes;
}

// Works on its own copy, so the shared image stays as it was. Addresses are not checked and must
// lie within the bytes given.
Bytes With(Bytes bytes, std::initializer_list<std::pair<size_t, uint8_t>> changes) {
    for (const auto& [address, value] : changes) {
        bytes[address] = value;
    }
    return bytes;
}

TEST(ImageCompare, CasesByAddressAndLength) {
    const Bytes image = Pattern(64);
    struct Case {
        const char* why;
        Bytes device;
        Bytes file;
        // Counts only addresses that both images hold, as does the list below. The first and last
        // difference also cover the part that only the longer image has: with 64 against 80 bytes
        // and byte 5 changed, the count is 1, the first difference 5 and the last 79.
        size_t differing;
        std::optional<size_t> first;
        std::optional<size_t> last;
        std::vector<ByteDifference> listed;
    };
    const Case cases[] = {
        {"equal", image, image, 0, std::nullopt, std::nullopt, {}},
        {"both empty", {}, {}, 0, std::nullopt, std::nullopt, {}},
        {"one byte in the middle",
         image,
         With(image, {{17, 0xEE}}),
         1,
         17,
         17,
         {{17, image[17], 0xEE}}},
        {"the first byte", image, With(image, {{0, 0x00}}), 1, 0, 0, {{0, image[0], 0x00}}},
        {"the last byte", With(image, {{63, 0x41}}), image, 1, 63, 63, {{63, 0x41, image[63]}}},
        {"first and last byte",
         image,
         With(image, {{0, 0xA0}, {63, 0xA1}}),
         2,
         0,
         63,
         {{0, image[0], 0xA0}, {63, image[63], 0xA1}}},
        {"a run",
         image,
         With(image, {{8, 0}, {9, 0}, {10, 0}}),
         3,
         8,
         10,
         {{8, image[8], 0}, {9, image[9], 0}, {10, image[10], 0}}},
        // Addresses only the longer image holds differ, but are not bytes that differ.
        {"file longer, same start", image, Pattern(80), 0, 64, 79, {}},
        {"device longer, same start", Pattern(80), image, 0, 64, 79, {}},
        {"file longer and one byte",
         image,
         With(Pattern(80), {{5, 0}}),
         1,
         5,
         79,
         {{5, image[5], 0}}},
        {"empty device image", {}, image, 0, 0, 63, {}},
        {"empty file", image, {}, 0, 0, 63, {}},
    };
    for (const Case& c : cases) {
        const ImageComparison result = CompareImages(c.device, c.file);
        EXPECT_EQ(result.deviceSize, c.device.size()) << c.why;
        EXPECT_EQ(result.fileSize, c.file.size()) << c.why;
        EXPECT_EQ(result.differingBytes, c.differing) << c.why;
        EXPECT_EQ(result.firstDifference, c.first) << c.why;
        EXPECT_EQ(result.lastDifference, c.last) << c.why;
        EXPECT_EQ(result.listed, c.listed) << c.why;
        // Equality is tied to the first difference and not to the count, because images of
        // different length can have a count of 0 and still not be equal.
        EXPECT_EQ(result.Equal(), !c.first.has_value()) << c.why;
        EXPECT_EQ(result.SizesDiffer(), c.device.size() != c.file.size()) << c.why;
        // The longest list here has three entries, so the default limit must not cut any of them.
        EXPECT_EQ(result.Unlisted(), 0u) << c.why;
    }
}

TEST(ImageCompare, TheListStopsAtItsLimitAndTheCountGoesOn) {
    const Bytes device(1024, 0x00);
    Bytes file = device;
    // Every third byte from 10 on differs: 338 of them.
    size_t expected = 0;
    // The last address reached is 10 + 3 * 337 = 1021, as 1024 is already outside.
    for (size_t address = 10; address < file.size(); address += 3) {
        file[address] = static_cast<uint8_t>(address);
        // Address 256 is one of those visited and would be cut to 0, the same as the device's
        // byte; this makes it 1.
        file[address] |= 1;  // never 0, so every one differs
        ++expected;
    }
    // The limits cover no list at all, a single entry, a list cut short with 338 - 256 = 82 left
    // out, and a limit above the count that leaves out nothing.
    for (const size_t limit : {size_t{0}, size_t{1}, size_t{256}, size_t{5000}}) {
        const ImageComparison result = CompareImages(device, file, limit);
        EXPECT_EQ(result.differingBytes, expected) << limit;
        EXPECT_EQ(result.listed.size(), std::min(limit, expected)) << limit;
        EXPECT_EQ(result.Unlisted(), expected - result.listed.size()) << limit;
        EXPECT_EQ(result.firstDifference, 10u) << limit;
        // Expected to be 1021 even for a limit of 0, so the last difference cannot be taken from
        // the list.
        EXPECT_EQ(result.lastDifference, 10u + 3 * (expected - 1)) << limit;
        for (size_t i = 0; i < result.listed.size(); ++i) {
            // The entries kept are the lowest addresses in rising order, without gaps: for i = 2
            // the address is 16.
            EXPECT_EQ(result.listed[i].address, 10 + 3 * i) << limit;
            EXPECT_EQ(result.listed[i].device, 0) << limit;
            EXPECT_EQ(result.listed[i].file, file[10 + 3 * i]) << limit;
        }
    }
}

TEST(ImageCompare, AMebibyteThatDiffersEverywhereIsComparedQuickly) {
    // 0x5A and 0xA5 have opposite bits throughout, so every byte differs and the list reaches its
    // limit early.
    const Bytes device(1024 * 1024, 0x5A);
    const Bytes file(1024 * 1024, 0xA5);
    // Started after both images are filled, so that only the comparison is timed. A steady clock
    // is not moved when the system time is set.
    const auto start = std::chrono::steady_clock::now();
    const ImageComparison result = CompareImages(device, file);
    const auto elapsed = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(result.differingBytes, device.size());
    EXPECT_EQ(result.listed.size(), trelvik::kListedDifferences);
    EXPECT_EQ(result.lastDifference, device.size() - 1);
    // Well under what an operator would notice, even on a loaded machine or a sanitizer build.
    EXPECT_LT(elapsed, std::chrono::milliseconds(250));
}

TEST(ImageCompare, AddressesAndCounts) {
    // Four digits are the least, filled up with zeros; a larger address gets as many as it needs
    // and is not cut, so 0x10000 has five.
    EXPECT_EQ(trelvik::AddressText(0), L"0x0000");
    EXPECT_EQ(trelvik::AddressText(0x123), L"0x0123");
    EXPECT_EQ(trelvik::AddressText(0xFFFF), L"0xFFFF");
    EXPECT_EQ(trelvik::AddressText(0x10000), L"0x10000");
    EXPECT_EQ(trelvik::AddressText(0xABCDEF), L"0xABCDEF");
    // Only a count of 1 takes the singular, in the noun and in the verb; 0 is plural.
    EXPECT_EQ(trelvik::DifferingBytesText(1), L"1 byte differs");
    EXPECT_EQ(trelvik::DifferingBytesText(0), L"0 bytes differ");
    EXPECT_EQ(trelvik::DifferingBytesText(12), L"12 bytes differ");
}

}  // namespace
