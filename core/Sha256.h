// SHA-256 (FIPS 180-4), for naming an approved image exactly: a line's job is the image whose
// digest it recorded, as sha256sum prints it.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>

namespace trelvik {

std::array<uint8_t, 32> Sha256(std::span<const uint8_t> bytes);
// 64 lower-case hex digits, as sha256sum prints it.
std::string Sha256Text(std::span<const uint8_t> bytes);

}  // namespace trelvik
