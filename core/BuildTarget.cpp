/*
 * Fixes the build macros as constants for other files; storage kind 1 with bus 1 gives target code
 * 0x0101FF.
 */
#include "core/BuildTarget.h"

const int32_t g_nStorageKind = TRELVIK_STORAGE_KIND;
const int32_t g_nBusType = TRELVIK_BUS;
const int32_t g_nChipFamily = TRELVIK_CHIP_FAMILY;
const int32_t g_nToolVariant = TRELVIK_TOOL_VARIANT;
const uint16_t g_wVendorId = TRELVIK_VENDOR_ID;

namespace trelvik {

uint32_t BuildTargetCode() {
    return MakeTargetCode(g_nStorageKind, g_nBusType);
}

}  // namespace trelvik
