#include "device/MpFlowFlash.h"

#include <algorithm>
#include <vector>

#include "core/Reports.h"
#include "core/StringTable.h"

namespace {

constexpr int kBlockAttempts = 8;
// The last byte of a 0x10000-byte image sits at offset 0xFFFF, the highest that 16 bits can hold.
constexpr uint32_t kMode1Limit = 0x10000;  // mode 1 addresses with 16-bit offsets

}  // namespace

// The size is set even when the status read failed, so a caller about to erase must test the
// answer, while FlashRead can ignore it.
uint32_t CMpFlow_Flash::GetCodeSize(uint32_t& size) {
    const DeviceStatus records = ReadDeviceStatus();
    switch (records.status[7]) {
        case 0x51:
            size = 0xD000;
            break;
        case 0x81:
            size = 0xF000;
            break;
        default:
            size = 0x10000;
            break;
    }
    return records.statusRead ? 1 : 0;
}

uint32_t CMpFlow_Flash::GetDownloadMode(uint32_t& mode) {
    DeviceStatus records = ReadDeviceStatus();
    // The extended bit is tested first and wins: with 0x02 set in extended[29] the mode is 2
    // whatever status[14] holds.
    if (records.HasExtended() && (records.extended[29] & 0x02) != 0) {
        mode = 2;
    } else {
        mode = (records.status[14] & 0x01) != 0 ? 1 : 0;
    }
    return records.Complete() ? 1 : 0;
}

uint32_t CMpFlow_Flash::FlashRead(std::vector<uint8_t>& image) {
    // A read changes nothing on the controller, so a failed status read is not refused here: it
    // leaves mode 0, which has no read command, and the read fails with its own report.
    uint32_t size = 0;
    GetCodeSize(size);
    image.assign(size, 0xFF);
    uint32_t mode = 0;
    GetDownloadMode(mode);
    if (mode == 0) {
        // Download mode has no read command.
        Reporter().Failure(ids::kReadFlashFail);
        return 0;
    }
    uint32_t result = ReadFlashImage(image, mode);
    if (result == 0) {
        Reporter().Failure(ids::kReadFlashFail);
    }
    return result;
}

uint32_t CMpFlow_Flash::ReadFlashImage(std::span<uint8_t> image, uint32_t mode) {
    if (image.empty()) {
        return 0;
    }
    const uint64_t size = image.size();
    std::vector<uint8_t> block(kFlashBlockSize);
    uint32_t result = 0;
    uint64_t blocksDone = 0;
    for (uint32_t address = 0; address < size; address += kFlashBlockSize) {
        if (Reporter().StopRequested()) {
            return 0;
        }
        result = ReadFlashBlock(address, block, mode);
        if (result == 0) {
            return 0;
        }
        size_t take = std::min<size_t>(kFlashBlockSize, size - address);
        std::copy_n(block.begin(), take, image.begin() + address);
        ++blocksDone;
        Reporter().Progress(static_cast<uint32_t>(20 + blocksDone * 70 * kFlashBlockSize / size));
    }
    return result;
}

uint32_t CMpFlow_Flash::ReadFlashBlock(uint32_t address, std::span<uint8_t> block, uint32_t mode) {
    KxFlashFn read = mode == 1 ? Library().VSReadFlash : Library().VSReadFlash2;
    uint32_t result = 0;
    for (int attempt = 0; attempt < kBlockAttempts; ++attempt) {
        if (Reporter().StopRequested()) {
            return 0;
        }
        result = read(DeviceHandle(), address, kFlashBlockSize, block.data(), kFlashBlockSize);
        if (result == 1) {
            return 1;
        }
    }
    return result;
}

uint32_t CMpFlow_Flash::EraseByMode(uint32_t mode) {
    switch (mode) {
        case 0:
            return Library().VSDmEraseFlash(DeviceHandle());
        case 1:
            return Library().VSEraseFlash(DeviceHandle(), 1);
        default:
            return Library().VSEraseFlash2(DeviceHandle(), 1, 0);
    }
}

uint32_t CMpFlow_Flash::FlashErase() {
    uint32_t mode = 0;
    // An erase in a mode the controller is not in would leave its code in an unknown state.
    if (GetDownloadMode(mode) == 0) {
        Reporter().Failure(ids::kGetDownloadModeFail);
        return 0;
    }
    if (EraseByMode(mode) == 0) {
        Reporter().Failure(ids::kEraseFlashFail);
        return 0;
    }
    return ResetAndReopenOrReport(mode == 0 ? kResetDownloadRom : kResetToFlashAfterErase);
}

uint32_t CMpFlow_Flash::FlashUpdate(std::span<const uint8_t> image) {
    return FlashWrite(image);
}

