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

#include "device/MpFlowFlash.h"
#include "targets/ConfigRecord.h"

// Why an image file was not taken.
enum class ImageFileProblem {
    None,        // loaded
    NoFile,      // no path, or no file of that name (nor one file matching it as a pattern)
    TooLarge,    // larger than any image could be
    WrongSize,   // not the one size of this kind's memory
    Empty,       // no bytes
    Unreadable,  // found but could not be read
    NoRecord,    // read, but the target does not accept it as an image
};

// The image store: both images, their paths and the records located in them.
class CMpConfig {
  public:
    std::wstring ImagePath;  // .bin file last loaded into the device image
    std::wstring FilePath;   // the download file
    std::vector<uint8_t> ImageData;
    std::vector<uint8_t> FileData;
    // Offsets of the configuration records located by the last CheckImage of each image.
    std::optional<uint32_t> ImageRecord;
    std::optional<uint32_t> FileRecord;

    uint32_t ImageSize() const { return static_cast<uint32_t>(ImageData.size()); }
    uint32_t FileSize() const { return static_cast<uint32_t>(FileData.size()); }
    std::span<uint8_t> Image() { return ImageData; }
    std::span<uint8_t> File() { return FileData; }

    // Replacing an image forgets the record located in the old one.
    void ReplaceImage(std::vector<uint8_t> data);
    void ReplaceFileImage(std::vector<uint8_t> data);

    // Read the file named by ImagePath / FilePath into the device / file image. The path member
    // keeps the absolute form. False when the path is empty, names no file, or the file is empty
    // or unreadable; a side whose file was found is then left empty. A kind whose memory has one
    // size refuses a device image file of another length: it reports its load failure and the
    // device image stays as it was, so no later Update writes or burns a wrongly sized image.
    bool LoadImageFile();
    bool LoadDownloadFile();
    // LoadDownloadFile with the reason of a refusal. A kind whose memory has one size also
    // refuses a download file of another length, and the file image is then left empty too.
    ImageFileProblem LoadDownloadFileFor(bool requireMemorySize);
    // The size a kind's memory has, when it has one (EEPROM, EFUSE).
    std::optional<uint32_t> MemorySize() const;
    // Why the last LoadImageFile did not take its file; None after a load.
    ImageFileProblem LastImageFileProblem() const { return lastImageFileProblem_; }
    // Empties an image side: afterwards nothing can be written from it.
    void ReleaseImage();
    void ReleaseFileImage();

  protected:
    // For the kinds whose memory has one size (EEPROM, EFUSE): the only length LoadImageFile
    // accepts, and the failure it reports for any other.
    void RequireDeviceImageSize(uint32_t size, uint32_t refusalId);

  private:
    struct DeviceImageSizeRule {
        uint32_t size;
        uint32_t refusalId;
    };
    std::optional<DeviceImageSizeRule> deviceImageSize_;
    ImageFileProblem lastImageFileProblem_ = ImageFileProblem::None;
};

// The target object. Subclasses differ only in their virtual operations, declared here in their
// fixed order with the behaviour of a class that does not override them.
class CDevTypeInfo : public CMpFlow_Flash, public CMpConfig {
  public:
    using Bytes = std::span<uint8_t>;
    using ConstBytes = std::span<const uint8_t>;

    // bus: 0 USB, 1 PCIe.
    explicit CDevTypeInfo(int32_t bus) : CMpFlow_Flash(bus) {}
    ~CDevTypeInfo() override = default;

