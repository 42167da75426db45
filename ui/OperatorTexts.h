// The windows' own words: under a result, why a download file was refused and what a stop by the
// operator left on the controller; the station's panel texts. The string table says what failed;
// these say why, and what to do next.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "operations/ProgramUnit.h"
#include "production/SerialScheme.h"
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

// The station's panel after a unit the operator stopped: the stop, the serial and what the
// controller holds.
std::wstring StoppedUnitText(const UnitResult& unit);
// The station's panel after a unit that failed: the serial, the failure, what the controller
// holds (or why nothing was written) and what to do, one short line each.
std::wstring FailedUnitText(const UnitResult& unit);

// The text of a scheme for the window: "VR2024{digits 6} from 000017, step 1, up to 999999" or
// "list.txt (120 serials)".
std::wstring DescribeSerialScheme(const SerialScheme& scheme);

}  // namespace trelvik
