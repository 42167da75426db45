#include "targets/ImageFiles.h"

#include <cwchar>
#include <cwctype>
#include <new>
#include <vector>

#include "core/BuildTarget.h"
#include "core/Reports.h"
#include "core/StringTable.h"
#include "platform/Files.h"
#include "platform/Paths.h"
#include "platform/Seams.h"
#include "targets/DevTypeInfo.h"

namespace trelvik {

bool SaveImageFile(const std::wstring& path, std::span<const uint8_t> data) {
    if (path.empty() || data.empty()) {
        return false;
    }
    // Never truncated in place: a full disk or a kill half-way leaves the old file whole.
    return platform::ReplaceFileAtomically(path, data);
}

uint32_t GetImageFileLength(const std::wstring& path) {
    return path.empty() ? 0 : static_cast<uint32_t>(platform::FileLength(path));
}

bool ReadImageFile(const std::wstring& path, std::span<uint8_t> buffer) {
    if (path.empty() || buffer.empty()) {
        return false;
    }
    return platform::ReadFilePrefix(path, buffer);
}

bool MakeAbsolutePath(std::wstring& path) {
    platform::NormalizeSeparators(path);
    if (path.empty() || !platform::IsAbsolutePath(path)) {
        path = platform::ExecutableFolder() + path;
    }
    return true;
}

bool ResolveExistingFile(std::wstring& path) {
    platform::NormalizeSeparators(path);
    // A name that exists as typed wins, so brackets in a file name are not read as a pattern.
    if (platform::Inspect(path) == platform::EntryKind::File) {
        return true;
    }
    // Whichever of several matches came first would be programmed without the operator ever
    // seeing which: a pattern must name one file.
    std::vector<std::wstring> matches = platform::GlobMatches(path);
    if (matches.size() != 1 || platform::Inspect(matches.front()) != platform::EntryKind::File) {
        return false;
    }
    path = std::move(matches.front());
    return true;
}

bool EnsureDirectories(std::wstring& path) {
    const wchar_t separator = platform::PathSeparator();
    platform::NormalizeSeparators(path);
    if (path.empty() || !platform::IsAbsolutePath(path)) {
        path = platform::CurrentFolder() + separator + path;
    }
    // Behind the root: the root itself always exists.
    size_t position = 1;
    for (;;) {
        size_t next = path.find(separator, position);
        if (next == std::wstring::npos) {
            return true;
        }
        std::wstring prefix = path.substr(0, next);
        position = next + 1;
        if (prefix.empty() || platform::Inspect(prefix) == platform::EntryKind::Folder) {
            continue;
        }
        if (!platform::CreateFolder(prefix)) {
            platform::ShowMessage(L"Create Directory (" + prefix + separator + L") : Failed !",
                                  MessageCaption(g_nStorageKind));
            return false;
        }
    }
}

std::wstring UserSettingSection(int32_t storageKind, int32_t bus) {
    return L"Kelvar" + ShortKindName(storageKind) + L"_" + BusName(bus);
}

std::wstring PropertySection(int32_t storageKind, int32_t bus, uint8_t index) {
    wchar_t hex[3];
    std::swprintf(hex, 3, L"%02X", static_cast<unsigned>(index));
    return UserSettingSection(storageKind, bus) + L"_" + hex;
}

std::wstring DescribeImageFileProblem(ImageFileProblem problem,
                                      std::optional<uint32_t> memorySize) {
    switch (problem) {
        case ImageFileProblem::None:
            return L"";
        case ImageFileProblem::NoFile:
            return L"The file does not exist (or its name matches several files).";
        case ImageFileProblem::TooLarge:
            return L"The file is larger than " + std::to_wstring(kLargestImageFile / 1024) +
                   L" KiB, far more than any image.";
        case ImageFileProblem::WrongSize:
            return L"The file's size is not the memory's size of " +
                   std::to_wstring(memorySize.value_or(0)) + L" bytes.";
        case ImageFileProblem::Empty:
            return L"The file is empty.";
        case ImageFileProblem::Unreadable:
            return L"The file could not be read.";
        case ImageFileProblem::NoRecord:
            return L"The file holds no valid configuration record.";
    }
    return L"";
}

std::wstring FileProblemLine(const std::wstring& path, ImageFileProblem problem,
                             std::optional<uint32_t> memorySize) {
    std::wstring sentence = DescribeImageFileProblem(problem, memorySize);
    if (sentence.empty()) {
        return sentence;
    }
    sentence[0] = static_cast<wchar_t>(std::towlower(sentence[0]));
    if (sentence.ends_with(L'.')) {
        sentence.pop_back();
    }
    return path + L": " + sentence;
}

std::wstring MessageCaption(int32_t storageKind) {
    return L"Kelvar" + ShortKindName(storageKind);
}

std::wstring DetailTitle(int32_t chipFamily) {
    return L"Detail Config - " + ChipName(chipFamily);
}

}  // namespace trelvik

