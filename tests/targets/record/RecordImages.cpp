/*
 * Builds byte images of a record for tests and compares two of them. The constructor lays down a
 * 256-byte block with its fixed fields, then chained calls overwrite parts of it, so the later
 * call wins where two overlap. Offsets count from the block's first byte, and a write past the end
 * throws from at(). The finished image leaves as a plain byte vector.
 */
#include "tests/targets/record/RecordImages.h"

#include <algorithm>
#include <cstdio>

namespace trelvik::testing {

std::vector<uint8_t> Entry(uint8_t head, std::string_view text) {
    // Sized up front: growing a two-byte vector trips a false -Warray-bounds in GCC 12 at -O2.
    std::vector<uint8_t> entry(text.size() + 2);
    entry[0] = head;
    entry[1] = 0x03;
    std::copy(text.begin(), text.end(), entry.begin() + 2);
    return entry;
}

std::vector<uint8_t> Descriptor(std::string_view text) {
    return Entry(static_cast<uint8_t>(text.size() + 2), text);
}

std::vector<uint8_t> Lun(uint8_t index, std::string_view text) {
    // The index sits in bits 5 to 7 above the entry's length, which leaves five bits for the
    // length and so at most 29 text bytes. Index 3 with "SD" gives 0x60 | 4 = 0x64.
    return Entry(static_cast<uint8_t>((index << 5) | (text.size() + 2)), text);
}

RecordImage::RecordImage(uint8_t length) : bytes_(256, kUnclaimed) {
    Put(0, {0x55, 0xAA, 0x12, 0x34, 0x56, 0x78, 0x80, 0xF2, length});
    // The three text fields take the last 28 bytes below the length: for 115 they start at 87, 95
    // and 111, and zeros fill 9 to 86. At 37 the zeroed area is empty.
    if (length >= 37) {
        Fill(9, length - 28, 0);
        Text(length - 28, "TRELVIK ");
        Text(length - 20, "Card Reader     ");
        Text(length - 4, "1.00");
    }
}

RecordImage& RecordImage::Put(size_t offset, std::initializer_list<uint8_t> values) {
    for (uint8_t value : values) {
        bytes_.at(offset++) = value;
    }
    return *this;
}

RecordImage& RecordImage::Text(size_t offset, std::string_view text) {
    for (char c : text) {
        bytes_.at(offset++) = static_cast<uint8_t>(c);
    }
    return *this;
}

RecordImage& RecordImage::Fill(size_t from, size_t to, uint8_t value) {
    for (size_t offset = from; offset < to; ++offset) {
        bytes_.at(offset) = value;
    }
    return *this;
}

RecordImage& RecordImage::Area(std::initializer_list<std::vector<uint8_t>> entries) {
    size_t offset = 9;
    for (const std::vector<uint8_t>& entry : entries) {
        for (uint8_t value : entry) {
            bytes_.at(offset++) = value;
        }
    }
    return *this;
}

RecordImage& RecordImage::Truncate(size_t size) {
    bytes_.resize(size);
    return *this;
}

RecordImage StandardRecord() {
    RecordImage record(115);
    record.Area({Descriptor("Trelvik"), Descriptor("USB Reader"), Descriptor("20240001")});
    // Bytes 118 to 120 and 122 to 124 keep kUnclaimed.
    return record.Put(115, {0x11, 0x92, 0x13}).Put(121, {0x94}).Put(125, {0x15});
}

::testing::AssertionResult SameBytes(const std::vector<uint8_t>& actual,
                                     const std::vector<uint8_t>& expected) {
    if (actual == expected) {
        return ::testing::AssertionSuccess();
    }
    ::testing::AssertionResult failure = ::testing::AssertionFailure();
    // Sizes must agree first, because the loop below indexes both vectors with one offset.
    if (actual.size() != expected.size()) {
        return failure << "image of " << actual.size() << " bytes, expected " << expected.size();
    }
    int shown = 0;
    for (size_t offset = 0; offset < actual.size() && shown < 16; ++offset) {
        if (actual[offset] != expected[offset]) {
            char line[64];
            std::snprintf(line, sizeof line, "\n  offset %zu: 0x%02X, expected 0x%02X", offset,
                          actual[offset], expected[offset]);
            failure << line;
            ++shown;
        }
    }
    return failure;
}

}  // namespace trelvik::testing
