// The program's string table: every result and error that any part reports carries one of these
// identifiers, and the operator sees its text.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace ids {
inline constexpr uint32_t kAboutMenu = 101;
inline constexpr uint32_t kNotSupport = 41500;
inline constexpr uint32_t kLoadKxLibFail = 41501;
inline constexpr uint32_t kLoadKxFunFail = 41502;
inline constexpr uint32_t kDetectDeviceFail = 41511;
inline constexpr uint32_t kResetDeviceFail = 41512;
inline constexpr uint32_t kMoreThanOneDevice = 41513;
inline constexpr uint32_t kTooManyCharacters = 41522;
inline constexpr uint32_t kSaveImageFileFail = 41523;
inline constexpr uint32_t kLoadEfuseDataFail = 41601;
inline constexpr uint32_t kEfuseDataInvalid = 41602;
inline constexpr uint32_t kEfuseInitialValueInvalid = 41603;
inline constexpr uint32_t kReadEfuseFail = 41604;
inline constexpr uint32_t kUpdateEfuseDataFail = 41606;
inline constexpr uint32_t kReadEfuseSucceed = 41651;
inline constexpr uint32_t kUpdateEfuseSucceed = 41653;
inline constexpr uint32_t kDownloadEfuseSucceed = 41654;
inline constexpr uint32_t kLoadFlashDataFail = 41701;
inline constexpr uint32_t kGetCodeSizeFail = 41702;
inline constexpr uint32_t kReadFlashFail = 41704;
inline constexpr uint32_t kEraseFlashFail = 41705;
inline constexpr uint32_t kUpdateFlashDataFail = 41706;
inline constexpr uint32_t kGetDownloadModeFail = 41743;
inline constexpr uint32_t kDownloadModeUnknown = 41744;
inline constexpr uint32_t kReadFlashSucceed = 41751;
inline constexpr uint32_t kEraseFlashSucceed = 41752;
inline constexpr uint32_t kUpdateFlashSucceed = 41753;
inline constexpr uint32_t kDownloadFlashSucceed = 41754;
inline constexpr uint32_t kLoadEepromDataFail = 41801;
inline constexpr uint32_t kReadEepromFail = 41804;
inline constexpr uint32_t kEraseEepromFail = 41805;
inline constexpr uint32_t kUpdateEepromDataFail = 41806;
inline constexpr uint32_t kReadEepromSucceed = 41851;
inline constexpr uint32_t kEraseEepromSucceed = 41852;
inline constexpr uint32_t kUpdateEepromSucceed = 41853;
inline constexpr uint32_t kDownloadEepromSucceed = 41854;
inline constexpr uint32_t kCardAbsent = 41901;
inline constexpr uint32_t kCardTypeWrong = 41902;
inline constexpr uint32_t kGetBusWidthFail = 41903;
inline constexpr uint32_t kCheckBusWidthFail = 41904;
inline constexpr uint32_t kShortKindNameBase = 42000;  // + storage kind
inline constexpr uint32_t kKindNameBase = 42010;       // + storage kind
inline constexpr uint32_t kBusNameBase = 42020;        // + bus
inline constexpr uint32_t kChipNameBase = 42050;       // + chip family
// Production: serial numbers and the production log.
inline constexpr uint32_t kProductionSettingsInvalid = 43000;
inline constexpr uint32_t kSerialRangeUsedUp = 43001;
inline constexpr uint32_t kSerialDoesNotFit = 43002;
inline constexpr uint32_t kProductionLogNotWritable = 43003;
inline constexpr uint32_t kNoSerialNumberString = 43004;
// [Trelvik Backup] holds a value that is no number, or a line that is none of its settings.
inline constexpr uint32_t kBackupSettingsInvalid = 43005;
// -C: the controller read back is not the file's image.
inline constexpr uint32_t kControllerDiffers = 43020;
// The window's Download: the file loaded is no longer on disk to compare with.
inline constexpr uint32_t kDownloadFileGone = 43030;
inline constexpr uint32_t kDownloadFileUnreadable = 43035;  // low byte of its own
// --at <location>: no controller answers at that USB port path.
inline constexpr uint32_t kNoControllerAtLocation = 43040;  // low byte of its own
// The line database ([Trelvik Line]).
inline constexpr uint32_t kLineSettingsInvalid = 43050;
inline constexpr uint32_t kLinePasswordInConfiguration = 43051;
inline constexpr uint32_t kLineUnreachable = 43052;
// The database holds another serial scheme than the station's, or none yet (--line-init).
inline constexpr uint32_t kLineSchemeRefused = 43053;
// --line-sync: records made offline are still waiting for the database.
inline constexpr uint32_t kLineRecordsWaiting = 43054;
// A station with "Job" set: the image is not the one the job approved (or there is no such job).
inline constexpr uint32_t kLineImageNotApproved = 43055;
// --line-approve: the job's name is taken by another image.
inline constexpr uint32_t kLineJobTaken = 43056;
}  // namespace ids

namespace trelvik {

struct StringEntry {
    uint32_t id;
    const wchar_t* text;
};

// The whole table, in identifier order.
std::span<const StringEntry> StringTable();

// The text of an identifier; empty for an identifier without text.
std::wstring LoadStringText(uint32_t id);

// Names derived from the build target.
std::wstring ShortKindName(int32_t storageKind);  // "Efuse", "FF", "EE", "SF"
std::wstring KindName(int32_t storageKind);       // "EFUSE", "FLASH", ...
std::wstring BusName(int32_t bus);                // "USB", "PCIE"
std::wstring ChipName(int32_t chipFamily);        // "KX100" ... "KX400"

}  // namespace trelvik
