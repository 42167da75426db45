// Single bytes of an image addressed by their offset from its start: the bit fields and the
// split identifiers of the EEPROM/PCIe and EFUSE layouts. Nothing outside the image is touched;
// a field that does not lie inside it reads as missing.
#pragma once

#include <cstdint>
#include <span>

#include "targets/BitField.h"

namespace trelvik {

inline constexpr uint8_t kMissingImageByte = 255;
inline constexpr uint16_t kMissingIdentifier = 0xFFFF;

// Where the two bytes of a 16-bit identifier lie in an image.
struct WordBytes {
    uint32_t low;
    uint32_t high;
};

inline uint8_t GetImageBits(std::span<const uint8_t> image, uint32_t offset, uint8_t mask) {
    return offset < image.size() ? GetBitField(image[offset], mask) : kMissingImageByte;
}

inline void SetImageBits(std::span<uint8_t> image, uint32_t offset, uint8_t mask, uint8_t value) {
    if (offset < image.size()) {
        image[offset] = SetBitField(image[offset], mask, value);
    }
}

inline uint16_t GetImageWord(std::span<const uint8_t> image, WordBytes at) {
    if (at.low >= image.size() || at.high >= image.size()) {
        return kMissingIdentifier;
    }
    return static_cast<uint16_t>(image[at.high] << 8 | image[at.low]);
}

inline void SetImageWord(std::span<uint8_t> image, WordBytes at, uint16_t value) {
    if (at.low >= image.size() || at.high >= image.size()) {
        return;
    }
    image[at.low] = static_cast<uint8_t>(value & 0xFF);
    image[at.high] = static_cast<uint8_t>(value >> 8);
}

}  // namespace trelvik
