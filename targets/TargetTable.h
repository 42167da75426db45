// The target object's table of operations: everything the worker and the windows may ask of the
// target. The device layer stays behind it, so no window can open a device, reset it or call
// the library directly; only the target classes and the factory see the device chain.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "core/Reports.h"
#include "targets/MpConfig.h"
#include "targets/TargetKind.h"

namespace trelvik {

class TargetTable {
  public:
    using Bytes = std::span<uint8_t>;
    using ConstBytes = std::span<const uint8_t>;

    explicit TargetTable(const TargetKind& kind) : kind_(&kind) {}
    TargetTable(const TargetTable&) = delete;
    TargetTable& operator=(const TargetTable&) = delete;
    virtual ~TargetTable() = default;

    // The identity fields inside an image, in their fixed order.
    virtual uint16_t GetVid(ConstBytes buf) = 0;
    virtual uint16_t GetPid(ConstBytes buf) = 0;
    virtual void SetVid(Bytes buf, uint16_t value) = 0;
    virtual void SetPid(Bytes buf, uint16_t value) = 0;
    virtual std::wstring GetManufacturer(ConstBytes buf) = 0;
    virtual std::wstring GetProduct(ConstBytes buf) = 0;
    virtual std::wstring GetSerialNumber(ConstBytes buf) = 0;
    virtual bool SetDescriptorStrings(Bytes buf, const std::wstring& manufacturer,
                                      const std::wstring& product, const std::wstring& serial) = 0;
    virtual std::wstring GetInquiryVendor(ConstBytes buf) = 0;
    virtual std::wstring GetInquiryProduct(ConstBytes buf) = 0;
    virtual std::wstring GetInquiryRevision(ConstBytes buf) = 0;
    virtual bool SetInquiryVendor(Bytes buf, const std::wstring& text) = 0;
    virtual bool SetInquiryProduct(Bytes buf, const std::wstring& text) = 0;
    virtual bool SetInquiryRevision(Bytes buf, const std::wstring& text) = 0;
    virtual std::wstring GetLunString(ConstBytes buf, uint32_t index) = 0;
    virtual bool SetLunString(Bytes buf, uint32_t index, const std::wstring& text) = 0;
    virtual uint8_t GetConfigLength(ConstBytes buf) = 0;
    virtual void SetConfigLength(Bytes buf, uint8_t value) = 0;
    virtual uint8_t GetBits(ConstBytes buf, uint32_t offset, uint8_t mask) = 0;
    virtual void SetBits(Bytes buf, uint32_t offset, uint8_t mask, uint8_t value) = 0;
    virtual uint8_t GetInquiryMode(ConstBytes buf) = 0;
    virtual void SetInquiryMode(Bytes buf, uint8_t value) = 0;
    virtual uint8_t GetLunCardBits(ConstBytes buf, uint32_t lun, uint8_t mask) = 0;
    virtual void SetLunCardBits(Bytes buf, uint32_t lun, uint8_t mask, uint8_t value) = 0;
    virtual uint8_t GetBitsBefore(ConstBytes buf, uint32_t distance, uint8_t mask) = 0;
    virtual void SetBitsBefore(Bytes buf, uint32_t distance, uint8_t mask, uint8_t value) = 0;

    // Device operations answer 1 for success, 0 for a reported failure, or a raw library value.
    virtual uint32_t Read() = 0;
    virtual uint32_t Erase() = 0;
    virtual uint32_t Update() = 0;
    virtual uint32_t Download() = 0;
    virtual bool CheckImage(ConstBytes buf) = 0;
    virtual uint32_t DownloadFile(const std::wstring& path) = 0;
    virtual uint32_t ReadToFile(const std::wstring& path) = 0;

    // The library binding: load it beside the executable, bind every entry point, let it go.
    virtual bool LoadKxLib() = 0;
    virtual bool LoadKxFun() = 0;
    virtual void FreeKxLib() = 0;
    // The first required entry point the last binding did not find; empty when none.
    virtual const std::string& MissingEntryPoint() const = 0;
    // Why the last binding failed, in the operator's words, when the result's text is not all.
    virtual const std::wstring& LoadProblem() const = 0;

    // The bus of this target: 0 USB, 1 PCIe.
    virtual int32_t Bus() const = 0;
    // Controllers on the target's bus; leaves nothing open.
    virtual uint8_t CountUsbDevices() = 0;
    virtual uint8_t CountPcieDevices() = 0;

    // One controller on the target's bus: where it is plugged in and what it says it is.
    struct AttachedController {
        std::string location;  // USB port path, "1-2.3"; empty when unknown
        uint16_t productId = 0;
        bool productIdRead = false;
    };
    // Every controller the counts count, in index order; leaves nothing open.
    virtual std::vector<AttachedController> ListControllers() = 0;
    // Makes every operation work on the controller at this USB port path only (empty: the one
    // controller, as without it). Others may be attached then; they are never read or written.
    virtual void SelectLocation(std::string location) = 0;
    virtual const std::string& SelectedLocation() const = 0;

    // The images the operator works on.
    virtual CMpConfig& Images() = 0;
    virtual const CMpConfig& Images() const = 0;

    // Where the target's operations report: the sink its caller handed in, the command line's
    // rule until one is. The operations floor hands in each operation's own.
    virtual Reports& Reporter() const = 0;
    virtual void ReportTo(Reports& reports) = 0;

    // The storage kind and bus of this target, and what follows from them.
    const TargetKind& Kind() const { return *kind_; }

  private:
    const TargetKind* kind_;
};

// Sends a target's reports to `reports` while it lives, then back where they went before.
class ReportingTo {
  public:
    ReportingTo(TargetTable& target, Reports& reports)
        : target_(target), previous_(target.Reporter()) {
        target.ReportTo(reports);
    }
    ~ReportingTo() { target_.ReportTo(previous_); }
    ReportingTo(const ReportingTo&) = delete;
    ReportingTo& operator=(const ReportingTo&) = delete;

  private:
    TargetTable& target_;
    Reports& previous_;
};

}  // namespace trelvik
