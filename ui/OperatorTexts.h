// The main and detail dialogs' own words: under a result, why a download file was refused and what
// a stop by the operator left on the controller. The station's words are in ui/StationTexts.h.
// The string table says what failed; these say why, and what to do next.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "targets/ImageFiles.h"
#include "targets/TargetTable.h"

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

// The device group's caption while the device image holds edits not yet written to the
// controller: the caption it has otherwise, marked.
std::wstring EditedImageCaption(const std::wstring& caption);

}  // namespace trelvik
