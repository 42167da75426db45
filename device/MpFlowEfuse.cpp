#include "device/MpFlowEfuse.h"

#include <array>
#include <chrono>
#include <vector>

#include "core/Reports.h"
#include "core/StringTable.h"
#include "core/TraceLog.h"
#include "platform/Seams.h"

namespace {

using std::chrono::milliseconds;

constexpr uint8_t kBusyBit = 0x80;
constexpr uint8_t kEfuseReadCommand = 0x80;
constexpr uint8_t kEfuseBurnCommand = 0xA0;
constexpr uint8_t kFuseIndexMask = 0x0F;  // the register path reaches 16 fuse bytes
constexpr uint8_t kNoBurn = 0xFF;         // an unburnt byte: nothing to program
// The indirect value 0xB8 switches the fuse programming supply on and 0x38 off again;
// 0xFD7A = 0xFC opens the fuse array for programming and 0xFF closes it.
constexpr uint8_t kSupplyOn = 0xB8;
constexpr uint8_t kSupplyOff = 0x38;
constexpr uint8_t kProgrammingOpen = 0xFC;
constexpr uint8_t kProgrammingClosed = 0xFF;
constexpr milliseconds kIndirectSettle{4};
constexpr milliseconds kEfuseWait{128};

// The indirect write: latch the value under command 0x02, then commit it with command 0x0C;
// each command is taken on the strobe's rising edge.
struct RegisterWrite {
    uint16_t reg;
    uint8_t value;
};
constexpr std::array<RegisterWrite, 8> kIndirectSequence{{
    {kRegisterIndirectCommand, 0x02},
    {kRegisterIndirectStrobe, 0},
    {kRegisterIndirectStrobe, 0},
    {kRegisterIndirectStrobe, 1},
    {kRegisterIndirectCommand, 0x0C},
    {kRegisterIndirectStrobe, 0},
    {kRegisterIndirectStrobe, 0},
    {kRegisterIndirectStrobe, 1},
}};

}  // namespace

bool CMpFlow_Efuse::EfuseDataValid(std::span<const uint8_t> current,
                                   std::span<const uint8_t> newData, uint32_t count) {
    if (current.size() < count || newData.size() < count) {
        return false;
    }
    for (uint32_t i = 0; i < count; ++i) {
        if ((newData[i] & static_cast<uint8_t>(~current[i])) != 0) {
            return false;
        }
    }
    return true;
}

uint32_t CMpFlow_Efuse::ReadRegister(uint16_t reg, uint8_t& value) {
    return Library().VSReadMem(DeviceHandle(), reg, 1, &value, 1);
}

uint32_t CMpFlow_Efuse::WriteRegister(uint16_t reg, uint8_t value) {
    return Library().VSWriteMem(DeviceHandle(), reg, 1, &value, 1);
}

uint32_t CMpFlow_Efuse::IndirectRegWrite(uint8_t value) {
    uint32_t result = WriteRegister(kRegisterIndirectValue, value);
    if (result == 0) {
        return 0;
    }
    for (const RegisterWrite& write : kIndirectSequence) {
        result = WriteRegister(write.reg, write.value);
        if (result == 0) {
            return 0;
        }
    }
    trelvik::platform::SleepFor(kIndirectSettle);
    return result;
}

uint32_t CMpFlow_Efuse::EfuseBusyWait() {
    for (uint32_t poll = 0; poll < kEfuseBusyPolls; ++poll) {
        trelvik::platform::SleepFor(kEfuseWait);
        uint8_t command = 0;
        uint32_t result = ReadRegister(kRegisterEfuseCommand, command);
        if (result == 0) {
            return 0;
        }
        if ((command & kBusyBit) == 0) {
            return result;
        }
    }
    return 0;
}

uint32_t CMpFlow_Efuse::EfuseRegReadByte(uint32_t index, uint8_t& value) {
    if (WriteRegister(kRegisterEfuseCommand, kEfuseReadCommand | (index & kFuseIndexMask)) == 0) {
        return 0;
    }
    if (EfuseBusyWait() == 0) {
        return 0;
    }
    return ReadRegister(kRegisterEfuseData, value);
}

uint32_t CMpFlow_Efuse::EfuseRegWriteByte(uint32_t index, uint8_t value) {
    if (WriteRegister(kRegisterEfuseData, value) == 0 ||
        WriteRegister(kRegisterEfuseCommand, kEfuseBurnCommand | (index & kFuseIndexMask)) == 0) {
        return 0;
    }
    return EfuseBusyWait();
}

uint32_t CMpFlow_Efuse::EfuseRegRead(std::span<uint8_t> buffer, bool progress) {
    const size_t count = buffer.size();
    uint32_t result = 0;
    for (size_t i = 0; i < count; ++i) {
        if (Reporter().StopRequested()) {
            return 0;
        }
        result = EfuseRegReadByte(static_cast<uint32_t>(i), buffer[i]);
        if (result == 0) {
            return 0;
        }
        if (progress) {
            Reporter().Progress(static_cast<uint32_t>(20 + 80 * (i + 1) / count));
        }
    }
    return result;
}

