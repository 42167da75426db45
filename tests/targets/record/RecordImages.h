// Record images for the codec tests: a 256-byte block with every field in place and every byte
// that no field claims set to a marker, so that a stray write shows in the comparison.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

namespace trelvik::testing {

inline constexpr uint8_t kUnclaimed = 0xEE;

// A string-area entry: head byte, descriptor type 0x03, the text bytes as given.
std::vector<uint8_t> Entry(uint8_t head, std::string_view text);
std::vector<uint8_t> Descriptor(std::string_view text);
std::vector<uint8_t> Lun(uint8_t index, std::string_view text);

class RecordImage {
  public:
    // Signature 0x55 0xAA, VID 0x1234, PID 0x5678, settings 0x80, mode byte 0xF2, the length
    // byte, a zeroed string area and blank inquiry fields ("TRELVIK", "Card Reader", "1.00")
    // when the length leaves room for them.
    explicit RecordImage(uint8_t length);

    RecordImage& Put(size_t offset, std::initializer_list<uint8_t> values);
    RecordImage& Text(size_t offset, std::string_view text);
    RecordImage& Fill(size_t from, size_t to, uint8_t value);
    // Packs the entries into the string area from offset 9; the bytes after them stay as they
    // are. Entries may run past the area, as in a damaged record.
    RecordImage& Area(std::initializer_list<std::vector<uint8_t>> entries);
    // Keeps only the first `size` bytes: an image that ends inside the record.
    RecordImage& Truncate(size_t size);

    operator std::vector<uint8_t>() const { return bytes_; }

  private:
    std::vector<uint8_t> bytes_;
};

// The usual record: L = 115, descriptor entries of 9, 12 and 10 bytes, and the card bytes of
// LUN 0 to 4 at 115, 116, 117, 121, 125 holding 0x11, 0x92, 0x13, 0x94, 0x15.
RecordImage StandardRecord();

// Equal images, or the first differing offsets.
::testing::AssertionResult SameBytes(const std::vector<uint8_t>& actual,
                                     const std::vector<uint8_t>& expected);

}  // namespace trelvik::testing
