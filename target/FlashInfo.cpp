/*
 * Edits the configuration record inside a flash image and runs the flash operations on one USB
 * controller. Most accessors find the record with LocatedRecord and pass its bytes to EestrFormat,
 * which copes with an empty span when there is no record. GetBitsBefore and SetBitsBefore reach
 * bytes ahead of the record, so they index the whole image instead. Device operations share
 * RunOperation, and Download first has CheckImage accept the file image.
 */
#include "target/FlashInfo.h"

#include "app/Notify.h"
#include "app/TraceLog.h"
#include "target/BitField.h"
#include "target/RecordSearch.h"
#include "target/StringTable.h"
#include "target/TargetOperations.h"

// Without a record the result is 0xFFFF. The record stores the high byte first, unlike the fuses:
// 12 34 at offset 2 gives 0x1234.
uint16_t CFlashInfo_USB::GetVid(ConstBytes buf) {
    return EestrFormat.GetVid(LocatedRecord(buf));
}
uint16_t CFlashInfo_USB::GetPid(ConstBytes buf) {
    return EestrFormat.GetPid(LocatedRecord(buf));
}
void CFlashInfo_USB::SetVid(Bytes buf, uint16_t value) {
    EestrFormat.SetVid(LocatedRecord(buf), value);
}
void CFlashInfo_USB::SetPid(Bytes buf, uint16_t value) {
    EestrFormat.SetPid(LocatedRecord(buf), value);
}

std::wstring CFlashInfo_USB::GetManufacturer(ConstBytes buf) {
    return EestrFormat.GetManufacturer(LocatedRecord(buf));
}
std::wstring CFlashInfo_USB::GetProduct(ConstBytes buf) {
    return EestrFormat.GetProduct(LocatedRecord(buf));
}
std::wstring CFlashInfo_USB::GetSerialNumber(ConstBytes buf) {
    return EestrFormat.GetSerialNumber(LocatedRecord(buf));
}

bool CFlashInfo_USB::SetDescriptorStrings(Bytes buf, const std::wstring& manufacturer,
                                          const std::wstring& product, const std::wstring& serial) {
    Bytes record = LocatedRecord(buf);
    // Without a record there is nothing to refuse.
    return record.empty() ||
           EestrFormat.SetDescriptorStrings(record, manufacturer, product, serial);
}

// Inquiry fields are placed by the record's length byte. With a length of 64 the vendor starts at
// 64 - 28 = 36, the product at 44 and the revision at 60.
std::wstring CFlashInfo_USB::GetInquiryVendor(ConstBytes buf) {
    return EestrFormat.GetInquiryVendor(LocatedRecord(buf));
}
std::wstring CFlashInfo_USB::GetInquiryProduct(ConstBytes buf) {
    return EestrFormat.GetInquiryProduct(LocatedRecord(buf));
}
std::wstring CFlashInfo_USB::GetInquiryRevision(ConstBytes buf) {
    return EestrFormat.GetInquiryRevision(LocatedRecord(buf));
}
// False without a record, unlike SetDescriptorStrings. Text over 8 bytes is cut and shorter text
// is padded with spaces.
bool CFlashInfo_USB::SetInquiryVendor(Bytes buf, const std::wstring& text) {
    return EestrFormat.SetInquiryVendor(LocatedRecord(buf), text);
}
bool CFlashInfo_USB::SetInquiryProduct(Bytes buf, const std::wstring& text) {
    return EestrFormat.SetInquiryProduct(LocatedRecord(buf), text);
}
bool CFlashInfo_USB::SetInquiryRevision(Bytes buf, const std::wstring& text) {
    return EestrFormat.SetInquiryRevision(LocatedRecord(buf), text);
}

// A missing record or an index out of range gives empty text here, not "NULL".
std::wstring CFlashInfo_USB::GetLunString(ConstBytes buf, uint32_t index) {
    return EestrFormat.GetLunString(LocatedRecord(buf), index);
}
bool CFlashInfo_USB::SetLunString(Bytes buf, uint32_t index, const std::wstring& text) {
    Bytes record = LocatedRecord(buf);
    return record.empty() || EestrFormat.SetLunString(record, index, text);
}

