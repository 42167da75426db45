// The main and detail dialogs' own words (with the comparison window and the fuse question they
// open): the lines under a result, the questions before a write, the refusals, the captions of
// their lists and buttons. The station's words are in ui/StationTexts.h. The string table says
// what failed; these say why, and what to do next.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/ImageCompare.h"
#include "targets/ImageFiles.h"
#include "targets/TargetTable.h"
#include "ui/FuseBurnPlan.h"
#include "ui/IdentityFields.h"

namespace trelvik {

// The box text after the operator stopped the request (WM_THREAD_READ, ...) of a target of this
// storage kind: what was stopped, and what that leaves on the controller.
std::wstring StoppedText(uint32_t request, uint32_t storageKind);

// The line under a Read's success when the image read holds no configuration record: the fields
// are empty because there is nothing in it to show, not because the read failed.
std::wstring ReadWithoutRecordText(uint32_t storageKind);

// What a file dialog is for; its title says so.
enum class FileDialogPurpose {
    DownloadFile,            // "..." of the main dialog
    SaveDeviceImage,         // "Save ..." of the detail dialog
    LoadDeviceImage,         // "Load ..." of the detail dialog
    CompareWithDeviceImage,  // the file compared with the device image
    StationImage,            // the station's own image file
};
std::wstring FileDialogTitle(FileDialogPurpose purpose);
// The types a file dialog offers, in the dialog's own notation: image files first.
inline constexpr wchar_t kImageFileFilter[] = L"Binary Files (*.bin)|*.bin|All Files (*.*)|*.*||";

// The device group's caption while the device image holds edits not yet written to the
// controller: the caption it has otherwise, marked.
std::wstring EditedImageCaption(const std::wstring& caption);

// ---- The main dialog: results ------------------------------------------------------------------

// Under a result, when the production log did not take the operation's record: the string
// table's warning and why.
std::wstring LogNotWrittenWarning(const std::wstring& why);
// Under the fatal result when the card-reader library is there but cannot be used, and why.
std::wstring LibraryUnusableText(const std::wstring& problem, const std::wstring& folder);
// Under the fatal result when the library lacks an entry point the target needs.
std::wstring MissingEntryPointText(const std::wstring& library, const std::wstring& folder,
                                   const std::wstring& entryPoint);
// Under the fatal result when no library could be loaded at all.
std::wstring NoLibraryText(const std::wstring& library, const std::wstring& folder);
// Under a download refused because its file has gone or cannot be read: which file it was.
std::wstring DownloadFileMissingText(const std::wstring& path);

// ---- The main dialog: before a write -----------------------------------------------------------

// The box when config.ini's backup settings cannot be read: the string table's text, what is
// wrong and in which file.
std::wstring BackupSettingsInvalidText(const std::wstring& problem, const std::wstring& iniPath);
// The box when the operator stopped the backup before the write (WM_THREAD_ERASE, ...).
std::wstring StoppedBeforeWriteText(uint32_t write, uint32_t storageKind);
// Asked when the backup before the write (WM_THREAD_ERASE, ...) could not be made, and why.
std::wstring NoBackupQuestion(uint32_t write, const std::wstring& problem);
// Asked before an Erase: what the controller loses.
std::wstring EraseQuestion(uint32_t storageKind);
// Asked before an Update of an image not read from the controller (from a file or the default).
std::wstring UnreadUpdateQuestion(bool imageFromFile);
// The box before a fuse burn: what burns, byte by byte, and how many bits for good.
std::wstring DescribeFuseBurn(const FuseBurnPlan& plan);
// The operator's words for the image side a VID or PID field belongs to.
inline constexpr std::wstring_view kDeviceSideName = L"device";
inline constexpr std::wstring_view kFileSideName = L"file";
// Why a VID or PID field of a side cannot be written: empty, or not four hex digits.
std::wstring UnwritableIdentifierText(IdentityField field, std::wstring_view side,
                                      const std::wstring& text);
// The box that refuses such a field: why, and what to give it.
std::wstring UnwritableIdentifierRefusal(const std::wstring& why);
// The box when a field holds more characters than the record takes.
std::wstring FieldTooLongText(size_t limit);
// The caption of that box.
inline constexpr std::wstring_view kFieldTooLongCaption = L"Trelvik";
// Asked when the main dialog closes over edits not yet written.
inline constexpr std::wstring_view kCloseWithEditsQuestion =
    L"The device image holds edits that were never written to the controller.\n\nClose and lose "
    L"them?";

// ---- The main dialog: the device group and the buttons -----------------------------------------

// The device group's caption while it shows the default image, not one read.
std::wstring DefaultImageCaption(const std::wstring& caption);
// The device group's caption while it shows an image loaded from a file, not one read.
std::wstring FileImageCaption(const std::wstring& caption);
// The Update and Download buttons' captions, and theirs while their operation runs.
inline constexpr std::wstring_view kUpdateButton = L"Update";
inline constexpr std::wstring_view kDownloadButton = L"Download";
inline constexpr std::wstring_view kCancelButton = L"Cancel";

// ---- The main dialog: the download file and backups --------------------------------------------

// Why a dropped download file is refused while the detail dialog owns the file side.
inline constexpr std::wstring_view kDropWhileDetailShownText =
    L"The download file cannot change while the detail dialog is open. Close it (>) and drop the "
    L"file again.";
// Why a dropped download file is refused while an operation runs.
inline constexpr std::wstring_view kDropWhileBusyText =
    L"The download file cannot change while an operation runs. Drop it again when the window is "
    L"idle.";
// What was loaded, in the changed-file question, when the load left no fingerprint.
inline constexpr std::wstring_view kUnknownFingerprintText = L"(not known)";
// Added to what is on disk, in the changed-file question, when the file's time moved.
std::wstring TimeMovedLine(const std::wstring& moved);
// Asked before a Download whose file has changed on disk since it was loaded.
std::wstring ChangedFileQuestion(const std::wstring& path, const std::wstring& loaded,
                                 const std::wstring& now);
// Why a storage kind without backups has nothing to restore.
std::wstring NotBackedUpText(uint32_t storageKind);
// Why the backup folder has nothing to restore yet.
std::wstring NoBackupYetText(uint32_t storageKind, const std::wstring& folder);
// The list of backups to restore: its title, prompt, button and columns.
inline constexpr std::wstring_view kRestoreBackupTitle = L"Restore Backup";
inline constexpr std::wstring_view kRestoreBackupPrompt =
    L"Choose a backup. It becomes the download file; Download writes it to the controller.";
inline constexpr std::wstring_view kRestoreBackupButton = L"Load";
std::vector<std::wstring> RestoreBackupColumns();
// Added to the prompt when newer backups than the one chosen hold no valid record.
std::wstring NewestValidBackupNote(const std::wstring& time);
// A backup's serial column: the serial, "-" without one, marked when it holds no valid record.
std::wstring BackupSerialText(const std::wstring& serial, bool validRecord);
// Why the station cannot program any image: the program was built without a target.
inline constexpr std::wstring_view kNoTargetProblem = L"this program has no target.";

// ---- Dropped files, for both dialogs -----------------------------------------------------------

// Why a drop is refused: nothing named a file, too many files, or not a .bin file.
inline constexpr std::wstring_view kNothingDroppedText = L"Nothing was dropped that names a file.";
std::wstring TooManyDroppedText(size_t count);
std::wstring NotBinFileText(const std::wstring& name, const std::wstring& path);

// ---- The detail dialog and its comparison window -----------------------------------------------

// Why a dropped file does not replace the device image while an operation runs.
inline constexpr std::wstring_view kDropOnImageWhileBusyText =
    L"The device image cannot change while an operation runs. Drop the file again when it has "
    L"ended.";
// Asked before a file replaces a device image that holds edits not yet written.
inline constexpr std::wstring_view kLoadOverEditsQuestion =
    L"The device image holds edits that were never written to the controller.\n\nLoad the file "
    L"and lose them?";
// The first line of a comparison listing: which side it shows, and its size.
std::wstring CompareListingTitle(bool deviceSide, size_t size);
// The comparison's summary above its list: the sizes, and where the two differ.
std::wstring CompareSummaryText(const ImageComparison& comparison);
// Under the list when it shows only the first differences.
std::wstring UnlistedDifferencesText(size_t listed, size_t unlisted);

}  // namespace trelvik
