// The factory images compiled into the program, by storage kind, bus and chip family.
#pragma once

#include <cstdint>

#include "targets/TargetTable.h"

// Resource id of the build target's default image; 0 = none.
uint32_t GetDefaultImageId();

namespace trelvik {

// Resource id of the default image for a default-image key and tool variant; 0 = none.
uint32_t DefaultImageIdFor(uint32_t defaultImageKey, int32_t toolVariant);
// Replaces the device image with a copy of the resource; nothing changes when there is none.
void LoadDefaultImage(TargetTable& target, uint32_t id);
// The build's default image, or an existing device image filled with 0xFF.
void PrepareDefaultImage(TargetTable& target);

}  // namespace trelvik
