/*
 * Computes CRC-32 one byte at a time through a table built at compile time, and formats the result
 * as fixed-width hex.
 */
#include "core/Crc32.h"

#include <array>

namespace trelvik {

namespace {

constexpr std::array<uint32_t, 256> MakeTable() {
    std::array<uint32_t, 256> table{};
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t value = i;
        for (int bit = 0; bit < 8; ++bit) {
            value = (value & 1) != 0 ? (value >> 1) ^ 0xEDB88320U : value >> 1;
        }
        table[i] = value;
    }
    return table;
}

constexpr std::array<uint32_t, 256> kTable = MakeTable();

}  // namespace

uint32_t Crc32(std::span<const uint8_t> bytes) {
    uint32_t crc = 0xFFFFFFFFU;
    for (uint8_t byte : bytes) {
        // The entry stands for eight single-bit steps on the low byte; with no input the two
        // inversions cancel to 0.
        crc = kTable[(crc ^ byte) & 0xFF] ^ (crc >> 8);
    }
    return crc ^ 0xFFFFFFFFU;
}

std::wstring Crc32Text(uint32_t crc) {
    static constexpr wchar_t kDigits[] = L"0123456789ABCDEF";
    std::wstring text(8, L'0');
    // Fills from the right, so 0x1A becomes 0000001A.
    for (int i = 7; i >= 0; --i) {
        text[static_cast<size_t>(i)] = kDigits[crc & 0xF];
        crc >>= 4;
    }
    return text;
}

}  // namespace trelvik
