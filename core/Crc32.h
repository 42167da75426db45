// CRC-32 as zip, PNG and every checksum tool print it (reflected polynomial 0xEDB88320, initial
// and final value 0xFFFFFFFF), so an operator can check a file with the tool at hand.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace trelvik {

uint32_t Crc32(std::span<const uint8_t> bytes);
// Eight upper-case hex digits, as the log and the windows show it.
std::wstring Crc32Text(uint32_t crc);

}  // namespace trelvik
