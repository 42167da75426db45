#include "targets/DevTypeInfo.h"

#include "core/Reports.h"
#include "core/StringTable.h"

namespace {

// The same text the record codec gives for a field outside its span, so callers meet one missing
// value from both.
constexpr const wchar_t* kMissingText = L"NULL";

// (A): an operation this target does not have reports "Not Support!" like any failure.
uint32_t ReportNotSupported(trelvik::Reports& reports) {
    reports.Failure(ids::kNotSupport);
    return 0;
}

// (B): the file operations record it without a message, even with a window.
uint32_t RecordNotSupported() {
    g_dwErrorCode = ids::kNotSupport;
    return 0;
}

}  // namespace

uint16_t CDevTypeInfo::GetVid(ConstBytes) {
    return 0xFFFF;
}
uint16_t CDevTypeInfo::GetPid(ConstBytes) {
    return 0xFFFF;
}
void CDevTypeInfo::SetVid(Bytes, uint16_t) {}
void CDevTypeInfo::SetPid(Bytes, uint16_t) {}
std::wstring CDevTypeInfo::GetManufacturer(ConstBytes) {
    return kMissingText;
}
std::wstring CDevTypeInfo::GetProduct(ConstBytes) {
    return kMissingText;
}
std::wstring CDevTypeInfo::GetSerialNumber(ConstBytes) {
    return kMissingText;
}
bool CDevTypeInfo::SetDescriptorStrings(Bytes, const std::wstring&, const std::wstring&,
                                        const std::wstring&) {
    return false;
}
std::wstring CDevTypeInfo::GetInquiryVendor(ConstBytes) {
    return kMissingText;
}
std::wstring CDevTypeInfo::GetInquiryProduct(ConstBytes) {
    return kMissingText;
}
std::wstring CDevTypeInfo::GetInquiryRevision(ConstBytes) {
    return kMissingText;
}
bool CDevTypeInfo::SetInquiryVendor(Bytes, const std::wstring&) {
    return false;
}
bool CDevTypeInfo::SetInquiryProduct(Bytes, const std::wstring&) {
    return false;
}
bool CDevTypeInfo::SetInquiryRevision(Bytes, const std::wstring&) {
    return false;
}
std::wstring CDevTypeInfo::GetLunString(ConstBytes, uint32_t) {
    return {};
}
bool CDevTypeInfo::SetLunString(Bytes, uint32_t, const std::wstring&) {
    return false;
}
uint8_t CDevTypeInfo::GetConfigLength(ConstBytes) {
    return 255;
}
void CDevTypeInfo::SetConfigLength(Bytes, uint8_t) {}
uint8_t CDevTypeInfo::GetBits(ConstBytes, uint32_t, uint8_t) {
    return 255;
}
void CDevTypeInfo::SetBits(Bytes, uint32_t, uint8_t, uint8_t) {}
uint8_t CDevTypeInfo::GetInquiryMode(ConstBytes) {
    return 255;
}
void CDevTypeInfo::SetInquiryMode(Bytes, uint8_t) {}
uint8_t CDevTypeInfo::GetLunCardBits(ConstBytes, uint32_t, uint8_t) {
    return 255;
}
void CDevTypeInfo::SetLunCardBits(Bytes, uint32_t, uint8_t, uint8_t) {}
uint8_t CDevTypeInfo::GetBitsBefore(ConstBytes, uint32_t, uint8_t) {
    return 255;
}
void CDevTypeInfo::SetBitsBefore(Bytes, uint32_t, uint8_t, uint8_t) {}
uint32_t CDevTypeInfo::Read() {
    return ReportNotSupported(Reporter());
}
uint32_t CDevTypeInfo::Erase() {
    return ReportNotSupported(Reporter());
}
uint32_t CDevTypeInfo::Update() {
    return ReportNotSupported(Reporter());
}
uint32_t CDevTypeInfo::Download() {
    return ReportNotSupported(Reporter());
}
bool CDevTypeInfo::CheckImage(ConstBytes) {
    return false;
}
uint32_t CDevTypeInfo::DownloadFile(const std::wstring&) {
    return RecordNotSupported();
}
uint32_t CDevTypeInfo::ReadToFile(const std::wstring&) {
    return RecordNotSupported();
}

std::vector<trelvik::TargetTable::AttachedController> CDevTypeInfo::ListControllers() {
    std::vector<AttachedController> attached;
    for (const CKxFun::ListedController& listed : CKxFun::ListControllers()) {
        attached.push_back({listed.location, listed.productId, listed.productIdRead});
    }
    return attached;
}
