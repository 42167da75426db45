#include "targets/EepromInfo.h"

#include <algorithm>
#include <array>
#include <vector>

#include "core/BuildTarget.h"
#include "core/Reports.h"
#include "core/StringTable.h"
#include "targets/ImageBytes.h"
#include "targets/TargetOperations.h"

namespace {

// Compared with bytes 0 and 1 joined high byte first, so an image starting 0x08 0x07 matches the
// first entry.
constexpr std::array<uint16_t, 6> kUsbFormatWords{0x0807, 0x0809, 0x080B, 0x1006, 0x1008, 0x100A};
constexpr std::array<uint8_t, 4> kPcieHeader{0x0C, 0x00, 0x0C, 0xAA};

}  // namespace

CEepromInfo::CEepromInfo(int32_t bus) : CDevTypeInfo(trelvik::kEeprom, bus) {
    RequireDeviceImageSize(kEepromImageSize, Kind().loadFailureId);
}

// ---- Device operations ------------------------------------------------------------------

uint32_t CEepromInfo::Read() {
    return RunOnOneDevice([this] {
        ReplaceImage(std::vector<uint8_t>(kEepromImageSize, 0xFF));
        uint32_t result = MP_ReadEeprom(ImageData);
        if (result == 0) {
            Reporter().Failure(ids::kReadEepromFail);
        }
        trelvik::ReportSuccessOfOne(Reporter(), result, ids::kReadEepromSucceed);
        return result;
    });
}

uint32_t CEepromInfo::ResetAfterWrite(uint32_t progress) {
    Reporter().Progress(progress);
    return ResetAndReopenOrReport(kResetSoftware);
}

uint32_t CEepromInfo::Erase() {
    // The block is made from the device image; without one, nothing says what the part should
    // hold, and 511 zeros would be written in its place.
    if (ImageData.empty()) {
        Reporter().Failure(ids::kEraseEepromFail);
        return 0;
    }
    return RunOnOneDevice([this] {
        uint32_t result = MP_WriteEepromBlock(ImageData);
        if (result == 0) {
            Reporter().Failure(ids::kEraseEepromFail);
            return result;
        }
        if (Bus() == trelvik::kUsb) {
            result = ResetAfterWrite(40);
        }
        trelvik::ReportSuccessOfOne(Reporter(), result, ids::kEraseEepromSucceed);
        return result;
    });
}

uint32_t CEepromInfo::WriteImage(std::span<const uint8_t> image, uint32_t successId) {
    // The device takes the size as 16 bits.
    const std::span<const uint8_t> data = image.first(static_cast<uint16_t>(image.size()));
    return RunOnOneDevice([&] {
        uint32_t result = MP_WriteEepromBlock(data);
        if (result == 0) {
            Reporter().Failure(ids::kEraseEepromFail);
            return result;
        }
        Reporter().Progress(30);
        result = MP_UpdateEeprom(data);
        if (result == 0) {
            Reporter().Failure(ids::kUpdateEepromDataFail);
            return result;
        }
        if (Bus() == trelvik::kUsb) {
            result = ResetAfterWrite(50);
        }
        trelvik::ReportSuccessOfOne(Reporter(), result, successId);
        return result;
    });
}

uint32_t CEepromInfo::Update() {
    // Nothing read or loaded yet: there is nothing to write, and a block of zeros is no update.
    if (ImageData.empty()) {
        Reporter().Failure(ids::kUpdateEepromDataFail);
        return 0;
    }
    return WriteImage(ImageData, ids::kUpdateEepromSucceed);
}

uint32_t CEepromInfo::Download() {
    // Never overwrite the part with nothing, or with an image this target cannot use.
    if (FileData.empty() || !CheckImage(FileData)) {
        Reporter().Failure(ids::kLoadEepromDataFail);
        return 0;
    }
    return WriteImage(FileData, ids::kDownloadEepromSucceed);
}

uint32_t CEepromInfo::DownloadFile(const std::wstring& path) {
    return trelvik::LoadAndDownload(*this, path, ids::kLoadEepromDataFail);
}

uint32_t CEepromInfo::ReadToFile(const std::wstring& path) {
    return trelvik::ReadAndSave(*this, path);
}

// ---- USB: the record at byte 0 ------------------------------------------------------------

std::optional<uint32_t> CEepromInfo_USB::RecordOffset(ConstBytes image) {
    // Offset 0 and no offset are different answers: an image with any bytes has its record at 0,
    // an empty one has no record.
    return image.empty() ? std::nullopt : std::optional<uint32_t>(0);
}

bool CEepromInfo_USB::CheckImage(ConstBytes buf) {
    if (buf.size() < 2) {
        return false;
    }
    // Needs the size test above, as both bytes are read. For example, 0x10 0x06 gives 0x1006,
    // which is in the list.
    const auto word = static_cast<uint16_t>(buf[0] << 8 | buf[1]);
    return std::find(kUsbFormatWords.begin(), kUsbFormatWords.end(), word) != kUsbFormatWords.end();
}

// ---- PCIe: the identifier entries ---------------------------------------------------------

bool CEepromInfo_PCIE::CheckImage(ConstBytes buf) {
    // The size test must come first, because std::equal reads four bytes from buf without knowing
    // where it ends. Only the header is compared, not the entries behind it.
    return buf.size() >= kPcieHeader.size() &&
           std::equal(kPcieHeader.begin(), kPcieHeader.end(), buf.begin());
}
