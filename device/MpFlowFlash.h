// The flash programming flows: read, erase, and erase-write-verify of the controller's code
// flash in its three download modes. The device is open when a flow starts.
#pragma once

#include <cstdint>
#include <span>

#include "targets/DevTypeInfo.h"

inline constexpr uint32_t kFlashBlockSize = 4096;

class CMpFlow_Flash : public CDevTypeInfo {
  public:
    using CDevTypeInfo::CDevTypeInfo;

    // Device flash into ImageData (replaced by code-size 0xFF bytes first).
    uint32_t FlashRead();
    uint32_t FlashErase();
    // Erase, then write ImageData / FileData, then reset and reopen.
    uint32_t FlashUpdate();
    uint32_t FlashDownload();

    // Code size from status byte 7: 0x51 → 0xD000, 0x81 → 0xF000, anything else 0x10000.
    uint32_t GetCodeSize(uint32_t& size);
    // 2 when the extended status says so, else 1 or 0 by status byte 14 bit 0.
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
