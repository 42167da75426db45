#include "ui/UiState.h"

#include "ui/ControlIds.h"
#include "ui/OperatorTexts.h"

namespace trelvik {

std::vector<ControlSetting> UiStateTable(const UiStateInputs& in) {
    const MainDialogMembers empty;
    const MainDialogMembers& members = in.members != nullptr ? *in.members : empty;
    const bool idle = !in.deviceBusy && !in.fileBusy && in.workerReady && !in.stationRunning;
    // While the detail dialog is shown it owns the file side.
    const bool fileSideFree = idle && !in.detailShown;

    std::vector<ControlSetting> table;
    for (int id : {control::kRead, control::kErase, control::kDetail}) {
        table.push_back({id, idle, std::nullopt, std::nullopt});
    }
    // "Cancel" stays pressable while a device operation runs; "Update" needs an image to write.
    table.push_back({control::kUpdate, in.deviceBusy ? !in.fileBusy : idle && in.deviceImageValid,
                     std::wstring(in.deviceBusy ? kCancelButton : kUpdateButton), std::nullopt});
    for (IdentityField field : {IdentityField::Vid, IdentityField::Pid, IdentityField::Manufacturer,
                                IdentityField::Product, IdentityField::Serial}) {
        table.push_back(
            {DeviceFieldId(field), idle, std::nullopt, members.device[field] == kMissingText});
    }
    for (int id : {control::kBrowse, control::kDownloadPath}) {
        table.push_back({id, fileSideFree, std::nullopt, std::nullopt});
    }
    table.push_back(
        {control::kRecentFiles, fileSideFree && in.hasRecentFiles, std::nullopt, std::nullopt});
    // "Cancel" while the file side runs; "Download" only with an accepted file.
    table.push_back(
        {control::kDownload,
         in.fileBusy
             ? !in.deviceBusy && !in.detailShown && !members.downloadPath.empty()
             : idle && !in.detailShown && !members.downloadPath.empty() && in.fileImageValid,
         std::wstring(in.fileBusy ? kCancelButton : kDownloadButton), std::nullopt});
    for (IdentityField field : {IdentityField::Vid, IdentityField::Pid, IdentityField::Manufacturer,
                                IdentityField::Product, IdentityField::Serial}) {
        table.push_back(
            {FileFieldId(field), fileSideFree, std::nullopt, members.file[field] == kMissingText});
    }
    return table;
}

}  // namespace trelvik