uint8_t CFlashInfo_USB::GetConfigLength(ConstBytes buf) {
    return EestrFormat.GetConfigLength(LocatedRecord(buf));
}
// Only the byte itself changes. The string area, inquiry fields and card bytes are all found from
// it, so set the length before writing any of them.
void CFlashInfo_USB::SetConfigLength(Bytes buf, uint8_t value) {
    EestrFormat.SetConfigLength(LocatedRecord(buf), value);
}
uint8_t CFlashInfo_USB::GetBits(ConstBytes buf, uint32_t offset, uint8_t mask) {
    return EestrFormat.GetBits(LocatedRecord(buf), offset, mask);
}
void CFlashInfo_USB::SetBits(Bytes buf, uint32_t offset, uint8_t mask, uint8_t value) {
    EestrFormat.SetBits(LocatedRecord(buf), offset, mask, value);
}
uint8_t CFlashInfo_USB::GetInquiryMode(ConstBytes buf) {
    return EestrFormat.GetInquiryMode(LocatedRecord(buf));
}
// The mode is the high half of its byte and the low half is kept: writing 3 over 0x2F gives 0x3F.
void CFlashInfo_USB::SetInquiryMode(Bytes buf, uint8_t value) {
    EestrFormat.SetInquiryMode(LocatedRecord(buf), value);
}
// Card bytes are not evenly spaced: LUN 0 to 4 lie 0, 1, 2, 6 and 10 bytes after the offset given
// by the length byte. A higher LUN reads 255.
uint8_t CFlashInfo_USB::GetLunCardBits(ConstBytes buf, uint32_t lun, uint8_t mask) {
    return EestrFormat.GetLunCardBits(LocatedRecord(buf), lun, mask);
}
void CFlashInfo_USB::SetLunCardBits(Bytes buf, uint32_t lun, uint8_t mask, uint8_t value) {
    EestrFormat.SetLunCardBits(LocatedRecord(buf), lun, mask, value);
}

uint8_t CFlashInfo_USB::GetBitsBefore(ConstBytes buf, uint32_t distance, uint8_t mask) {
    std::optional<uint32_t> record = LocateRecord(buf);
    // A distance reaching before the image's start touches nothing.
    if (!record || distance > *record) {
        return 255;
    }
    // The test above keeps this unsigned subtraction from wrapping. With the record at 256,
    // distance 16 reads byte 240 and distance 0 the record's first byte.
    return trelvik::GetBitField(buf[*record - distance], mask);
}

void CFlashInfo_USB::SetBitsBefore(Bytes buf, uint32_t distance, uint8_t mask, uint8_t value) {
    std::optional<uint32_t> record = LocateRecord(buf);
    if (!record || distance > *record) {
        return;
    }
    uint8_t& byte = buf[*record - distance];
    // Bits outside the mask survive: 0x0F with mask 0xC0 and value 1 becomes 0x4F.
    byte = trelvik::SetBitField(byte, mask, value);
}

bool CFlashInfo_USB::CheckImage(ConstBytes buf) {
    // Must come first: an empty span could otherwise match an image buffer that is itself empty.
    if (buf.empty()) {
        return false;
    }
    // The buffer is recognised by address and size, not by content, so a copy of a good image is
    // refused. The position found is stored with the matching image, and a failed search clears
    // the old one.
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
        trelvik::ReportSuccessOfOne(result, successId);
    }
    // Reached after a failed selection too, so every return closes the device.
    CloseDevice();
    return result;
}

uint32_t CFlashInfo_USB::Read() {
    return RunOperation([this] { return FlashRead(); }, ids::kReadFlashSucceed);
}

uint32_t CFlashInfo_USB::FFU_Erase() {
    CTraceScope scope(L"CFlashInfo::FFU_Erase", kTraceDevice);
    return RunOperation([this] { return FlashErase(); }, ids::kEraseFlashSucceed);
}

uint32_t CFlashInfo_USB::Erase() {
    return FFU_Erase();
}

uint32_t CFlashInfo_USB::Update() {
    return RunOperation([this] { return FlashUpdate(); }, ids::kUpdateFlashSucceed);
}

// Besides refusing a bad image, CheckImage sets FileRecord for the bytes about to be written.
uint32_t CFlashInfo_USB::Download() {
    // A download never erases the controller for an image that cannot be written.
    if (FileData.empty() || !CheckImage(FileData)) {
        ReportFailure(ids::kLoadFlashDataFail);
        return 0;
    }
    return RunOperation([this] { return FlashDownload(); }, ids::kDownloadFlashSucceed);
}

uint32_t CFlashInfo_USB::DownloadFile(const std::wstring& path) {
    return trelvik::LoadAndDownload(*this, path, ids::kLoadFlashDataFail);
}

uint32_t CFlashInfo_USB::ReadToFile(const std::wstring& path) {
    return trelvik::ReadAndSave(*this, path);
}
