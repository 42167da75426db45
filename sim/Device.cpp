#include "sim/Device.h"

#include <algorithm>

namespace trelvik::sim {

namespace {

constexpr uint8_t kBusyBit = 0x80;
// The top three bits of a command select the operation and the low four the fuse byte, so 0xA4
// burns byte 4. Bit 4 is ignored.
constexpr uint8_t kEfuseOperationMask = 0xE0;
constexpr uint8_t kEfuseReadCommand = 0x80;
constexpr uint8_t kEfuseBurnCommand = 0xA0;

uint8_t CodeSizeByte(const ControllerSpec& setup) {
    if (setup.efuseThroughRegisters) {
        return 0x84;
    }
    switch (setup.codeSize) {
        case 0xD000:
            return 0x51;
        case 0xF000:
            return 0x81;
        default:
            return 0x40;
    }
}

// Subtracts instead of adding so that a large address and length cannot wrap round to a small sum.
// For 0x10000 bytes, address 0xFF00 accepts a length of 0x100 but not 0x101; a zero length at the
// very end passes.
bool InRange(uint32_t address, size_t length, size_t size) {
    return address <= size && length <= size - address;
}

}  // namespace

bool Device::HasExtendedStatus() const {
    return spec_.downloadMode == 2 || spec_.resetAtOpen != ResetAtOpen::No;
}

std::array<uint8_t, kStatusSize> Device::Status() const {
    std::array<uint8_t, kStatusSize> status{};
    status[0] = 0x01;
    // Taken from the runtime state, since the identifier may have changed when the controller came
    // back.
    status[2] = static_cast<uint8_t>(runtime_.productId >> 8);
    status[3] = static_cast<uint8_t>(runtime_.productId);
    status[5] = 0x02;  // firmware 2.04
    status[6] = 0x04;
    status[7] = CodeSizeByte(spec_);
    status[14] = spec_.downloadMode == 1 ? 0x01 : 0x00;
    status[15] = HasExtendedStatus() ? 0x80 : 0x00;
    // Applied last so the scenario can override any byte computed above. The index must lie below
    // kStatusSize. Overriding byte 15 changes what the host is told, not what HasExtendedStatus
    // answers.
    for (const auto& [index, value] : spec_.statusBytes) {
        status[index] = value;
    }
    return status;
}

std::array<uint8_t, kExtendedStatusSize> Device::ExtendedStatus() const {
    std::array<uint8_t, kExtendedStatusSize> status{};
    status[0] = kExtendedStatusSize;
    // With Once the request stays up until a reset export sets resetSpent; LeaveBus does not clear
    // that flag, so the request does not come back with the controller.
    const bool wantsReset = spec_.resetAtOpen == ResetAtOpen::Yes ||
                            (spec_.resetAtOpen == ResetAtOpen::Once && !runtime_.resetSpent);
    status[21] = wantsReset ? 0x40 : 0x00;
    // Bit 6: byte 21 speaks about the reset; bit 1: flash code runs, so no register patch.
    status[29] = static_cast<uint8_t>(0x40 | (spec_.downloadMode == 2 ? 0x02 : 0x00));
    for (const auto& [index, value] : spec_.extendedBytes) {
        status[index] = value;
    }
    return status;
}

uint16_t Device::DownloadProductId() const {
    return spec_.downloadProductId.value_or(runtime_.productId);
}

bool Device::ReadFlash(uint32_t address, std::span<uint8_t> out) const {
    if (!InRange(address, out.size(), memories_.flash.size())) {
        return false;
    }
    std::copy_n(memories_.flash.begin() + address, out.size(), out.begin());
    return true;
}

bool Device::ProgramFlash(uint32_t address, std::span<const uint8_t> data) {
    if (!InRange(address, data.size(), memories_.flash.size())) {
        return false;
    }
    for (size_t i = 0; i < data.size(); ++i) {
        // Writing 0x3C to an erased cell stores 0x3C; writing 0xC3 over that leaves 0x00. The call
        // still succeeds, so the difference shows up only when the flash is read or verified.
        memories_.flash[address + i] &= data[i];
    }
    memories_.flashChanged = true;
    return true;
}

void Device::EraseFlash() {
    std::fill(memories_.flash.begin(), memories_.flash.end(), uint8_t{0xFF});
    memories_.flashChanged = true;
    runtime_.writeAddress = runtime_.writeSequence = 0;
    runtime_.verifyAddress = runtime_.verifySequence = 0;
}

uint32_t Device::NextPacketAddress(bool verify) const {
    return verify ? runtime_.verifyAddress : runtime_.writeAddress;
}

bool Device::DownloadPacket(std::span<const uint8_t> packet) {
    // The sequence is compared as one byte, so packet 256 carries number 0 again. A refused packet
    // moves neither address nor sequence, which lets the host send the same one again.
    if (packet.size() < 2 || packet.size() > kMaxPacketData + 1 ||
        packet[0] != static_cast<uint8_t>(runtime_.writeSequence)) {
        return false;
    }
    if (!ProgramFlash(runtime_.writeAddress, packet.subspan(1))) {
        return false;
    }
    runtime_.writeAddress += static_cast<uint32_t>(packet.size() - 1);
    ++runtime_.writeSequence;
    runtime_.verifyAddress = runtime_.verifySequence = 0;
    return true;
}

bool Device::VerifyPacket(std::span<const uint8_t> packet) {
    if (packet.size() < 2 || packet.size() > kMaxPacketData + 1 ||
        packet[0] != static_cast<uint8_t>(runtime_.verifySequence)) {
        return false;
    }
    std::span<const uint8_t> data = packet.subspan(1);
    // The range test must come first, as the comparison reads as many flash bytes as the packet
    // holds. A mismatch leaves the verify position where it was.
    if (!InRange(runtime_.verifyAddress, data.size(), memories_.flash.size()) ||
        !std::equal(data.begin(), data.end(), memories_.flash.begin() + runtime_.verifyAddress)) {
        return false;
    }
    runtime_.verifyAddress += static_cast<uint32_t>(data.size());
    ++runtime_.verifySequence;
    return true;
}

bool Device::ReadEeprom(std::span<uint8_t> out) const {
    if (out.size() > memories_.eeprom.size()) {
        return false;
    }
    std::copy_n(memories_.eeprom.begin(), out.size(), out.begin());
    return true;
}

bool Device::WriteEeprom(std::span<const uint8_t> data) {
    if (memories_.eeprom.empty()) {
        return false;
    }
    const size_t kept = std::min(data.size(), memories_.eeprom.size());
    std::copy_n(data.begin(), kept, memories_.eeprom.begin());
    memories_.eepromChanged = true;
    return true;
}

bool Device::ReadEfuse(std::span<uint8_t> out) const {
    if (out.size() > memories_.efuse.size()) {
        return false;
    }
    std::copy_n(memories_.efuse.begin(), out.size(), out.begin());
    return true;
}

bool Device::BurnEfuse(std::span<const uint8_t> data) {
    if (data.size() > memories_.efuse.size()) {
        return false;
    }
    for (size_t i = 0; i < data.size(); ++i) {
        // The whole input is checked before any fuse is touched. With a fuse byte of 0xFE, 0xFC
        // passes, while 0xFF is refused because bit 0 would have to return to 1.
        if ((data[i] & ~memories_.efuse[i]) != 0) {
            return false;
        }
    }
    std::copy(data.begin(), data.end(), memories_.efuse.begin());
    memories_.efuseChanged = true;
    return true;
}

bool Device::BurnEfuseBits(std::span<const uint8_t> data) {
    if (data.size() > memories_.efuse.size()) {
        return false;
    }
    for (size_t i = 0; i < data.size(); ++i) {
        // Unlike BurnEfuse this merges: a fuse byte 0xF0 burnt with 0x3C becomes 0x30, where
        // BurnEfuse would refuse.
        memories_.efuse[i] &= data[i];
    }
    memories_.efuseChanged = true;
    return true;
}

// Carries out the command held in the registers at this moment, not when it was written, so a data
// byte changed while the part is busy is the one that gets burnt.
void Device::FinishEfuseCommand() {
    runtime_.efusePending = false;
    const uint8_t command = runtime_.registers[kRegisterEfuseCommand];
    const size_t index = command & 0x0F;
    const uint8_t operation = command & kEfuseOperationMask;
    if (operation == kEfuseReadCommand) {
        runtime_.registers[kRegisterEfuseData] =
            index < memories_.efuse.size() ? memories_.efuse[index] : 0x00;
    } else if (operation == kEfuseBurnCommand && index < memories_.efuse.size()) {
        const uint8_t wanted = runtime_.registers[kRegisterEfuseData];
        // A burn needing a 0 to become 1 leaves the fuse byte untouched.
        if ((wanted & ~memories_.efuse[index]) == 0) {
            memories_.efuse[index] = wanted;
            memories_.efuseChanged = true;
        }
    }
}

uint8_t Device::ReadRegister(uint16_t address) {
    uint8_t& value = runtime_.registers[address];
    if (address != kRegisterEfuseCommand) {
        return value;
    }
    // Nothing runs in the background: a command advances by these reads alone. With busyPolls at
    // 2, two reads show the busy bit and the third completes the command. A burn that is not
    // polled to its end leaves the fuses unchanged.
    if (runtime_.efusePending) {
        if (runtime_.busyPollsLeft > 0) {
            --runtime_.busyPollsLeft;
            return value | kBusyBit;
        }
        FinishEfuseCommand();
    }
    return value & static_cast<uint8_t>(~kBusyBit);
}

void Device::WriteRegister(uint16_t address, uint8_t value) {
    runtime_.registers[address] = value;
    // The strobe takes whatever the command and value registers hold now, so both must be written
    // before it. Values other than 1 are stored and do nothing more.
    if (address == kRegisterIndirectStrobe && value == 1) {
        runtime_.indirect[runtime_.registers[kRegisterIndirectCommand]] =
            runtime_.registers[kRegisterIndirectValue];
    } else if (address == kRegisterEfuseCommand) {
        // A new command replaces one still running; the old one never completes.
        runtime_.efusePending = true;
        runtime_.busyPollsLeft = spec_.busyPolls;
        // Without busy polls the command completes inside this write, so the data register must
        // already hold the byte to burn.
        if (spec_.busyPolls == 0) {
            FinishEfuseCommand();
        }
    }
}

void Device::LeaveBus() {
    runtime_.present = false;
    // The new epoch is what cuts off handles opened earlier; ComeBack leaves it alone, so they
    // stay dead after the controller returns.
    ++runtime_.epoch;
    runtime_.failedOpens = 0;
    runtime_.registers = PowerOnRegisters(spec_);
    runtime_.indirect.clear();
    runtime_.efusePending = false;
    runtime_.busyPollsLeft = 0;
    runtime_.writeAddress = runtime_.writeSequence = 0;
    runtime_.verifyAddress = runtime_.verifySequence = 0;
}

void Device::ComeBack(uint32_t order) {
    runtime_.present = true;
    runtime_.order = order;
    runtime_.failedOpens = 0;
    if (spec_.returnProductId) {
        runtime_.productId = *spec_.returnProductId;
    }
}

}  // namespace trelvik::sim
