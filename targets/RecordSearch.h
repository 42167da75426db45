// Where the configuration record lies in a FLASH code image: the last signed 256-byte block,
// counted back from the image's end.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

inline constexpr uint32_t kRecordBlockSize = 256;

// Offset of the block nearest the end whose first two bytes are 0x55 0xAA or 0xAA 0x55; blocks
// start at size - 256, size - 512, ... and only whole blocks count. nullopt when there is none.
std::optional<uint32_t> LocateRecord(std::span<const uint8_t> image);

namespace trelvik {

// The record found by LocateRecord, running to the end of the image; empty when there is none,
// which the record operations take as "no record".
std::span<uint8_t> LocatedRecord(std::span<uint8_t> image);
std::span<const uint8_t> LocatedRecord(std::span<const uint8_t> image);

}  // namespace trelvik
