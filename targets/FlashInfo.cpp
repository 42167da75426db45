#include "targets/FlashInfo.h"

#include "core/Reports.h"
#include "core/StringTable.h"
#include "core/TraceLog.h"
#include "targets/BitField.h"
#include "targets/RecordSearch.h"
#include "targets/TargetOperations.h"

std::optional<uint32_t> CFlashInfo_USB::RecordOffset(ConstBytes image) {
    return LocateRecord(image);
}

uint8_t CFlashInfo_USB::GetBitsBefore(ConstBytes buf, uint32_t distance, uint8_t mask) {
    std::optional<uint32_t> record = LocateRecord(buf);
    // A distance reaching before the image's start touches nothing.
    if (!record || distance > *record) {
        // With the record at 0x1F00, distance 0x10 reads byte 0x1EF0 and distance 0x1F00 reads
        // byte 0; 0x1F01 ends here.
        return 255;
    }
    return trelvik::GetBitField(buf[*record - distance], mask);
}

void CFlashInfo_USB::SetBitsBefore(Bytes buf, uint32_t distance, uint8_t mask, uint8_t value) {
    std::optional<uint32_t> record = LocateRecord(buf);
    // The caller is not told that nothing was written.
    if (!record || distance > *record) {
        return;
    }
    uint8_t& byte = buf[*record - distance];
    byte = trelvik::SetBitField(byte, mask, value);
}

bool CFlashInfo_USB::CheckImage(ConstBytes buf) {
    if (buf.empty()) {
        return false;
    }
    // The side is recognised by address and size, not by content, so a copy of an image is refused
    // even when its bytes are equal. A failed search also clears the offset stored earlier.
    if (buf.data() == ImageData.data() && buf.size() == ImageData.size()) {
        ImageRecord = LocateRecord(buf);
        return ImageRecord.has_value();
    }
    if (buf.data() == FileData.data() && buf.size() == FileData.size()) {
        FileRecord = LocateRecord(buf);
        return FileRecord.has_value();
    }
    return false;
}

template <class Flow>
uint32_t CFlashInfo_USB::RunOperation(Flow flow, uint32_t successId) {
    // The FLASH form of the selection: the device is detected, and reset when it asks for it.
    uint32_t result = SelectOneDevice(/*detect=*/true);
    if (result != 0) {
        result = flow();
        // A raw library value other than 1 is passed on without a success message.
        trelvik::ReportSuccessOfOne(Reporter(), result, successId);
    }
    CloseDevice();
    return result;
}

uint32_t CFlashInfo_USB::Read() {
    return RunOperation(
        [this] { return ReadIntoDeviceImage([this](auto& image) { return FlashRead(image); }); },
        ids::kReadFlashSucceed);
}

uint32_t CFlashInfo_USB::FFU_Erase() {
    // Opened before RunOperation, so the trace also spans selecting and closing the device.
    CTraceScope scope(L"CFlashInfo::FFU_Erase", trelvik::kTraceDevice);
    return RunOperation([this] { return FlashErase(); }, ids::kEraseFlashSucceed);
}

uint32_t CFlashInfo_USB::Erase() {
    return FFU_Erase();
}

uint32_t CFlashInfo_USB::Update() {
    return RunOperation([this] { return FlashUpdate(ImageData); }, ids::kUpdateFlashSucceed);
}

uint32_t CFlashInfo_USB::Download() {
    // A download never erases the controller for an image that cannot be written.
    if (FileData.empty() || !CheckImage(FileData)) {
        Reporter().Failure(ids::kLoadFlashDataFail);
        return 0;
    }
    return RunOperation([this] { return FlashDownload(FileData); }, ids::kDownloadFlashSucceed);
}

uint32_t CFlashInfo_USB::DownloadFile(const std::wstring& path) {
    return trelvik::LoadAndDownload(*this, path, ids::kLoadFlashDataFail);
}

uint32_t CFlashInfo_USB::ReadToFile(const std::wstring& path) {
    return trelvik::ReadAndSave(*this, path);
}
