// .bin image files: the raw image bytes with nothing before or after, and the path rules for
// finding and creating them.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "targets/MpConfig.h"

namespace trelvik {

// True when the file was written with exactly these bytes; false for an empty path or image. The
// bytes replace an existing file only once they are all on the disk: a failed save leaves it as
// it was.
bool SaveImageFile(const std::wstring& path, std::span<const uint8_t> data);
// No image of any kind comes near this size (FLASH code is at most 64 KiB, EEPROM images are
// sized in 16 bits, EFUSE images in 8): a larger file is not an image, and is refused before it
// is read.
inline constexpr uint64_t kLargestImageFile = 1024 * 1024;

// Length in bytes (the low 32 bits); 0 when the path is empty or the file cannot be opened.
uint32_t GetImageFileLength(const std::wstring& path);
// True when buffer.size() bytes were read from the start of the file.
bool ReadImageFile(const std::wstring& path, std::span<uint8_t> buffer);
// A relative path is taken relative to the executable's folder. Always true.
bool MakeAbsolutePath(std::wstring& path);
// True when the path names an existing file: as it is typed, or else as a pattern (wildcards
// allowed) that matches exactly that one file, whose path then replaces it. A pattern matching
// several entries names none of them.
bool ResolveExistingFile(std::wstring& path);
// Creates every missing folder on the path (the last component is the file name and is not
// created). A relative path is taken relative to the current folder. False, after telling the
// operator, when a folder cannot be made.
bool EnsureDirectories(std::wstring& path);

// One sentence on why a file was not taken as an image ("The file is empty."); empty for
// ImageFileProblem::None. The window's box and the command line's line both say it.
std::wstring DescribeImageFileProblem(ImageFileProblem problem, std::optional<uint32_t> memorySize);
// The same as the command line's line: "<path>: the file is empty"; empty for None.
std::wstring FileProblemLine(const std::wstring& path, ImageFileProblem problem,
                             std::optional<uint32_t> memorySize);

// Names derived from the build target.
std::wstring UserSettingSection(int32_t storageKind, int32_t bus);              // "Kelvar%s_%s"
std::wstring PropertySection(int32_t storageKind, int32_t bus, uint8_t index);  // "..._%02X"
std::wstring MessageCaption(int32_t storageKind);                               // "Kelvar%s"
std::wstring DetailTitle(int32_t chipFamily);  // "Detail Config - %s"

}  // namespace trelvik
