// The target object: the configuration memory of one storage kind on one bus. It owns the device
// image and the file image, reads and writes the identity fields inside them, tests images for
// validity and carries out the device operations.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/BuildTarget.h"
#include "device/MpFlowFlash.h"
#include "targets/DefaultImages.h"
#include "targets/EestrFormat.h"
#include "targets/ImageAccessors.h"
#include "targets/MpConfig.h"
#include "targets/TargetObject.h"
#include "targets/TargetTable.h"

class CDevTypeInfo;
namespace trelvik {
CMpFlow_Flash& DeviceChainOf(CDevTypeInfo& target);
}

// The target object. Subclasses differ only in their virtual operations, given here in their
// fixed order with the behaviour of a class that does not override them. The device chain is a
// protected base: the target classes run the flows, everyone else goes through the table.
class CDevTypeInfo : public trelvik::TargetTable, protected CMpFlow_Flash, public CMpConfig {
    friend CMpFlow_Flash& trelvik::DeviceChainOf(CDevTypeInfo& target);

  public:
    using Bytes = TargetTable::Bytes;
    using ConstBytes = TargetTable::ConstBytes;

    // storage: 0 EFUSE, 1 FLASH, 2 EEPROM, 3 Serial Flash; bus: 0 USB, 1 PCIe.
    CDevTypeInfo(int32_t storage, int32_t bus)
        : TargetTable(trelvik::KindOfTarget(storage, bus)), CMpFlow_Flash(bus) {}
    ~CDevTypeInfo() override = default;

    uint16_t GetVid(ConstBytes buf) override;
    uint16_t GetPid(ConstBytes buf) override;
    void SetVid(Bytes buf, uint16_t value) override;
    void SetPid(Bytes buf, uint16_t value) override;
    std::wstring GetManufacturer(ConstBytes buf) override;
    std::wstring GetProduct(ConstBytes buf) override;
    std::wstring GetSerialNumber(ConstBytes buf) override;
    bool SetDescriptorStrings(Bytes buf, const std::wstring& manufacturer,
                              const std::wstring& product, const std::wstring& serial) override;
    std::wstring GetInquiryVendor(ConstBytes buf) override;
    std::wstring GetInquiryProduct(ConstBytes buf) override;
    std::wstring GetInquiryRevision(ConstBytes buf) override;
    bool SetInquiryVendor(Bytes buf, const std::wstring& text) override;
    bool SetInquiryProduct(Bytes buf, const std::wstring& text) override;
    bool SetInquiryRevision(Bytes buf, const std::wstring& text) override;
    std::wstring GetLunString(ConstBytes buf, uint32_t index) override;
    bool SetLunString(Bytes buf, uint32_t index, const std::wstring& text) override;
    uint8_t GetConfigLength(ConstBytes buf) override;
    void SetConfigLength(Bytes buf, uint8_t value) override;
    uint8_t GetBits(ConstBytes buf, uint32_t offset, uint8_t mask) override;
    void SetBits(Bytes buf, uint32_t offset, uint8_t mask, uint8_t value) override;
    uint8_t GetInquiryMode(ConstBytes buf) override;
    void SetInquiryMode(Bytes buf, uint8_t value) override;
    uint8_t GetLunCardBits(ConstBytes buf, uint32_t lun, uint8_t mask) override;
    void SetLunCardBits(Bytes buf, uint32_t lun, uint8_t mask, uint8_t value) override;
    uint8_t GetBitsBefore(ConstBytes buf, uint32_t distance, uint8_t mask) override;
    void SetBitsBefore(Bytes buf, uint32_t distance, uint8_t mask, uint8_t value) override;
    // Device operations answer 1 for success, 0 for a reported failure, or a raw library value.
    uint32_t Read() override;
    uint32_t Erase() override;
    uint32_t Update() override;
    uint32_t Download() override;
    bool CheckImage(ConstBytes buf) override;
    uint32_t DownloadFile(const std::wstring& path) override;
    uint32_t ReadToFile(const std::wstring& path) override;

    bool LoadKxLib() override { return CKxLibExternalUse::LoadKxLib(); }
    bool LoadKxFun() override { return CKxLibExternalUse::LoadKxFun(); }
    void FreeKxLib() override { CKxLibExternalUse::FreeKxLib(); }
    const std::string& MissingEntryPoint() const override {
        return CKxLibExternalUse::MissingEntryPoint();
    }
    const std::wstring& LoadProblem() const override { return CKxLibExternalUse::LoadProblem(); }
    int32_t Bus() const override { return CKxFun::Bus(); }
    uint8_t CountUsbDevices() override { return CKxFun::CountUsbDevices(); }
    uint8_t CountPcieDevices() override { return CKxFun::CountPcieDevices(); }
    trelvik::Reports& Reporter() const override { return CKxFun::Reporter(); }
    void ReportTo(trelvik::Reports& reports) override { CKxFun::ReportTo(reports); }
    std::vector<AttachedController> ListControllers() override;
    void SelectLocation(std::string location) override {
        CKxFun::SelectLocation(std::move(location));
    }
    const std::string& SelectedLocation() const override { return CKxFun::SelectedLocation(); }
    CMpConfig& Images() override { return *this; }
    const CMpConfig& Images() const override { return *this; }

    // The string codec's state; every string operation rebuilds it from the image first.
    CEestrFormat EestrFormat;

  protected:
    // Refuses two or more controllers (41513), opens the one device (41511, or progress 20),
    // runs the operation's steps, and closes the device whatever happened. The steps' result,
    // or 0.
    template <class Steps>
    uint32_t RunOnOneDevice(Steps steps) {
        uint32_t result = SelectOneDevice(false);
        if (result != 0) {
            result = steps();
        }
        CloseDevice();
        return result;
    }

    // Runs a read flow into a new buffer, which then becomes the device image whatever the
    // flow's result, so a failed read shows what it got.
    template <class ReadFlow>
    uint32_t ReadIntoDeviceImage(ReadFlow flow) {
        std::vector<uint8_t> image;
        uint32_t result = flow(image);
        ReplaceImage(std::move(image));
        return result;
    }
};

namespace trelvik {

// The device chain under a target object, for what tests the device flows of a real target and
// for nothing else: the windows never include this header (scripts/check-layers.sh).
inline CMpFlow_Flash& DeviceChainOf(CDevTypeInfo& target) {
    return target;
}

}  // namespace trelvik

// ---- Lifecycle ----------------------------------------------------------------------------

// The one target object of the process.
extern std::unique_ptr<CDevTypeInfo> g_pDevTypeInfo;

namespace trelvik {

// Makes the target object of a target code; null for a code without a target.
std::unique_ptr<CDevTypeInfo> MakeDevTypeInfo(uint32_t targetCode);
// Makes the system-services holder when it is absent, with what this system is (a 32-bit build on
// 64-bit Windows runs in emulation, which picks the driver tool's folder).
void CreateSystemServices();

}  // namespace trelvik

void FreeDevTypeInfo(std::unique_ptr<CDevTypeInfo> object);
