#include "ui/OperatorTexts.h"

#include "core/BuildTarget.h"
#include "core/FileFolders.h"
#include "core/Messages.h"
#include "core/StringTable.h"
#include "targets/ImageFiles.h"

namespace trelvik {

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

}  // namespace trelvik