    virtual uint16_t GetVid(ConstBytes buf);
    virtual uint16_t GetPid(ConstBytes buf);
    virtual void SetVid(Bytes buf, uint16_t value);
    virtual void SetPid(Bytes buf, uint16_t value);
    virtual std::wstring GetManufacturer(ConstBytes buf);
    virtual std::wstring GetProduct(ConstBytes buf);
    virtual std::wstring GetSerialNumber(ConstBytes buf);
    virtual bool SetDescriptorStrings(Bytes buf, const std::wstring& manufacturer,
                                      const std::wstring& product, const std::wstring& serial);
    virtual std::wstring GetInquiryVendor(ConstBytes buf);
    virtual std::wstring GetInquiryProduct(ConstBytes buf);
    virtual std::wstring GetInquiryRevision(ConstBytes buf);
    virtual bool SetInquiryVendor(Bytes buf, const std::wstring& text);
    virtual bool SetInquiryProduct(Bytes buf, const std::wstring& text);
    virtual bool SetInquiryRevision(Bytes buf, const std::wstring& text);
    virtual std::wstring GetLunString(ConstBytes buf, uint32_t index);
    virtual bool SetLunString(Bytes buf, uint32_t index, const std::wstring& text);
    virtual uint8_t GetConfigLength(ConstBytes buf);
    virtual void SetConfigLength(Bytes buf, uint8_t value);
    virtual uint8_t GetBits(ConstBytes buf, uint32_t offset, uint8_t mask);
    virtual void SetBits(Bytes buf, uint32_t offset, uint8_t mask, uint8_t value);
    virtual uint8_t GetInquiryMode(ConstBytes buf);
    virtual void SetInquiryMode(Bytes buf, uint8_t value);
    virtual uint8_t GetLunCardBits(ConstBytes buf, uint32_t lun, uint8_t mask);
    virtual void SetLunCardBits(Bytes buf, uint32_t lun, uint8_t mask, uint8_t value);
    virtual uint8_t GetBitsBefore(ConstBytes buf, uint32_t distance, uint8_t mask);
    virtual void SetBitsBefore(Bytes buf, uint32_t distance, uint8_t mask, uint8_t value);
    // Device operations answer 1 for success, 0 for a reported failure, or a raw library value.
    virtual uint32_t Read();
    virtual uint32_t Erase();
    virtual uint32_t Update();
    virtual uint32_t Download();
    virtual bool CheckImage(ConstBytes buf);
    virtual uint32_t DownloadFile(const std::wstring& path);
    virtual uint32_t ReadToFile(const std::wstring& path);

    // The string codec's state; every string operation rebuilds it from the image first.
    CEestrFormat EestrFormat;

  protected:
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

// ---- Lifecycle ----------------------------------------------------------------------------

// The one target object of the process.
extern std::unique_ptr<CDevTypeInfo> g_pDevTypeInfo;

// Makes the target object of a target code; null for a code without a target.
std::unique_ptr<CDevTypeInfo> MakeDevTypeInfo(uint32_t targetCode);
// The factory: replaces g_pDevTypeInfo with the object of the build's target code and makes the
// system-services holder when it is absent.
void CreateDevTypeInfo();
// Makes the system-services holder when it is absent, with what this system is (a 32-bit build on
// 64-bit Windows runs in emulation, which picks the driver tool's folder).
void CreateSystemServices();
void FreeDevTypeInfo(std::unique_ptr<CDevTypeInfo> object);
void ReleaseDevTypeInfo();

// ---- Default images -----------------------------------------------------------------------

// Resource id of the default image for a default-image key and tool variant; 0 = none.
uint32_t DefaultImageIdFor(uint32_t defaultImageKey, int32_t toolVariant);
// The same for the build target.
uint32_t GetDefaultImageId();
// Replaces the device image with a copy of the resource; nothing changes when there is none.
void LoadDefaultImage(CDevTypeInfo& target, uint32_t id);
// The build's default image, or an existing device image filled with 0xFF.
void PrepareDefaultImage(CDevTypeInfo& target);

// ---- Image accessors for the dialogs (on g_pDevTypeInfo) ------------------------------------

enum class ImageSide { Device, File };

std::wstring GetManufacturerOf(ImageSide side);
std::wstring GetProductOf(ImageSide side);
std::wstring GetSerialNumberOf(ImageSide side);
bool SetDescriptorStringsOf(ImageSide side, const std::wstring& manufacturer,
                            const std::wstring& product, const std::wstring& serial);
std::wstring GetDeviceInquiryVendor();
std::wstring GetDeviceInquiryProduct();
std::wstring GetDeviceInquiryRevision();
bool SetDeviceInquiryVendor(const std::wstring& text);
bool SetDeviceInquiryProduct(const std::wstring& text);
bool SetDeviceInquiryRevision(const std::wstring& text);
std::wstring GetDeviceLunString(uint32_t index);
bool SetDeviceLunString(uint32_t index, const std::wstring& text);
uint8_t GetDeviceConfigLength();
// LUN 1 to 4: the enable bit (0x80) of that LUN's card byte.
void SetDeviceLunEnable(uint32_t lun, uint8_t value);

// Address modes of the advanced properties.
inline constexpr uint8_t kAddressFromLength = 0x73;    // offset counts from the record length
inline constexpr uint8_t kAddressBeforeRecord = 0xC9;  // offset counts back from the record
inline constexpr uint8_t kAddressBeforeRecord2 = 0xCA;
uint8_t GetPropertyBits(uint8_t mode, uint32_t offset, uint8_t mask);
void SetPropertyBits(uint8_t mode, uint32_t offset, uint8_t mask, uint8_t value);
