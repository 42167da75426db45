// What the dialogs read and write of the images of g_pDevTypeInfo. Each accessor answers the
// missing value when there is no target object or no image.
#pragma once

#include <cstdint>
#include <string>

enum class ImageSide { Device, File };

std::wstring GetDeviceInquiryVendor();
std::wstring GetDeviceInquiryProduct();
std::wstring GetDeviceInquiryRevision();
bool SetDeviceInquiryVendor(const std::wstring& text);
bool SetDeviceInquiryProduct(const std::wstring& text);
bool SetDeviceInquiryRevision(const std::wstring& text);
std::wstring GetDeviceLunString(uint32_t index);
bool SetDeviceLunString(uint32_t index, const std::wstring& text);
uint8_t GetDeviceConfigLength();

// Address modes of the advanced properties.
inline constexpr uint8_t kAddressFromLength = 0x73;    // offset counts from the record length
inline constexpr uint8_t kAddressBeforeRecord = 0xC9;  // offset counts back from the record
inline constexpr uint8_t kAddressBeforeRecord2 = 0xCA;
uint8_t GetPropertyBits(uint8_t mode, uint32_t offset, uint8_t mask);
void SetPropertyBits(uint8_t mode, uint32_t offset, uint8_t mask, uint8_t value);

namespace trelvik {

// The descriptor strings of either image.
std::wstring GetManufacturerOf(ImageSide side);
std::wstring GetProductOf(ImageSide side);
std::wstring GetSerialNumberOf(ImageSide side);
bool SetDescriptorStringsOf(ImageSide side, const std::wstring& manufacturer,
                            const std::wstring& product, const std::wstring& serial);
// LUN 1 to 4: the enable bit (0x80) of that LUN's card byte.
void SetDeviceLunEnable(uint32_t lun, uint8_t value);

}  // namespace trelvik
