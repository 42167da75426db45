/*
 * Tells a test executable what the build it was linked with must do: its target class, default
 * image, simulated bench and the memory its commands reach. The lookup compares the four
 * build-target constants with a constant table, row by row, and returns a pointer to the first
 * match. The table lives as long as the program, so callers keep the pointer without owning it.
 * Constants that match no row give nullptr, which callers must test before use.
 */
#include "core/BuildTarget.h"
#include "targets/Targets.h"
#include "tests/builds/BuildProgram.h"

namespace trelvik::testing {

namespace {

// The fuse and EEPROM sizes equal defaultImageSize in the rows that use them: 16, 8 or 128 bytes.
constexpr const char* kUsbEfuse = "controller usb-stor efuse=16\n";
constexpr const char* kPcieEfuse = "controller pcie efuse=8\n";
constexpr const char* kUsbEeprom = "controller usb-stor eeprom=128\n";
constexpr const char* kPcieEeprom = "controller pcie eeprom=128\n";
constexpr const char* kUsb = "controller usb-stor\n";
constexpr const char* kPcie = "controller pcie\n";

// The target code leaves out chip and variant: kind 2 on bus 1 gives (2 x 256 + 1) x 256 + 255 =
// 131583.
const BuildExpectation kBuilds[] = {
    {"trelvik", 1, 0, 4, 0, 65791, typeid(CFlashInfo_USB), 0, 0, kUsb, "flash"},
    {"trelvik-efuse-usb-2", 0, 0, 2, 0, 255, typeid(CEfuseInfo_USB), 2182, 16, kUsbEfuse, "efuse"},
    {"trelvik-efuse-usb-3", 0, 0, 3, 0, 255, typeid(CEfuseInfo_USB), 2183, 16, kUsbEfuse, "efuse"},
    {"trelvik-efuse-pcie-5", 0, 1, 5, 0, 511, typeid(CEfuseInfo_PCIE), 2209, 8, kPcieEfuse,
     "efuse"},
    {"trelvik-flash-pcie-5", 1, 1, 5, 0, 66047, typeid(CFlashInfo_PCIE), 0, 0, kPcie, nullptr},
    {"trelvik-eeprom-usb-1", 2, 0, 1, 0, 131327, typeid(CEepromInfo_USB), 2381, 128, kUsbEeprom,
     "eeprom"},
    {"trelvik-eeprom-usb-4", 2, 0, 4, 0, 131327, typeid(CEepromInfo_USB), 2382, 128, kUsbEeprom,
     "eeprom"},
    {"trelvik-eeprom-pcie-5", 2, 1, 5, 0, 131583, typeid(CEepromInfo_PCIE), 2409, 128, kPcieEeprom,
     "eeprom"},
    {"trelvik-sflash-usb-4", 3, 0, 4, 0, 196863, typeid(CSerialFlashInfo_USB), 0, 0, kUsb, nullptr},
    {"trelvik-sflash-pcie-5", 3, 1, 5, 0, 197119, typeid(CSerialFlashInfo_PCIE), 0, 0, kPcie,
     nullptr},
    // Variant 1 never loads a default image; variant 2 has only the -LUN command.
    {"trelvik-variant1", 1, 0, 4, 1, 65791, typeid(CFlashInfo_USB), 0, 0, kUsb, "flash"},
    {"trelvik-variant2", 1, 0, 4, 2, 65791, typeid(CFlashInfo_USB), 0, 0, kUsb, nullptr},
};

}  // namespace

const BuildExpectation* ExpectationOfThisBuild() {
    for (const BuildExpectation& row : kBuilds) {
        // All four constants must agree, since 65791 alone would fit three rows.
        if (row.kind == g_nStorageKind && row.bus == g_nBusType && row.chip == g_nChipFamily &&
            row.variant == g_nToolVariant) {
            return &row;
        }
    }
    return nullptr;
}

}  // namespace trelvik::testing
