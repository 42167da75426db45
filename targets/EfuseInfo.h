// The EFUSE target: one-time fuses holding the identifiers and configuration bits, 16 bytes on
// USB and 8 on PCIe. Fuses cannot be erased, so Erase keeps "Not Support!".
#pragma once

#include <cstdint>
#include <string>

#include "device/MpFlowEfuse.h"
#include "targets/ByteImageTarget.h"
#include "targets/DevTypeInfo.h"
#include "targets/ImageBytes.h"

// Where a class keeps its identifiers, low byte first.
struct EfuseLayout {
    uint32_t imageSize;
    trelvik::WordBytes vid;
    trelvik::WordBytes pid;
};
inline constexpr EfuseLayout kEfuseUsbLayout{kEfuseUsbSize, {0, 1}, {2, 3}};
inline constexpr EfuseLayout kEfusePcieLayout{kEfusePcieSize, {1, 2}, {3, 4}};

// Both buses differ only in the layout of the identifiers and the image size.
class CEfuseInfo : public ByteImageTarget<CDevTypeInfo> {
  public:
    // A device image file must hold exactly the bus's fuse bytes.
    explicit CEfuseInfo(int32_t bus);

    // Valid exactly when it has the bus's image size; the content is not examined.
    bool CheckImage(ConstBytes buf) override;
    uint32_t DownloadFile(const std::wstring& path) override;
    uint32_t ReadToFile(const std::wstring& path) override;

    // The PCIe update, traced on every path from before the device count to its return.
    uint32_t EFP_Update();

  protected:
    const EfuseLayout& Layout() const { return Bus() == 0 ? kEfuseUsbLayout : kEfusePcieLayout; }
    trelvik::WordBytes VidBytes() const override { return Layout().vid; }
    trelvik::WordBytes PidBytes() const override { return Layout().pid; }

    // The flow inside the one-device frame; a USB burn is followed by a reset.
    template <class ReadFlow>
    uint32_t ReadWith(ReadFlow flow);
    template <class Flow>
    uint32_t BurnWith(Flow flow, bool resetAfter, uint32_t successId);
    // The refusal of a file image that is missing or not the class's size (41601).
    bool FileImageUsable();
};

class CEfuseInfo_USB : public CEfuseInfo {
  public:
    CEfuseInfo_USB() : CEfuseInfo(0) {}

    uint32_t Read() override;
    uint32_t Update() override;
    uint32_t Download() override;
};

class CEfuseInfo_PCIE : public CEfuseInfo {
  public:
    CEfuseInfo_PCIE() : CEfuseInfo(1) {}

    uint32_t Read() override;
    // EFP_Update; no reset.
    uint32_t Update() override;
    uint32_t Download() override;
};
