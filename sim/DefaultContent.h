// Power-on content of the emulated memories and the scenario a fresh state folder starts with.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "sim/Scenario.h"

namespace trelvik::sim {

// One FLASH/USB controller with 64 KiB of code in download mode 2, an EEPROM and an EFUSE.
std::string DefaultScenarioText();

// The maker's identity strings written into default records.
inline constexpr char kManufacturer[] = "Vostrel";
inline constexpr char kProduct[] = "Vostrel Card Reader";
inline constexpr char kSerialNumber[] = "VR2024000001";

// A configuration record of `size` bytes (at least 126) with length byte 115, starting with the
// two format bytes.
std::vector<uint8_t> ConfigurationRecord(uint8_t format0, uint8_t format1, uint16_t vendorId,
                                         uint16_t productId, size_t size);

// Code-like bytes with the signed configuration record in the last 256-byte block.
std::vector<uint8_t> DefaultFlash(const ControllerSpec& setup);
// USB controllers: a configuration record; PCIe controllers: the identifier entry list.
std::vector<uint8_t> DefaultEeprom(const ControllerSpec& setup);
// The identifiers low byte first (USB: at 0 and 2; PCIe, 8 bytes: at 1 and 3), other fuses unburnt.
std::vector<uint8_t> DefaultEfuse(const ControllerSpec& setup);

}  // namespace trelvik::sim
