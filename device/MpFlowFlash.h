// The flash programming flows: read, erase, and erase-write-verify of the controller's code
// flash in its three download modes. The device is open when a flow starts. The chain of device
// classes ends here: the target object derives from these flows.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "device/MpFlowEfuse.h"

inline constexpr uint32_t kFlashBlockSize = 4096;

class CMpFlow_Flash : public CMpFlow_Efuse {
  public:
    using CMpFlow_Efuse::CMpFlow_Efuse;

    // Device flash into image, which is made code-size bytes of 0xFF first; on a failure it
    // keeps what was read.
    uint32_t FlashRead(std::vector<uint8_t>& image);
    uint32_t FlashErase();
    // Erase, then write the device image / the file image, then reset and reopen.
    uint32_t FlashUpdate(std::span<const uint8_t> image);
    uint32_t FlashDownload(std::span<const uint8_t> file);

    // Code size from status byte 7: 0x51 → 0xD000, 0x81 → 0xF000, anything else 0x10000.
    // 0 when the status could not be read (the size is then 0x10000).
    uint32_t GetCodeSize(uint32_t& size);
    // 2 when the extended status says so, else 1 or 0 by status byte 14 bit 0. 0 when the status
    // records could not be read (the mode is then the one their zeros give).
    uint32_t GetDownloadMode(uint32_t& mode);

    uint32_t ReadFlashBlock(uint32_t address, std::span<uint8_t> block, uint32_t mode);
    uint32_t WriteFlashBlock(uint32_t address, std::span<const uint8_t> data, uint32_t mode);
    uint32_t ReadFlashImage(std::span<uint8_t> image, uint32_t mode);
    uint32_t WriteFlashImage(std::span<const uint8_t> image, uint32_t mode);
    uint32_t DmWriteFlashImage(std::span<const uint8_t> image);

  private:
    uint32_t FlashWrite(std::span<const uint8_t> image);
    uint32_t EraseByMode(uint32_t mode);
};
