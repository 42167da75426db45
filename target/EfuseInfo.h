// The EFUSE target: one-time fuses holding the identifiers and configuration bits, 16 bytes on
// USB and 8 on PCIe. Fuses cannot be erased, so Erase keeps "Not Support!".
#pragma once

#include <cstdint>
#include <string>

#include "device/MpFlowEfuse.h"
#include "target/ImageBytes.h"

// Where a class keeps its identifiers, low byte first.
struct EfuseLayout {
    uint32_t imageSize;
    trelvik::WordBytes vid;
    trelvik::WordBytes pid;
};
inline constexpr EfuseLayout kEfuseUsbLayout{16, {0, 1}, {2, 3}};
inline constexpr EfuseLayout kEfusePcieLayout{8, {1, 2}, {3, 4}};

class CEfuseInfo : public CMpFlow_Efuse {
  public:
    using CMpFlow_Efuse::CMpFlow_Efuse;

    // The identifiers at the bus's layout; both buses differ only there.
    uint16_t GetVid(ConstBytes buf) override;
    uint16_t GetPid(ConstBytes buf) override;
    void SetVid(Bytes buf, uint16_t value) override;
    void SetPid(Bytes buf, uint16_t value) override;
    // The fuses hold no strings: nothing to refuse.
    bool SetDescriptorStrings(Bytes buf, const std::wstring& manufacturer,
                              const std::wstring& product, const std::wstring& serial) override;
    uint8_t GetBits(ConstBytes buf, uint32_t offset, uint8_t mask) override;
    void SetBits(Bytes buf, uint32_t offset, uint8_t mask, uint8_t value) override;
    // Valid exactly when it has the bus's image size; the content is not examined.
    bool CheckImage(ConstBytes buf) override;
    uint32_t DownloadFile(const std::wstring& path) override;
    uint32_t ReadToFile(const std::wstring& path) override;

    // The PCIe update, traced on every path from before the device count to its return.
    uint32_t EFP_Update();

  protected:
    const EfuseLayout& Layout() const { return Bus() == 0 ? kEfuseUsbLayout : kEfusePcieLayout; }

    // The flow inside the one-device frame; a USB burn is followed by a reset.
    template <class Flow>
    uint32_t ReadWith(Flow flow);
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
