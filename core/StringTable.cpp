/*
 * Holds the fixed texts the operator sees and finds them by identifier. The table is a constant
 * array ordered by identifier, and that order is checked when the program is built because
 * LoadStringText searches it by halving. The name functions add a kind, bus or chip number to the
 * base of its block of identifiers and go through the same lookup. An identifier without an entry
 * gives an empty string and no error. Nothing here changes at run time, so the functions can be
 * called in any order and from any thread.
 */
#include "core/StringTable.h"

#include <algorithm>
#include <array>

namespace trelvik {

namespace {

// Entries must stand in ascending order of identifier, so a new one goes at its numeric place and
// not simply at the end. The array's length is deduced from the list and needs no separate count.
// Entries made from a base plus a number follow the numbering of the value they name: a new chip
// name, for example, needs the offset equal to its chip family number.
constexpr std::array kStrings{
    StringEntry{ids::kAboutMenu, L"&About Trelvik..."},
    StringEntry{ids::kNotSupport, L"Not Support!"},
    StringEntry{ids::kLoadKxLibFail, L"Load KX Lib Fail!"},
    StringEntry{ids::kLoadKxFunFail, L"Load KX Fun Fail!"},
    StringEntry{ids::kDetectDeviceFail,
                L"Detect Device Fail!\n\nPlease Insert Card Reader or Insert one Card if "
                L"auto-delink function is enable."},
    StringEntry{ids::kResetDeviceFail,
                L"Reset Device Fail!\n\nPlease Insert one Card if auto-delink function is enable."},
    StringEntry{ids::kMoreThanOneDevice, L"Detected more than one device!"},
    StringEntry{ids::kTooManyCharacters, L"Too many characters to be download!"},
    StringEntry{ids::kSaveImageFileFail, L"Save Image File Fail!"},
    StringEntry{ids::kLoadEfuseDataFail, L"Load EFUSE Data Fail!"},
    StringEntry{ids::kEfuseDataInvalid, L"EFUSE Data is invalid!"},
    StringEntry{ids::kEfuseInitialValueInvalid, L"Initial Value of EFUSE is invalid!"},
    StringEntry{ids::kReadEfuseFail, L"Read EFUSE Fail!"},
    StringEntry{ids::kUpdateEfuseDataFail, L"Update EFUSE Data Fail!"},
    StringEntry{ids::kReadEfuseSucceed, L"Read EFUSE Code Succeed."},
    StringEntry{ids::kUpdateEfuseSucceed, L"Update EFUSE Code Succeed."},
    StringEntry{ids::kDownloadEfuseSucceed, L"Download EFUSE Code Succeed."},
    StringEntry{ids::kLoadFlashDataFail, L"Load Flash Data Fail!"},
    StringEntry{ids::kGetCodeSizeFail, L"Get Code Size Fail!"},
    StringEntry{ids::kReadFlashFail, L"Read Flash Fail!"},
    StringEntry{ids::kEraseFlashFail, L"Erase Flash Fail!"},
    StringEntry{ids::kUpdateFlashDataFail, L"Update Flash Data Fail!"},
    StringEntry{ids::kGetDownloadModeFail, L"Get Download Mode Fail!"},
    StringEntry{ids::kDownloadModeUnknown, L"Download Mode is Unknown!"},
    StringEntry{ids::kReadFlashSucceed, L"Read Flash Code Succeed."},
    StringEntry{ids::kEraseFlashSucceed, L"Erase Flash Code Succeed."},
    StringEntry{ids::kUpdateFlashSucceed, L"Update Flash Code Succeed."},
    StringEntry{ids::kDownloadFlashSucceed, L"Download Flash Code Succeed."},
    StringEntry{ids::kLoadEepromDataFail, L"Load EEPROM Data Fail!"},
    StringEntry{ids::kReadEepromFail, L"Read EEPROM Fail!"},
    StringEntry{ids::kEraseEepromFail, L"Erase EEPROM Fail!"},
    StringEntry{ids::kUpdateEepromDataFail, L"Update EEPROM Data Fail!"},
    StringEntry{ids::kReadEepromSucceed, L"Read EEPROM Code Succeed."},
    StringEntry{ids::kEraseEepromSucceed, L"Erase EEPROM Code Succeed."},
    StringEntry{ids::kUpdateEepromSucceed, L"Update EEPROM Code Succeed."},
    StringEntry{ids::kDownloadEepromSucceed, L"Download EEPROM Code Succeed."},
    StringEntry{ids::kCardAbsent, L"Card is Absent!"},
    StringEntry{ids::kCardTypeWrong, L"Card Type is Wrong!"},
    StringEntry{ids::kGetBusWidthFail, L"Get Bus Width Fail!"},
    StringEntry{ids::kCheckBusWidthFail, L"Check Bus Width Fail!"},
    StringEntry{ids::kShortKindNameBase + 0, L"Efuse"},
    StringEntry{ids::kShortKindNameBase + 1, L"FF"},
    StringEntry{ids::kShortKindNameBase + 2, L"EE"},
    StringEntry{ids::kShortKindNameBase + 3, L"SF"},
    StringEntry{ids::kKindNameBase + 0, L"EFUSE"},
    StringEntry{ids::kKindNameBase + 1, L"FLASH"},
    StringEntry{ids::kKindNameBase + 2, L"EEPROM"},
    StringEntry{ids::kKindNameBase + 3, L"Serial Flash"},
    StringEntry{ids::kBusNameBase + 0, L"USB"},
    StringEntry{ids::kBusNameBase + 1, L"PCIE"},
    StringEntry{ids::kChipNameBase + 0, L"KX100"},
    StringEntry{ids::kChipNameBase + 1, L"KX200"},
    StringEntry{ids::kChipNameBase + 2, L"KX210 VB"},
    StringEntry{ids::kChipNameBase + 3, L"KX210 VC"},
    StringEntry{ids::kChipNameBase + 4, L"KX300"},
    StringEntry{ids::kChipNameBase + 5, L"KX400"},
    StringEntry{ids::kProductionSettingsInvalid, L"Production settings are missing or invalid!"},
    StringEntry{ids::kSerialRangeUsedUp, L"No serial number is left in the range!"},
    StringEntry{ids::kSerialDoesNotFit, L"The serial number does not fit the image's record!"},
    StringEntry{ids::kProductionLogNotWritable, L"The production log cannot be written!"},
    StringEntry{ids::kNoSerialNumberString, L"This memory holds no serial number string!"},
    StringEntry{ids::kBackupSettingsInvalid, L"Backup settings are invalid!"},
    StringEntry{ids::kControllerDiffers, L"The controller differs from the file!"},
    StringEntry{ids::kDownloadFileGone, L"The download file is gone!"},
    StringEntry{ids::kDownloadFileUnreadable, L"The download file cannot be read!"},
    StringEntry{ids::kNoControllerAtLocation, L"No controller is at the location!"},
    StringEntry{ids::kLineSettingsInvalid, L"Line settings are invalid!"},
    StringEntry{ids::kLinePasswordInConfiguration,
                L"A password may not be written in the line settings!"},
    StringEntry{ids::kLineUnreachable, L"The line database cannot be reached!"},
    StringEntry{ids::kLineSchemeRefused, L"The line database does not hold this serial scheme!"},
    StringEntry{ids::kLineRecordsWaiting, L"Records are still waiting for the line database!"},
    StringEntry{ids::kLineImageNotApproved, L"This image is not the approved job's!"},
    StringEntry{ids::kLineJobTaken, L"The job is already approved for another image!"},
};

// An entry out of order stops the build here; otherwise the search could miss identifiers that are
// in the table. Two equal identifiers in a row pass this check, and the lookup would then return
// the first of them.
static_assert(std::is_sorted(kStrings.begin(), kStrings.end(),
                             [](const StringEntry& a, const StringEntry& b) {
                                 return a.id < b.id;
                             }),
              "the string table is looked up by binary search");

}  // namespace

// The span points at static storage, so it stays valid for the whole run and the caller frees
// nothing.
std::span<const StringEntry> StringTable() {
    return kStrings;
}

// Returns a copy of the text, which the caller may keep or change.
std::wstring LoadStringText(uint32_t id) {
    auto it =
        std::lower_bound(kStrings.begin(), kStrings.end(), id,
                         [](const StringEntry& entry, uint32_t key) { return entry.id < key; });
    // lower_bound gives the first entry whose id is not below the one asked for, so the match must
    // still be confirmed. For 41503 it stops at 41511, the ids differ and the result is empty; for
    // an id above the last entry it returns end(), which must be ruled out before it is read.
    return it != kStrings.end() && it->id == id ? std::wstring(it->text) : std::wstring();
}

// Kind 2 becomes 42000 + 2 = 42002, "EE". Kinds 0 to 3 have names; kind 4 gives 42004, which has
// no entry, so the result is empty.
std::wstring ShortKindName(int32_t storageKind) {
    return LoadStringText(ids::kShortKindNameBase + static_cast<uint32_t>(storageKind));
}
// Uses the same kind numbers as ShortKindName, ten identifiers higher: kind 3 becomes 42013,
// "Serial Flash". The two blocks must keep the same order, or one kind would show two different
// names.
std::wstring KindName(int32_t storageKind) {
    return LoadStringText(ids::kKindNameBase + static_cast<uint32_t>(storageKind));
}
// Bus 0 is "USB" and bus 1 is "PCIE"; 2 gives 42022 and an empty string.
std::wstring BusName(int32_t bus) {
    return LoadStringText(ids::kBusNameBase + static_cast<uint32_t>(bus));
}
// Families 0 to 5 are named: 3 becomes 42053, "KX210 VC".
std::wstring ChipName(int32_t chipFamily) {
    return LoadStringText(ids::kChipNameBase + static_cast<uint32_t>(chipFamily));
}

}  // namespace trelvik
