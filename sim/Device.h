// One emulated controller: its status records, flash, EEPROM, EFUSE and registers, over the
// scenario's description, the runtime state and the memory contents of one call.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "sim/RuntimeState.h"
#include "sim/Scenario.h"

namespace trelvik::sim {

struct Memories {
    std::vector<uint8_t> flash;
    std::vector<uint8_t> eeprom;
    std::vector<uint8_t> efuse;
    bool flashChanged = false;
    bool eepromChanged = false;
    bool efuseChanged = false;
};

// Register addresses the controller gives a meaning to.
inline constexpr uint16_t kRegisterPatch = 0xFE3A;
inline constexpr uint16_t kRegisterIndirectCommand = 0xFE40;
inline constexpr uint16_t kRegisterIndirectValue = 0xFE41;
inline constexpr uint16_t kRegisterIndirectStrobe = 0xFE42;
inline constexpr uint16_t kRegisterProgramState = 0xFD7A;
inline constexpr uint16_t kRegisterEfuseCommand = 0xFE7D;
inline constexpr uint16_t kRegisterEfuseData = 0xFE7E;

inline constexpr size_t kStatusSize = 16;
inline constexpr size_t kExtendedStatusSize = 32;
inline constexpr size_t kMaxPacketData = 4096;

class Device {
  public:
    Device(const ControllerSpec& setup, ControllerRuntime& runtime, Memories& memories)
        : spec_(setup), runtime_(runtime), memories_(memories) {}

    std::array<uint8_t, kStatusSize> Status() const;
    bool HasExtendedStatus() const;
    std::array<uint8_t, kExtendedStatusSize> ExtendedStatus() const;
    uint16_t DownloadProductId() const;

    // Flash reads and writes must lie wholly inside the code size. Programming only clears
    // bits, as on the real part: writing over unerased cells ANDs the data in.
    bool ReadFlash(uint32_t address, std::span<uint8_t> out) const;
    bool ProgramFlash(uint32_t address, std::span<const uint8_t> data);
    void EraseFlash();

    // Download-mode packets: byte 0 is the sequence number, the rest is data placed behind
    // the previous packet's. The verify pass starts again at address 0 after any write packet.
    uint32_t NextPacketAddress(bool verify) const;
    bool DownloadPacket(std::span<const uint8_t> packet);
    bool VerifyPacket(std::span<const uint8_t> packet);

    // EEPROM transfers start at byte 0. A write longer than the part keeps what fits.
    bool ReadEeprom(std::span<uint8_t> out) const;
    bool WriteEeprom(std::span<const uint8_t> data);

    // EFUSE transfers start at byte 0. A write that would turn any 0 bit into 1 is refused
    // whole and leaves every fuse as it was.
    bool ReadEfuse(std::span<uint8_t> out) const;
    bool BurnEfuse(std::span<const uint8_t> data);
    // Burns every bit that is 0 in data and keeps the rest, refusing nothing: what a burn whose
    // data was damaged on its way to the fuses leaves behind.
    bool BurnEfuseBits(std::span<const uint8_t> data);

    uint8_t ReadRegister(uint16_t address);
    void WriteRegister(uint16_t address, uint8_t value);

    // Leaves the bus: open handles die and the registers return to their power-on values.
    void LeaveBus();
    // Comes back onto the bus, enumerated at `order` (NextOrder: behind every other one, as a
    // re-enumerated device is).
    void ComeBack(uint32_t order);

  private:
    void FinishEfuseCommand();

    const ControllerSpec& spec_;
    ControllerRuntime& runtime_;
    Memories& memories_;
};

}  // namespace trelvik::sim
