// The build target: storage kind, bus, chip family and tool variant, fixed when the program is
// built. Only BuildTarget.cpp sees the build settings, so everything else compiles once for all
// targets.
#pragma once

#include <cstdint>

extern const int32_t g_nStorageKind;  // 0 EFUSE, 1 FLASH, 2 EEPROM, 3 Serial Flash
extern const int32_t g_nBusType;      // 0 USB, 1 PCIe
extern const int32_t g_nChipFamily;   // 0 to 5
extern const int32_t g_nToolVariant;  // 0 standard, 1 no detail dialog, 2 LUN command line
extern const uint16_t g_wVendorId;    // the maker's USB vendor identifier

namespace trelvik {

enum StorageKind : int32_t { kEfuse = 0, kFlash = 1, kEeprom = 2, kSerialFlash = 3 };
enum BusType : int32_t { kUsb = 0, kPcie = 1 };

// Target code ((storage kind x 256 + bus) x 256) OR 0xFF, from the low bytes of each setting.
constexpr uint32_t MakeTargetCode(int32_t storageKind, int32_t bus) {
    return (((static_cast<uint32_t>(storageKind) & 0xFF) * 256 +
             (static_cast<uint32_t>(bus) & 0xFF))
            << 8) |
           0xFF;
}

// Default-image key ((storage kind x 256 + bus) x 256) OR chip family.
constexpr uint32_t MakeDefaultImageKey(int32_t storageKind, int32_t bus, int32_t chipFamily) {
    return (((static_cast<uint32_t>(storageKind) & 0xFF) * 256 +
             (static_cast<uint32_t>(bus) & 0xFF))
            << 8) |
           (static_cast<uint32_t>(chipFamily) & 0xFF);
}

uint32_t BuildTargetCode();

inline constexpr uint32_t kTargetEfuseUsb = MakeTargetCode(kEfuse, kUsb);
inline constexpr uint32_t kTargetEfusePcie = MakeTargetCode(kEfuse, kPcie);
inline constexpr uint32_t kTargetFlashUsb = MakeTargetCode(kFlash, kUsb);
inline constexpr uint32_t kTargetFlashPcie = MakeTargetCode(kFlash, kPcie);
inline constexpr uint32_t kTargetEepromUsb = MakeTargetCode(kEeprom, kUsb);
inline constexpr uint32_t kTargetEepromPcie = MakeTargetCode(kEeprom, kPcie);
inline constexpr uint32_t kTargetSerialFlashUsb = MakeTargetCode(kSerialFlash, kUsb);
inline constexpr uint32_t kTargetSerialFlashPcie = MakeTargetCode(kSerialFlash, kPcie);

static_assert(kTargetEfuseUsb == 255 && kTargetEfusePcie == 511 && kTargetFlashUsb == 65791 &&
              kTargetFlashPcie == 66047 && kTargetEepromUsb == 131327 &&
              kTargetEepromPcie == 131583 && kTargetSerialFlashUsb == 196863 &&
              kTargetSerialFlashPcie == 197119);

}  // namespace trelvik
