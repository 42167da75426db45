// The EFUSE flows: read the fuses into a new image, and burn an image after checking that it only
// asks for bits that are still unburnt. USB controllers whose status byte 7 is 0x84 are
// reached byte by byte through their EFUSE registers instead of the library's EFUSE calls.
// The device is open when a flow starts.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "device/MpFlow2.h"

// Controller registers of the register-level path (one byte each).
inline constexpr uint16_t kRegisterIndirectCommand = 0xFE40;
inline constexpr uint16_t kRegisterIndirectValue = 0xFE41;
inline constexpr uint16_t kRegisterIndirectStrobe = 0xFE42;
inline constexpr uint16_t kRegisterEfuseProgramming = 0xFD7A;
inline constexpr uint16_t kRegisterEfuseCommand = 0xFE7D;
inline constexpr uint16_t kRegisterEfuseData = 0xFE7E;
// Status byte 7 of a controller whose fuses are reached through the registers.
inline constexpr uint8_t kEfuseRegisterPathCode = 0x84;
inline constexpr uint32_t kEfuseBusyPolls = 8;
// The fuse array: 16 bytes on USB controllers, 8 on PCIe ones.
inline constexpr uint32_t kEfuseUsbSize = 16;
inline constexpr uint32_t kEfusePcieSize = 8;

class CMpFlow_Efuse : public CMpFlow2 {
  public:
    using CMpFlow2::CMpFlow2;

    // The bus's fuse count.
    uint32_t EfuseSize() const { return Bus() == 0 ? kEfuseUsbSize : kEfusePcieSize; }

    // Fuses into image, which is made EfuseSize() bytes of 0xFF first; on a failure it keeps
    // what was read. The target reports.
    uint32_t EFP_ReadAuto(std::vector<uint8_t>& image);
    uint32_t EFP_ReadEx(std::vector<uint8_t>& image);
    // Check, then burn the file image / the device image; they report 41604, 41602 or 41606
    // themselves. An image that is not EfuseSize() bytes is refused (41606) before any burn.
    uint32_t EFP_DownloadAuto(std::span<const uint8_t> file);
    uint32_t EFP_UpdateAuto(std::span<const uint8_t> image);
    uint32_t EFP_DownloadEx(std::span<const uint8_t> file);
    uint32_t EFP_UpdateEx(std::span<const uint8_t> image);

    // A fuse can go from 1 to 0 only: true when no byte of newData has a 1 where current has
    // a 0. Compares the first count bytes of both (false when either is shorter).
    static bool EfuseDataValid(std::span<const uint8_t> current, std::span<const uint8_t> newData,
                               uint32_t count);

    // The register-level path (1 = done, 0 = failed or stopped).
    uint32_t IndirectRegWrite(uint8_t value);
    // Polls the busy bit of the EFUSE command, 128 ms before each of at most 8 polls.
    uint32_t EfuseBusyWait();
    uint32_t EfuseRegReadByte(uint32_t index, uint8_t& value);
    uint32_t EfuseRegWriteByte(uint32_t index, uint8_t value);
    // Reads buffer.size() fuses (0 is a failure); with progress, posts 20 + 80 x done / count.
    uint32_t EfuseRegRead(std::span<uint8_t> buffer, bool progress);
    // Burns and verifies every byte that is not 0xFF, stopping at the first failure. Always
    // leaves the programming state, also after a failure or a stop; nothing is undone.
    uint32_t EfuseRegProgram(std::span<const uint8_t> data);

  private:
    uint32_t ReadRegister(uint16_t reg, uint8_t& value);
    uint32_t WriteRegister(uint16_t reg, uint8_t value);
    uint32_t ReadFuses(std::span<uint8_t> image, bool registerPath, bool progress);
    uint32_t ProgramFuses(std::span<const uint8_t> burn, bool registerPath);
    // Whether status byte 7 names the register path; nullopt when the status cannot be read.
    std::optional<bool> UsesRegisterPath();
    uint32_t ProgramFusesOnKnownPath(std::span<const uint8_t> burn);
};