uint32_t CMpFlow_Flash::FlashDownload(std::span<const uint8_t> file) {
    return FlashWrite(file);
}

uint32_t CMpFlow_Flash::FlashWrite(std::span<const uint8_t> image) {
    // The zeros of a failed status read would choose the erase and the room of another
    // controller.
    uint32_t mode = 0;
    uint32_t codeSize = 0;
    if (GetDownloadMode(mode) == 0 || GetCodeSize(codeSize) == 0) {
        Reporter().Failure(ids::kGetDownloadModeFail);
        return 0;
    }
    // Refuse what cannot be written whole before the erase destroys the controller's code.
    if (image.empty() || image.size() > codeSize || (mode == 1 && image.size() > kMode1Limit)) {
        Reporter().Failure(ids::kUpdateFlashDataFail);
        return 0;
    }
    if (EraseByMode(mode) == 0) {
        Reporter().Failure(ids::kEraseFlashFail);
        return 0;
    }
    uint32_t written = mode == 0 ? DmWriteFlashImage(image) : WriteFlashImage(image, mode);
    if (written == 0) {
        Reporter().Failure(ids::kUpdateFlashDataFail);
        return 0;
    }
    return ResetAndReopenOrReport(mode == 0 ? kResetDownloadFlash : kResetToFlashAfterWrite);
}

uint32_t CMpFlow_Flash::WriteFlashImage(std::span<const uint8_t> image, uint32_t mode) {
    if (image.empty()) {
        return 0;
    }
    const uint64_t size = image.size();
    uint32_t result = 0;
    uint32_t done = 0;
    while (done < size) {
        if (Reporter().StopRequested()) {
            return 0;
        }
        uint32_t chunk = static_cast<uint32_t>(std::min<uint64_t>(kFlashBlockSize, size - done));
        result = WriteFlashBlock(done, image.subspan(done, chunk), mode);
        if (result == 0) {
            return 0;
        }
        done += chunk;
        Reporter().Progress(static_cast<uint32_t>(20 + done * 70ULL / size));
    }
    return result;
}

uint32_t CMpFlow_Flash::WriteFlashBlock(uint32_t address, std::span<const uint8_t> data,
                                        uint32_t mode) {
    KxFlashFn write = mode == 1 ? Library().VSWriteFlash : Library().VSWriteFlash2;
    KxFlashFn read = mode == 1 ? Library().VSReadFlash : Library().VSReadFlash2;
    const uint32_t length = static_cast<uint32_t>(data.size());
    // The library takes writable buffers; the caller's image stays untouched.
    std::vector<uint8_t> outgoing(data.begin(), data.end());
    std::vector<uint8_t> readBack(length);
    uint32_t result = 0;
    for (int attempt = 0; attempt < kBlockAttempts; ++attempt) {
        if (Reporter().StopRequested()) {
            return 0;
        }
        if (write(DeviceHandle(), address, length, outgoing.data(), length) == 0) {
            result = 0;
            continue;
        }
        std::fill(readBack.begin(), readBack.end(), uint8_t{0});
        result = read(DeviceHandle(), address, length, readBack.data(), length);
        if (result == 0) {
            continue;
        }
        if (!std::equal(readBack.begin(), readBack.end(), data.begin())) {
            result = 0;
            continue;
        }
        if (result == 1) {
            return 1;
        }
    }
    return result;
}

uint32_t CMpFlow_Flash::DmWriteFlashImage(std::span<const uint8_t> image) {
    std::vector<uint8_t> packet(kFlashBlockSize + 1);
    // Both passes send the same packets; the controller checks the sequence bytes.
    auto sendAll = [&](KxBufferFn send) -> uint32_t {
        uint8_t sequence = 0;
        uint32_t result = 0;
        for (size_t offset = 0; offset < image.size(); offset += kFlashBlockSize) {
            if (Reporter().StopRequested()) {
                return 0;
            }
            size_t piece = std::min<size_t>(kFlashBlockSize, image.size() - offset);
            std::fill(packet.begin(), packet.end(), uint8_t{0});
            packet[0] = sequence++;
            std::copy_n(image.begin() + offset, piece, packet.begin() + 1);
            result = send(DeviceHandle(), packet.data(), static_cast<uint32_t>(piece + 1));
            if (result == 0) {
                return 0;
            }
        }
        return result;
    };
    if (sendAll(Library().VSDmWriteFlashWithRetry) == 0) {
        return 0;
    }
    Reporter().Progress(60);
    uint32_t verified = sendAll(Library().VSDmVerifyFlashWithRetry);
    if (verified == 0) {
        return 0;
    }
    Reporter().Progress(80);
    return verified;
}
