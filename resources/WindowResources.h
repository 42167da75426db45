// The windows' pictures compiled into the window module: icon 128 (about box), icons 131 to 134
// (the window icon, 131 + storage kind) and bitmap 320 (the ">" button's skin), all PNG.
#pragma once

#include <cstdint>
#include <span>

namespace trelvik {

// The PNG bytes of a picture, empty when there is none of that id.
std::span<const uint8_t> FindWindowResource(uint32_t id);

}  // namespace trelvik