uint32_t CMpFlow_Efuse::EfuseRegProgram(std::span<const uint8_t> data) {
    // The programming state is left on every way out: after the last byte, a failure or a stop.
    struct ProgrammingState {
        CMpFlow_Efuse& flow;
        explicit ProgrammingState(CMpFlow_Efuse& owner) : flow(owner) {
            // Entering may fail half way; the burns below then fail and say so.
            if (flow.IndirectRegWrite(kSupplyOn) != 0 &&
                flow.WriteRegister(kRegisterEfuseProgramming, kProgrammingOpen) != 0) {
                trelvik::platform::SleepFor(kEfuseWait);
            }
        }
        ~ProgrammingState() {
            if (flow.WriteRegister(kRegisterEfuseProgramming, kProgrammingClosed) != 0 &&
                flow.IndirectRegWrite(kSupplyOff) != 0) {
                trelvik::platform::SleepFor(kEfuseWait);
            }
        }
        ProgrammingState(const ProgrammingState&) = delete;
        ProgrammingState& operator=(const ProgrammingState&) = delete;
    };

    ProgrammingState state(*this);
    for (size_t i = 0; i < data.size(); ++i) {
        if (Reporter().StopRequested()) {
            return 0;
        }
        if (data[i] == kNoBurn) {
            continue;
        }
        const auto index = static_cast<uint32_t>(i);
        if (EfuseRegWriteByte(index, data[i]) == 0) {
            return 0;
        }
        uint8_t burnt = 0;
        if (EfuseRegReadByte(index, burnt) == 0 || burnt != data[i]) {
            return 0;
        }
    }
    return 1;
}

std::optional<bool> CMpFlow_Efuse::UsesRegisterPath() {
    // Only the status record. Its zeros after a failed read would choose the library's calls for
    // a controller that may take its fuses only through the registers: no path is guessed.
    std::array<uint8_t, 16> status{};
    if (Library().VSReadStatus(DeviceHandle(), status.data(),
                               static_cast<uint32_t>(status.size())) == 0) {
        return std::nullopt;
    }
    return status[7] == kEfuseRegisterPathCode;
}

uint32_t CMpFlow_Efuse::ReadFuses(std::span<uint8_t> image, bool registerPath, bool progress) {
    return registerPath ? EfuseRegRead(image, progress) : MP_ReadEfuse(image);
}

uint32_t CMpFlow_Efuse::EFP_ReadAuto(std::vector<uint8_t>& image) {
    image.assign(EfuseSize(), 0xFF);
    const std::optional<bool> registerPath = UsesRegisterPath();
    if (!registerPath) {
        return 0;  // the target reports the failed read
    }
    return ReadFuses(image, *registerPath, true);
}

uint32_t CMpFlow_Efuse::EFP_ReadEx(std::vector<uint8_t>& image) {
    image.assign(EfuseSize(), 0xFF);
    return MP_ReadEfuse(image);
}

uint32_t CMpFlow_Efuse::ProgramFuses(std::span<const uint8_t> burn, bool registerPath) {
    // Only an image of the whole fuse array is burnt. The register path reaches 16 fuses by a
    // 4-bit index, so a longer image would burn some of them twice; nothing is undone after.
    if (burn.size() != EfuseSize()) {
        Reporter().Failure(ids::kUpdateEfuseDataFail);
        return 0;
    }
    std::vector<uint8_t> current(burn.size(), 0);
    if (ReadFuses(current, registerPath, false) == 0) {
        Reporter().Failure(ids::kReadEfuseFail);
        return 0;
    }
    Reporter().Progress(30);
    // A burn is for good: refuse the whole image before touching a single fuse.
    if (!EfuseDataValid(current, burn, static_cast<uint32_t>(burn.size()))) {
        Reporter().Failure(ids::kEfuseDataInvalid);
        return 0;
    }
    Reporter().Progress(40);
    uint32_t result = registerPath ? EfuseRegProgram(burn) : MP_UpdateEfuse(burn);
    if (result == 0) {
        Reporter().Failure(ids::kUpdateEfuseDataFail);
    }
    return result;
}

uint32_t CMpFlow_Efuse::EFP_DownloadAuto(std::span<const uint8_t> file) {
    return ProgramFusesOnKnownPath(file);
}

uint32_t CMpFlow_Efuse::EFP_UpdateAuto(std::span<const uint8_t> image) {
    return ProgramFusesOnKnownPath(image);
}

uint32_t CMpFlow_Efuse::ProgramFusesOnKnownPath(std::span<const uint8_t> burn) {
    const std::optional<bool> registerPath = UsesRegisterPath();
    if (!registerPath) {
        Reporter().Failure(ids::kUpdateEfuseDataFail);
        return 0;
    }
    return ProgramFuses(burn, *registerPath);
}

uint32_t CMpFlow_Efuse::EFP_DownloadEx(std::span<const uint8_t> file) {
    CTraceScope scope(L"CMpFlow_Efuse::EFP_DownloadEx", trelvik::kTraceDevice);
    return ProgramFuses(file, false);
}

uint32_t CMpFlow_Efuse::EFP_UpdateEx(std::span<const uint8_t> image) {
    CTraceScope scope(L"CMpFlow_Efuse::EFP_UpdateEx", trelvik::kTraceDevice);
    return ProgramFuses(image, false);
}
