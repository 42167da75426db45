/*
 * Reads and burns the fuse image of a single device, on USB or PCIe. Each device operation hands a
 * flow to ReadWith or BurnWith, which run it through RunOnOneDevice and turn its result into
 * messages. A download first checks FileData, so a refused image never gets as far as the device.
 * The field accessors work on a caller's buffer alone, at the byte positions of their bus's
 * layout.
 */
#include "target/EfuseInfo.h"

#include "app/Notify.h"
#include "app/TraceLog.h"
#include "target/StringTable.h"
#include "target/TargetOperations.h"

// ---- Shared by both buses -----------------------------------------------------------------

template <class Flow>
uint32_t CEfuseInfo::ReadWith(Flow flow) {
    return trelvik::RunOnOneDevice(*this, [&] {
        uint32_t result = flow();
        // The read flow leaves its failure to be reported here, whereas a burn flow reports its
        // own; a second report in BurnWith would show the user two messages.
        if (result == 0) {
            ReportFailure(ids::kReadEfuseFail);
        }
        trelvik::ReportSuccessOfOne(result, ids::kReadEfuseSucceed);
        return result;
    });
}

template <class Flow>
uint32_t CEfuseInfo::BurnWith(Flow flow, bool resetAfter, uint32_t successId) {
    return trelvik::RunOnOneDevice(*this, [&] {
        // The flow reports its own failures.
        uint32_t result = flow();
        // Only a burn that did not fail is followed by a reset. The reset's result then replaces
        // the burn's, so 0 can also mean that the fuses were burned but the device did not come
        // back.
        if (result != 0 && resetAfter) {
            PostProgress(80);
            result = ResetAndReopen(kResetSoftware);
            if (result == 0) {
                ReportFailure(ids::kResetDeviceFail);
            }
        }
        trelvik::ReportSuccessOfOne(result, successId);
        return result;
    });
}

// CheckImage is virtual, so one test serves both buses: an 8-byte file passes on PCIe and is
// refused on USB, which needs 16.
bool CEfuseInfo::FileImageUsable() {
    // A burn is for good: never start one for an image this target cannot use.
    if (FileData.empty() || !CheckImage(FileData)) {
        ReportFailure(ids::kLoadEfuseDataFail);
        return false;
    }
    return true;
}

uint32_t CEfuseInfo::DownloadFile(const std::wstring& path) {
    return trelvik::LoadAndDownload(*this, path, ids::kLoadEfuseDataFail);
}

uint32_t CEfuseInfo::ReadToFile(const std::wstring& path) {
    return trelvik::ReadAndSave(*this, path);
}

// The scope object lives until BurnWith has returned, so the success message also falls inside the
// trace.
uint32_t CEfuseInfo::EFP_Update() {
    CTraceScope scope(L"CEfuseInfo::EFP_Update", kTraceDevice);
    return BurnWith([this] { return EFP_UpdateEx(); }, false, ids::kUpdateEfuseSucceed);
}

// ---- USB ----------------------------------------------------------------------------------

uint16_t CEfuseInfo_USB::GetVid(ConstBytes buf) {
    // The low byte comes first: an image starting 34 12 gives 0x1234.
    return trelvik::GetImageWord(buf, kEfuseUsbLayout.vid);
}
uint16_t CEfuseInfo_USB::GetPid(ConstBytes buf) {
    return trelvik::GetImageWord(buf, kEfuseUsbLayout.pid);
}
void CEfuseInfo_USB::SetVid(Bytes buf, uint16_t value) {
    trelvik::SetImageWord(buf, kEfuseUsbLayout.vid, value);
}
void CEfuseInfo_USB::SetPid(Bytes buf, uint16_t value) {
    trelvik::SetImageWord(buf, kEfuseUsbLayout.pid, value);
}
bool CEfuseInfo_USB::SetDescriptorStrings(Bytes, const std::wstring&, const std::wstring&,
                                          const std::wstring&) {
    return true;
}
uint8_t CEfuseInfo_USB::GetBits(ConstBytes buf, uint32_t offset, uint8_t mask) {
    return trelvik::GetImageBits(buf, offset, mask);
}
void CEfuseInfo_USB::SetBits(Bytes buf, uint32_t offset, uint8_t mask, uint8_t value) {
    trelvik::SetImageBits(buf, offset, mask, value);
}

uint32_t CEfuseInfo_USB::Read() {
    return ReadWith([this] { return EFP_ReadAuto(); });
}

// The true asks BurnWith for the reset, which the PCIe burns do without.
uint32_t CEfuseInfo_USB::Update() {
    return BurnWith([this] { return EFP_UpdateAuto(); }, true, ids::kUpdateEfuseSucceed);
}

uint32_t CEfuseInfo_USB::Download() {
    if (!FileImageUsable()) {
        return 0;
    }
    return BurnWith([this] { return EFP_DownloadAuto(); }, true, ids::kDownloadEfuseSucceed);
}

bool CEfuseInfo_USB::CheckImage(ConstBytes buf) {
    return buf.size() == kEfuseUsbLayout.imageSize;
}

// ---- PCIe ---------------------------------------------------------------------------------

uint16_t CEfuseInfo_PCIE::GetVid(ConstBytes buf) {
    // Byte 0 is not part of an identifier here: this one takes bytes 1 and 2, the other bytes 3
    // and 4.
    return trelvik::GetImageWord(buf, kEfusePcieLayout.vid);
}
uint16_t CEfuseInfo_PCIE::GetPid(ConstBytes buf) {
    return trelvik::GetImageWord(buf, kEfusePcieLayout.pid);
}
void CEfuseInfo_PCIE::SetVid(Bytes buf, uint16_t value) {
    trelvik::SetImageWord(buf, kEfusePcieLayout.vid, value);
}
void CEfuseInfo_PCIE::SetPid(Bytes buf, uint16_t value) {
    trelvik::SetImageWord(buf, kEfusePcieLayout.pid, value);
}
bool CEfuseInfo_PCIE::SetDescriptorStrings(Bytes, const std::wstring&, const std::wstring&,
                                           const std::wstring&) {
    return true;
}
uint8_t CEfuseInfo_PCIE::GetBits(ConstBytes buf, uint32_t offset, uint8_t mask) {
    return trelvik::GetImageBits(buf, offset, mask);
}
void CEfuseInfo_PCIE::SetBits(Bytes buf, uint32_t offset, uint8_t mask, uint8_t value) {
    trelvik::SetImageBits(buf, offset, mask, value);
}

uint32_t CEfuseInfo_PCIE::Read() {
    return ReadWith([this] { return EFP_ReadEx(); });
}

// Goes through EFP_Update rather than BurnWith, so that this path is traced too.
uint32_t CEfuseInfo_PCIE::Update() {
    return EFP_Update();
}

uint32_t CEfuseInfo_PCIE::Download() {
    if (!FileImageUsable()) {
        return 0;
    }
    return BurnWith([this] { return EFP_DownloadEx(); }, false, ids::kDownloadEfuseSucceed);
}

// Exact equality matters: a longer file is refused, not cut to its first 8 bytes.
bool CEfuseInfo_PCIE::CheckImage(ConstBytes buf) {
    return buf.size() == kEfusePcieLayout.imageSize;
}
