// Binary resources compiled into the program.
#pragma once

#include <cstdint>
#include <span>

namespace trelvik {

// The bytes of a binary resource, empty when the program has none of that id.
std::span<const uint8_t> FindBinaryResource(uint32_t id);

}  // namespace trelvik
