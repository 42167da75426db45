// The image store of the target object: the device image and the file image, the paths they came
// from and the configuration records located in them. It knows nothing of the device.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/Reports.h"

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
    // That failure goes to `reports`.
    bool LoadImageFile(trelvik::Reports& reports);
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
