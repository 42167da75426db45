// The FLASH target: the controller's code image, whose last signed 256-byte block carries the
// configuration record.
#pragma once

#include "device/MpFlowFlash.h"

// Gives both buses a common type; the inherited constructors pass the bus number on.
class CFlashInfo : public CMpFlow_Flash {
  public:
    using CMpFlow_Flash::CMpFlow_Flash;
};

// The flash target that can reach its controller. CompareLoadFailureId tests for this class and
// not for CFlashInfo, which is why a PCIe flash target gets no load failure there.
class CFlashInfo_USB : public CFlashInfo {
  public:
    // Bus 0 is USB; the PCIe class passes 1.
    CFlashInfo_USB() : CFlashInfo(0) {}

    uint16_t GetVid(ConstBytes buf) override;
    uint16_t GetPid(ConstBytes buf) override;
    void SetVid(Bytes buf, uint16_t value) override;
    void SetPid(Bytes buf, uint16_t value) override;
    // "NULL" means that no record could be decoded; an entry absent from a readable record gives
    // empty text.
    std::wstring GetManufacturer(ConstBytes buf) override;
    std::wstring GetProduct(ConstBytes buf) override;
    std::wstring GetSerialNumber(ConstBytes buf) override;
    // The three strings are stored by position, so an empty one ends the list: an empty product
    // also drops the serial number and every LUN string. False means that a record exists but the
    // strings could not be stored in it.
    bool SetDescriptorStrings(Bytes buf, const std::wstring& manufacturer,
                              const std::wstring& product, const std::wstring& serial) override;
    std::wstring GetInquiryVendor(ConstBytes buf) override;
    std::wstring GetInquiryProduct(ConstBytes buf) override;
    std::wstring GetInquiryRevision(ConstBytes buf) override;
    bool SetInquiryVendor(Bytes buf, const std::wstring& text) override;
    bool SetInquiryProduct(Bytes buf, const std::wstring& text) override;
    bool SetInquiryRevision(Bytes buf, const std::wstring& text) override;
    std::wstring GetLunString(ConstBytes buf, uint32_t index) override;
    // True even when the text was too long to store, so a caller that needs to know must read it
    // back.
    bool SetLunString(Bytes buf, uint32_t index, const std::wstring& text) override;
    uint8_t GetConfigLength(ConstBytes buf) override;
    void SetConfigLength(Bytes buf, uint8_t value) override;
    // The offset counts from the start of the record, not of the image.
    uint8_t GetBits(ConstBytes buf, uint32_t offset, uint8_t mask) override;
    void SetBits(Bytes buf, uint32_t offset, uint8_t mask, uint8_t value) override;
    uint8_t GetInquiryMode(ConstBytes buf) override;
    void SetInquiryMode(Bytes buf, uint8_t value) override;
    uint8_t GetLunCardBits(ConstBytes buf, uint32_t lun, uint8_t mask) override;
    void SetLunCardBits(Bytes buf, uint32_t lun, uint8_t mask, uint8_t value) override;
    uint8_t GetBitsBefore(ConstBytes buf, uint32_t distance, uint8_t mask) override;
    void SetBitsBefore(Bytes buf, uint32_t distance, uint8_t mask, uint8_t value) override;
    uint32_t Read() override;
    uint32_t Erase() override;
    uint32_t Update() override;
    uint32_t Download() override;
    // Accepts only the target's own ImageData or FileData, and only when a record is found in it.
    bool CheckImage(ConstBytes buf) override;
    uint32_t DownloadFile(const std::wstring& path) override;
    uint32_t ReadToFile(const std::wstring& path) override;

    // Erase with its two trace lines on every path.
    uint32_t FFU_Erase();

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