namespace {

// The one loading procedure of both image sides. With an exact size, a file of another length
// is refused before anything is released.
ImageFileProblem LoadSide(std::wstring& path, std::vector<uint8_t>& data,
                          std::optional<uint32_t>& record, std::optional<uint32_t> exactSize) {
    using namespace trelvik;
    if (path.empty()) {
        return ImageFileProblem::NoFile;
    }
    MakeAbsolutePath(path);
    if (!ResolveExistingFile(path)) {
        return ImageFileProblem::NoFile;
    }
    // Measured in full, before anything is released or read: a file of several gigabytes would
    // otherwise be read whole (or, past 4 GiB, taken for its low 32 bits).
    const uint64_t fileLength = trelvik::platform::FileLength(path);
    if (exactSize && fileLength != *exactSize) {
        return ImageFileProblem::WrongSize;
    }
    if (fileLength > kLargestImageFile) {
        return ImageFileProblem::TooLarge;
    }
    data.clear();
    data.shrink_to_fit();
    record.reset();
    uint32_t length = GetImageFileLength(path);
    if (length == 0) {
        return fileLength == 0 ? ImageFileProblem::Empty : ImageFileProblem::Unreadable;
    }
    std::vector<uint8_t> buffer;
    try {
        buffer.resize(length);
    } catch (const std::bad_alloc&) {
        return ImageFileProblem::Unreadable;
    }
    if (!ReadImageFile(path, buffer)) {
        // The side stays empty rather than holding bytes that were never read.
        return ImageFileProblem::Unreadable;
    }
    data = std::move(buffer);
    return ImageFileProblem::None;
}

}  // namespace

bool CMpConfig::LoadImageFile(trelvik::Reports& reports) {
    std::optional<uint32_t> exactSize;
    if (deviceImageSize_) {
        exactSize = deviceImageSize_->size;
    }
    const ImageFileProblem problem = LoadSide(ImagePath, ImageData, ImageRecord, exactSize);
    lastImageFileProblem_ = problem;
    if (problem == ImageFileProblem::WrongSize) {
        // The one failure the operator is told of here: the file exists but can never be this
        // memory's image. The others are seen in what the image holds afterwards.
        reports.Failure(deviceImageSize_->refusalId);
    }
    return problem == ImageFileProblem::None;
}

bool CMpConfig::LoadDownloadFile() {
    return LoadSide(FilePath, FileData, FileRecord, std::nullopt) == ImageFileProblem::None;
}

ImageFileProblem CMpConfig::LoadDownloadFileFor(bool requireMemorySize) {
    const ImageFileProblem problem =
        LoadSide(FilePath, FileData, FileRecord, requireMemorySize ? MemorySize() : std::nullopt);
    if (problem != ImageFileProblem::None) {
        ReleaseFileImage();
    }
    return problem;
}

std::optional<uint32_t> CMpConfig::MemorySize() const {
    if (deviceImageSize_) {
        return deviceImageSize_->size;
    }
    return std::nullopt;
}

void CMpConfig::ReleaseImage() {
    ImageData.clear();
    ImageData.shrink_to_fit();
    ImageRecord.reset();
}

void CMpConfig::ReleaseFileImage() {
    FileData.clear();
    FileData.shrink_to_fit();
    FileRecord.reset();
}

void CMpConfig::RequireDeviceImageSize(uint32_t size, uint32_t refusalId) {
    deviceImageSize_ = DeviceImageSizeRule{size, refusalId};
}

void CMpConfig::ReplaceImage(std::vector<uint8_t> data) {
    ImageData = std::move(data);
    ImageRecord.reset();
}

void CMpConfig::ReplaceFileImage(std::vector<uint8_t> data) {
    FileData = std::move(data);
    FileRecord.reset();
}
