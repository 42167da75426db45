/*
 * Picks the factory image for the build's globals and copies it into the target's device image.
 * PrepareDefaultImage asks GetDefaultImageId, which folds storage kind, bus and chip family into
 * one key for the switch. A nonzero id goes to LoadDefaultImage, while an id of 0 leads to the
 * 0xFF fill.
 */
#include <algorithm>

#include "core/BuildTarget.h"
#include "resources/EmbeddedResources.h"
#include "targets/DefaultImages.h"

namespace trelvik {

uint32_t DefaultImageIdFor(uint32_t defaultImageKey, int32_t toolVariant) {
    // Variant 1 works only on what it reads or loads.
    if (toolVariant == 1) {
        return 0;
    }
    switch (defaultImageKey) {
        case 0x00002:
            return 2182;
        case 0x00003:
            return 2183;
        case 0x00105:
            return 2209;
        case 0x20001:
            return 2381;
        case 0x20002:
        case 0x20003:
        case 0x20004:
            return 2382;
        case 0x20105:
            return 2409;
        default:
            return 0;
    }
}

}  // namespace trelvik

uint32_t GetDefaultImageId() {
    return trelvik::DefaultImageIdFor(
        trelvik::MakeDefaultImageKey(g_nStorageKind, g_nBusType, g_nChipFamily), g_nToolVariant);
}

namespace trelvik {

void LoadDefaultImage(TargetTable& target, uint32_t id) {
    std::span<const uint8_t> resource = FindBinaryResource(id);
    if (resource.empty()) {
        return;
    }
    target.Images().ReplaceImage(std::vector<uint8_t>(resource.begin(), resource.end()));
}

void PrepareDefaultImage(TargetTable& target) {
    uint32_t id = GetDefaultImageId();
    if (id != 0) {
        LoadDefaultImage(target, id);
        return;
    }
    // The fill keeps the size: a 128-byte image becomes 128 bytes of 0xFF, and an empty one stays
    // empty.
    std::fill(target.Images().ImageData.begin(), target.Images().ImageData.end(), uint8_t{0xFF});
}

}  // namespace trelvik
