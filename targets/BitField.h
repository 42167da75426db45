// Every settings access is a (byte, 8-bit mask) pair whose value is shifted by the mask's lowest
// set bit.
#pragma once

#include <cstdint>

namespace trelvik {

// Index of the mask's lowest set bit; 8 for an empty mask.
constexpr unsigned MaskShift(uint8_t mask) {
    for (unsigned bit = 0; bit < 8; ++bit) {
        if ((mask >> bit) & 1U) {
            return bit;
        }
    }
    return 8;
}

constexpr uint8_t GetBitField(uint8_t byte, uint8_t mask) {
    unsigned shift = MaskShift(mask);
    return shift == 8 ? 0 : static_cast<uint8_t>((byte & mask) >> shift);
}

// An empty mask reads 0 and writes nothing.
constexpr uint8_t SetBitField(uint8_t byte, uint8_t mask, uint8_t value) {
    unsigned shift = MaskShift(mask);
    uint8_t shifted = shift == 8 ? 0 : static_cast<uint8_t>(value << shift);
    return static_cast<uint8_t>((mask & shifted) | (byte & ~mask));
}

static_assert(SetBitField(0xFF, 0x30, 2) == 0xEF && GetBitField(0xEF, 0x30) == 2);
static_assert(GetBitField(0xAB, 0x00) == 0 && SetBitField(0xAB, 0x00, 0xFF) == 0xAB);

}  // namespace trelvik
