// What the dialogs read and write of the images. Each accessor answers the missing value when
// there is no target object or no image.
#include "targets/DevTypeInfo.h"

namespace {

// A non-null result promises both a target object and a non-empty image, which is why callers use
// g_pDevTypeInfo without testing it again. The pointer refers to the target's own vector and must
// not be kept once the target is replaced.
std::vector<uint8_t>* SideData(ImageSide side) {
    if (!g_pDevTypeInfo) {
        return nullptr;
    }
    std::vector<uint8_t>& data =
        side == ImageSide::Device ? g_pDevTypeInfo->ImageData : g_pDevTypeInfo->FileData;
    return data.empty() ? nullptr : &data;
}

std::vector<uint8_t>* DeviceImage() {
    return SideData(ImageSide::Device);
}

// Takes a pointer to a CDevTypeInfo member, so one null test serves all the text getters. The
// missing value is the four-letter text NULL, not an empty string.
template <class Getter>
std::wstring TextOf(ImageSide side, Getter getter) {
    std::vector<uint8_t>* data = SideData(side);
    return data != nullptr ? ((*g_pDevTypeInfo).*getter)(*data) : std::wstring(L"NULL");
}

}  // namespace

std::wstring trelvik::GetManufacturerOf(ImageSide side) {
    return TextOf(side, &CDevTypeInfo::GetManufacturer);
}
std::wstring trelvik::GetProductOf(ImageSide side) {
    return TextOf(side, &CDevTypeInfo::GetProduct);
}
std::wstring trelvik::GetSerialNumberOf(ImageSide side) {
    return TextOf(side, &CDevTypeInfo::GetSerialNumber);
}

bool trelvik::SetDescriptorStringsOf(ImageSide side, const std::wstring& manufacturer,
                                     const std::wstring& product, const std::wstring& serial) {
    std::vector<uint8_t>* data = SideData(side);
    // The && stops at a null pointer, so the target is not dereferenced when there is none. The
    // strings are changed in the image in memory.
    return data != nullptr &&
           g_pDevTypeInfo->SetDescriptorStrings(*data, manufacturer, product, serial);
}

std::wstring GetDeviceInquiryVendor() {
    return TextOf(ImageSide::Device, &CDevTypeInfo::GetInquiryVendor);
}
std::wstring GetDeviceInquiryProduct() {
    return TextOf(ImageSide::Device, &CDevTypeInfo::GetInquiryProduct);
}
std::wstring GetDeviceInquiryRevision() {
    return TextOf(ImageSide::Device, &CDevTypeInfo::GetInquiryRevision);
}

bool SetDeviceInquiryVendor(const std::wstring& text) {
    std::vector<uint8_t>* data = DeviceImage();
    return data != nullptr && g_pDevTypeInfo->SetInquiryVendor(*data, text);
}
bool SetDeviceInquiryProduct(const std::wstring& text) {
    std::vector<uint8_t>* data = DeviceImage();
    return data != nullptr && g_pDevTypeInfo->SetInquiryProduct(*data, text);
}
bool SetDeviceInquiryRevision(const std::wstring& text) {
    std::vector<uint8_t>* data = DeviceImage();
    return data != nullptr && g_pDevTypeInfo->SetInquiryRevision(*data, text);
}

std::wstring GetDeviceLunString(uint32_t index) {
    std::vector<uint8_t>* data = DeviceImage();
    // Here a missing image gives an empty string, unlike the getters built on TextOf.
    return data != nullptr ? g_pDevTypeInfo->GetLunString(*data, index) : std::wstring();
}

bool SetDeviceLunString(uint32_t index, const std::wstring& text) {
    std::vector<uint8_t>* data = DeviceImage();
    return data != nullptr && g_pDevTypeInfo->SetLunString(*data, index, text);
}

uint8_t GetDeviceConfigLength() {
    std::vector<uint8_t>* data = DeviceImage();
    return data != nullptr ? g_pDevTypeInfo->GetConfigLength(*data) : 255;
}

void trelvik::SetDeviceLunEnable(uint32_t lun, uint8_t value) {
    std::vector<uint8_t>* data = DeviceImage();
    // LUNs count from 1, so 0 and 5 are ignored without notice.
    if (data != nullptr && lun >= 1 && lun <= 4) {
        g_pDevTypeInfo->SetLunCardBits(*data, lun, 0x80, value);
    }
}

// The mode decides where offset counts from. With a configuration length of 32, offset 4 means
// byte 36 in mode 0x73, the byte 4 before the record in modes 0xC9 and 0xCA, and byte 4 in other
// modes.
uint8_t GetPropertyBits(uint8_t mode, uint32_t offset, uint8_t mask) {
    std::vector<uint8_t>* data = DeviceImage();
    if (data == nullptr) {
        return 255;
    }
    switch (mode) {
        case kAddressFromLength:
            // The sum is formed in 32 bits and does not wrap at 256: offset 250 with length 32
            // gives 282.
            return g_pDevTypeInfo->GetBits(*data, offset + GetDeviceConfigLength(), mask);
        case kAddressBeforeRecord:
        case kAddressBeforeRecord2:
            return g_pDevTypeInfo->GetBitsBefore(*data, offset, mask);
        default:
            // An unlisted mode is not an error; its offset counts from the start of the image.
            return g_pDevTypeInfo->GetBits(*data, offset, mask);
    }
}

// Resolves addresses exactly as GetPropertyBits does. The two switches must change together, or a
// property would be written to one byte and read from another.
void SetPropertyBits(uint8_t mode, uint32_t offset, uint8_t mask, uint8_t value) {
    std::vector<uint8_t>* data = DeviceImage();
    if (data == nullptr) {
        return;
    }
    switch (mode) {
        case kAddressFromLength:
            // The length is asked for at each call, so a change to it moves the bytes that later
            // calls in this mode address.
            g_pDevTypeInfo->SetBits(*data, offset + GetDeviceConfigLength(), mask, value);
            break;
        case kAddressBeforeRecord:
        case kAddressBeforeRecord2:
            g_pDevTypeInfo->SetBitsBefore(*data, offset, mask, value);
            break;
        default:
            g_pDevTypeInfo->SetBits(*data, offset, mask, value);
            break;
    }
}
