#include "ui/OperatorTexts.h"

#include <algorithm>

#include "core/BuildTarget.h"
#include "core/FileFolders.h"
#include "core/Messages.h"
#include "core/StringTable.h"
#include "targets/ImageFiles.h"

namespace trelvik {

namespace {

std::wstring OperationName(uint32_t request) {
    switch (request) {
        case WM_THREAD_ERASE:
            return L"Erase";
        case WM_THREAD_UPDATE:
            return L"Update";
        default:
            return L"Download";
    }
}

std::wstring Hex2(uint8_t value) {
    constexpr wchar_t kDigits[] = L"0123456789ABCDEF";
    return {kDigits[value >> 4], kDigits[value & 0x0F]};
}

std::wstring Bytes(size_t count) {
    return std::to_wstring(count) + (count == 1 ? L" byte" : L" bytes");
}

}  // namespace

std::wstring StoppedText(uint32_t request, uint32_t storageKind) {
    const std::wstring kind = KindName(static_cast<int32_t>(storageKind));
    switch (request) {
        case WM_THREAD_READ:
            return L"Read stopped by the operator.\n\nNothing on the controller was changed.";
        case WM_THREAD_ERASE:
            return L"Erase stopped by the operator.\n\nThe " + kind +
                   L" may be partly erased: program the controller again before it is unplugged.";
        case WM_THREAD_UPDATE:
        case WM_THREAD_DOWNLOAD:
            return std::wstring(request == WM_THREAD_UPDATE ? L"Update" : L"Download") +
                   L" stopped by the operator.\n\nThe " + kind +
                   L" may be partly erased or written: program the controller again before it "
                   L"is unplugged.";
        default:
            return L"Stopped by the operator.";
    }
}

std::wstring ReadWithoutRecordText(uint32_t storageKind) {
    return L"The " + KindName(static_cast<int32_t>(storageKind)) +
           L" image holds no configuration record, so the fields are empty.";
}

std::wstring FileDialogTitle(FileDialogPurpose purpose) {
    switch (purpose) {
        case FileDialogPurpose::DownloadFile:
            return L"Choose the download file";
        case FileDialogPurpose::SaveDeviceImage:
            return L"Save the device image";
        case FileDialogPurpose::LoadDeviceImage:
            return L"Load a file into the device image";
        case FileDialogPurpose::CompareWithDeviceImage:
            return L"Choose the file to compare with the device image";
        case FileDialogPurpose::StationImage:
            break;
    }
    return L"Choose the station's image file";
}

std::wstring EditedImageCaption(const std::wstring& caption) {
    return caption + L" (edited)";
}

// ---- The main dialog: results
// --------------------------------------------------------------------

std::wstring LogNotWrittenWarning(const std::wstring& why) {
    return L"Warning: " + LoadStringText(ids::kProductionLogNotWritable) + L"\n" + why;
}

std::wstring LibraryUnusableText(const std::wstring& problem, const std::wstring& folder) {
    return problem + L".\n\nFolder: " + folder;
}

std::wstring MissingEntryPointText(const std::wstring& library, const std::wstring& folder,
                                   const std::wstring& entryPoint) {
    return library + L" in " + folder + L" lacks the entry point " + entryPoint + L".";
}

std::wstring NoLibraryText(const std::wstring& library, const std::wstring& folder) {
    return L"No card-reader library " + library + L" could be loaded from " + folder + L".";
}

std::wstring DownloadFileMissingText(const std::wstring& path) {
    return path + L"\n\nNothing was written to the controller.";
}

// ---- The main dialog: before a write
// -------------------------------------------------------------

std::wstring BackupSettingsInvalidText(const std::wstring& problem, const std::wstring& iniPath) {
    return LoadStringText(ids::kBackupSettingsInvalid) + L"\n" + problem + L" in " + iniPath +
           L".\n\nNothing on the controller was changed. Mend the file and start Trelvik again.";
}

std::wstring StoppedBeforeWriteText(uint32_t write, uint32_t storageKind) {
    const std::wstring stopped = StoppedText(write, storageKind);
    // Only what was stopped: the guess at what the write left does not apply, nothing was written.
    return stopped.substr(0, stopped.find(L"\n\n")) + L"\n\nNothing on the controller was changed.";
}

std::wstring NoBackupQuestion(uint32_t write, const std::wstring& problem) {
    return L"No backup of the controller could be made before the " + OperationName(write) +
           L":\n" + problem +
           L"\n\nGo on without a backup? What the controller holds now cannot be brought back "
           L"then.";
}

std::wstring EraseQuestion(uint32_t storageKind) {
    const std::wstring kind = LoadStringText(ids::kKindNameBase + storageKind);
    // Only the FLASH holds the controller's code; the others hold its identity and settings.
    const std::wstring held =
        storageKind == kFlash ? L"its code, its identity (VID, PID and strings) and its settings"
                              : L"its identity (VID, PID and strings) and its settings";
    return L"Erase the " + kind + L" of the controller?\n\nEverything it holds now is lost: " +
           held + L". It must be programmed again before it is of use.";
}

std::wstring UnreadUpdateQuestion(bool imageFromFile) {
    const std::wstring what =
        imageFromFile ? L"the image loaded from a file" : L"the default image";
    return L"The controller has not been read in this window.\n\nUpdate writes " + what +
           L" over everything it holds now. Write it?";
}

std::wstring DescribeFuseBurn(const FuseBurnPlan& plan) {
    std::wstring text = L"Burning EFUSE bits cannot be undone.\n\n";
    if (!plan.currentKnown) {
        text +=
            L"The fuses have not been read since the window opened, so the image is compared "
            L"with unburnt fuses (FF); bits that are burnt already stay as they are.\n\n";
    }
    text += L"These bytes change:\n";
    for (const FuseByteChange& change : plan.changes) {
        text += L"    byte " + std::to_wstring(change.offset) + L": " + Hex2(change.before) +
                L" -> " + Hex2(change.after) + L"\n";
    }
    text += L"\n";
    text += plan.currentKnown ? L"" : L"At most ";
    text += std::to_wstring(plan.burnedBits) + (plan.burnedBits == 1
                                                    ? L" bit will be burned for good."
                                                    : L" bits will be burned for good.");
    text += L" Burn now?";
    return text;
}

std::wstring UnwritableIdentifierText(IdentityField field, std::wstring_view side,
                                      const std::wstring& text) {
    const std::wstring name = field == IdentityField::Vid ? L"VID" : L"PID";
    const std::wstring prefix = L"The " + name + L" field of the " + std::wstring(side);
    return text.empty() ? prefix + L" is empty."
                        : prefix + L" holds \"" + text + L"\", not four hexadecimal digits.";
}

std::wstring UnwritableIdentifierRefusal(const std::wstring& why) {
    return why + L"\n\nNothing was written. Give it four hexadecimal digits (0000 to FFFF).";
}

std::wstring FieldTooLongText(size_t limit) {
    return L"Please enter no more than " + std::to_wstring(limit) + L" characters.";
}

// ---- The main dialog: the device group and the buttons ------------------------------------------

std::wstring DefaultImageCaption(const std::wstring& caption) {
    return caption + L" (default image, not read)";
}

std::wstring FileImageCaption(const std::wstring& caption) {
    return caption + L" (loaded from a file, not read)";
}

// ---- The main dialog: the download file and backups
// ----------------------------------------------

std::wstring TimeMovedLine(const std::wstring& moved) {
    return L"\nIts modification time is " + moved + L".";
}

std::wstring ChangedFileQuestion(const std::wstring& path, const std::wstring& loaded,
                                 const std::wstring& now) {
    return L"The download file has changed on disk since it was loaded:\n\n" + path +
           L"\n\nLoaded:  " + loaded + L"\nOn disk: " + now +
           L"\n\nNothing has been written to the controller.\n\nLoad the file again and download "
           L"what it holds now? Its fields in the window are then taken from the file again.";
}

std::wstring NotBackedUpText(uint32_t storageKind) {
    return L"The " + KindName(static_cast<int32_t>(storageKind)) +
           L" is not backed up: fuses are burnt for good.";
}

std::wstring NoBackupYetText(uint32_t storageKind, const std::wstring& folder) {
    return L"There is no backup of the " + KindName(static_cast<int32_t>(storageKind)) + L" in " +
           folder + L" yet.\n\nOne is made before every Erase, Update and Download.";
}

std::vector<std::wstring> RestoreBackupColumns() {
    return {L"Time", L"Serial", L"Size", L"File"};
}

std::wstring NewestValidBackupNote(const std::wstring& time) {
    return L"\n\nThe newest backup that holds a valid record, from " + time +
           L", is chosen; the newer ones hold none.";
}

std::wstring BackupSerialText(const std::wstring& serial, bool validRecord) {
    const std::wstring shown = serial.empty() ? L"-" : serial;
    return validRecord ? shown : shown + L" (no valid record)";
}

// ---- Dropped files, for both dialogs
// -------------------------------------------------------------

std::wstring TooManyDroppedText(size_t count) {
    return std::to_wstring(count) +
           L" files were dropped. Drop one .bin file at a time: nothing was loaded.";
}

std::wstring NotBinFileText(const std::wstring& name, const std::wstring& path) {
    return L"\"" + name + L"\" is not a .bin file: nothing was loaded.\n\n" + path;
}

// ---- The detail dialog and its comparison window
// -------------------------------------------------

std::wstring CompareListingTitle(bool deviceSide, size_t size) {
    return std::wstring(L"---- :  ") + (deviceSide ? L"DEVICE IMAGE (" : L"FILE (") +
           std::to_wstring(size) + L" BYTES)";
}

std::wstring CompareSummaryText(const ImageComparison& c) {
    std::wstring text =
        L"Device image: " + Bytes(c.deviceSize) + L".  File: " + Bytes(c.fileSize) + L".\n";
    if (c.Equal()) {
        return text + L"The device image and the file are the same.";
    }
    if (c.SizesDiffer()) {
        const bool fileLonger = c.fileSize > c.deviceSize;
        const size_t shorter = std::min(c.deviceSize, c.fileSize);
        const size_t longer = std::max(c.deviceSize, c.fileSize);
        text += std::wstring(fileLonger ? L"The file" : L"The device image") + L" is " +
                Bytes(longer - shorter) + L" longer: " + AddressText(shorter) + L" to " +
                AddressText(longer - 1) + L" only " +
                (fileLonger ? L"the file holds." : L"the device image holds.") + L"\n";
        if (c.differingBytes == 0) {
            return text + L"The bytes both hold are the same.";
        }
        return text + L"Of the bytes both hold, " + DifferingBytesText(c.differingBytes) +
               (c.differingBytes == 1 ? L", at " : L", the first at ") +
               AddressText(*c.firstDifference) + L".";
    }
    if (c.differingBytes == 1) {
        return text + L"1 byte differs, at " + AddressText(*c.firstDifference) + L".";
    }
    return text + DifferingBytesText(c.differingBytes) + L", from " +
           AddressText(*c.firstDifference) + L" to " + AddressText(*c.lastDifference) + L".";
}

std::wstring UnlistedDifferencesText(size_t listed, size_t unlisted) {
    return L"The list shows the first " + std::to_wstring(listed) + L"; " +
           (unlisted == 1 ? L"1 more byte differs."
                          : std::to_wstring(unlisted) + L" more bytes differ.");
}

}  // namespace trelvik
