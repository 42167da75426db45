// The EEPROM target: a small serial EEPROM read as 128 bytes and written with whatever image it
// is given. On USB the image is one configuration record starting at byte 0; on PCIe it is a
// list of 4-byte entries of which only the identifier bytes are decoded.
#pragma once

#include <cstdint>
#include <span>

#include "targets/ByteImageTarget.h"
#include "targets/DevTypeInfo.h"
#include "targets/UsbRecordTarget.h"

inline constexpr uint32_t kEepromImageSize = 128;

// The device operations, common to both buses; only USB controllers are reset after a write.
class CEepromInfo : public CDevTypeInfo {
  public:
    // A device image file must hold exactly the part's 128 bytes.
    explicit CEepromInfo(int32_t bus);

    uint32_t Read() override;
    // One 511-byte block holding the first bytes of the device image, then zeros. Erase and
    // Update refuse an empty device image (41805 / 41806) before anything is counted or opened.
    uint32_t Erase() override;
    uint32_t Update() override;
    // Refuses a missing or invalid file image (41801) before anything is counted or opened.
    uint32_t Download() override;
    uint32_t DownloadFile(const std::wstring& path) override;
    uint32_t ReadToFile(const std::wstring& path) override;

  private:
    // Block write, write-and-verify, reset on USB.
    uint32_t WriteImage(std::span<const uint8_t> image, uint32_t successId);
    // The software reset after a USB write; 41512 when the device does not come back.
    uint32_t ResetAfterWrite(uint32_t progress);
};

// The configuration record at byte 0, behind one of six format words.
class CEepromInfo_USB : public UsbRecordTarget<CEepromInfo> {
  public:
    CEepromInfo_USB() : UsbRecordTarget(0) {}

    // True when the format word (bytes 0 and 1, high byte first) is one of the six.
    bool CheckImage(ConstBytes buf) override;

  protected:
    std::optional<uint32_t> RecordOffset(ConstBytes image) override;
};

// Header 0x0C 0x00 0x0C 0xAA, then 4-byte entries; the identifiers are the first bytes of the
// first four entries (VID low/high at 4/8, PID low/high at 12/16).
class CEepromInfo_PCIE : public ByteImageTarget<CEepromInfo> {
  public:
    CEepromInfo_PCIE() : ByteImageTarget(1) {}

    bool CheckImage(ConstBytes buf) override;

  protected:
    trelvik::WordBytes VidBytes() const override { return {4, 8}; }
    trelvik::WordBytes PidBytes() const override { return {12, 16}; }
};
