// The FLASH target: the controller's code image, whose last signed 256-byte block carries the
// configuration record.
#pragma once

#include "targets/DevTypeInfo.h"
#include "targets/UsbRecordTarget.h"

class CFlashInfo : public CDevTypeInfo {
  public:
    explicit CFlashInfo(int32_t bus) : CDevTypeInfo(trelvik::kFlash, bus) {}
};

class CFlashInfo_USB : public UsbRecordTarget<CFlashInfo> {
  public:
    CFlashInfo_USB() : UsbRecordTarget(0) {}

    uint8_t GetBitsBefore(ConstBytes buf, uint32_t distance, uint8_t mask) override;
    void SetBitsBefore(Bytes buf, uint32_t distance, uint8_t mask, uint8_t value) override;
    uint32_t Read() override;
    uint32_t Erase() override;
    uint32_t Update() override;
    uint32_t Download() override;
    bool CheckImage(ConstBytes buf) override;
    uint32_t DownloadFile(const std::wstring& path) override;
    uint32_t ReadToFile(const std::wstring& path) override;

    // Erase with its two trace lines on every path.
    uint32_t FFU_Erase();

  protected:
    // The last signed 256-byte block.
    std::optional<uint32_t> RecordOffset(ConstBytes image) override;

  private:
    // Count, detect, run the flow, report success, close.
    template <class Flow>
    uint32_t RunOperation(Flow flow, uint32_t successId);
};

// On PCIe every FLASH operation keeps the "Not Support!" defaults.
class CFlashInfo_PCIE : public CFlashInfo {
  public:
    CFlashInfo_PCIE() : CFlashInfo(1) {}
};
