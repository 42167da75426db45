// The main dialog's device and file fields as the operator edits them: what a field accepts,
// the edits not yet written, and the detail dialog beside them.
#include <string>

#include "core/BuildTarget.h"
#include "core/Messages.h"
#include "core/StringTable.h"
#include "core/TraceLog.h"
#include "targets/ImageAccessors.h"
#include "ui/ControlIds.h"
#include "ui/MainDialogModel.h"
#include "ui/OperatorPrompts.h"
#include "ui/OperatorTexts.h"

namespace trelvik {

bool MainDialogModel::RefuseUnwritableIdentifier(const IdentityTexts& texts, ImageSide side) {
    const std::optional<UnwritableIdentifier> unwritable = FindUnwritableIdentifier(
        texts, side == ImageSide::Device ? kDeviceSideName : kFileSideName);
    if (!unwritable) {
        return false;
    }
    startedBy_ = 0;
    ShowMessageBox({UnwritableIdentifierRefusal(unwritable->text), Caption(), BoxIcon::Warning,
                    BoxButtons::Ok, &view_});
    SetUiState(false, false);
    view_.FocusControl(side == ImageSide::Device ? DeviceFieldId(unwritable->field)
                                                 : FileFieldId(unwritable->field));
    return true;
}

void MainDialogModel::OnDetailToggle() {
    if (detailShown_) {
        HideDetailDlg();
    } else {
        ShowDetailDlg();
    }
    detailShown_ = !detailShown_;
    view_.SetDetailChecked(detailShown_);
    SetUiState(false, false);
}

void MainDialogModel::ShowDetailDlg() {
    CTraceScope scope(L"CTrelvikDlg::ShowDetailDlg", kTraceUi);
    if (g_pDetailDlg != nullptr) {
        g_pDetailDlg->ShowBeside();
    }
}

void MainDialogModel::HideDetailDlg() {
    CTraceScope scope(L"CTrelvikDlg::HideDetailDlg", kTraceUi);
    if (g_pDetailDlg != nullptr) {
        g_pDetailDlg->PostToDetail(WM_DETAIL_SHOW, 0);
    }
}

void MainDialogModel::OnDeviceFieldChanged(IdentityField field) {
    // Only the operator's typing reaches the image; while a request runs the worker owns it,
    // and the fields are refreshed from it when the request ends.
    if (exchanging_ || WorkerOwnsImages() || target_ == nullptr) {
        return;
    }
    TakeMembers();
    if (field == IdentityField::Vid || field == IdentityField::Pid) {
        if (!target_->Images().ImageData.empty()) {
            const uint16_t value = HexTextToId(members_.device[field]);
            if (field == IdentityField::Vid) {
                target_->SetVid(target_->Images().ImageData, value);
            } else {
                target_->SetPid(target_->Images().ImageData, value);
            }
        }
        ShowDeviceSource();
        if (g_pDetailDlg != nullptr) {
            g_pDetailDlg->PostToDetail(WM_HEX_REFRESH, 1);
        }
        return;
    }
    if (!SetDescriptorStringsOf(ImageSide::Device, members_.device.manufacturer,
                                members_.device.product, members_.device.serial)) {
        view_.PostToSelf(WM_OP_FAILED, ids::kTooManyCharacters);
        return;
    }
    ShowDeviceSource();
    if (g_pDetailDlg != nullptr) {
        g_pDetailDlg->PostToDetail(WM_HEX_REFRESH, 1);
        g_pDetailDlg->PostToDetail(WM_HEX_SCROLL_TO,
                                   DescriptorScrollOffset(field, members_.device));
    }
}

bool MainDialogModel::HasUnwrittenEdits() const {
    // While a request runs the worker owns the image; so it does during a station's unit, which
    // reads the controller into the device image.
    return requests_.InFlight() == 0 && requests_.StationRequest() == 0 &&
           !requests_.WorkerStarting() && target_ != nullptr &&
           !target_->Images().ImageData.empty() && target_->Images().ImageData != shownImage_;
}

bool MainDialogModel::ConfirmCloseWithEdits() {
    // While a request runs, closing stops it.
    if (!HasUnwrittenEdits()) {
        return true;
    }
    return ShowMessageBox({std::wstring(kCloseWithEditsQuestion), Caption(), BoxIcon::Warning,
                           BoxButtons::YesNo, &view_}) == BoxAnswer::Yes;
}

bool MainDialogModel::FieldAccepts(ImageSide side, IdentityField field, const std::wstring& text) {
    if (text.size() > FieldLimit(field)) {
        return false;
    }
    if (field == IdentityField::Vid || field == IdentityField::Pid) {
        return IsHexDigits(text);
    }
    if (target_ == nullptr || WorkerOwnsImages()) {
        return true;  // nothing to measure against; the edit's length limit holds
    }
    std::vector<uint8_t>& image =
        side == ImageSide::Device ? target_->Images().ImageData : target_->Images().FileData;
    if (image.empty()) {
        return true;
    }
    // The other two strings as the fields hold them now, this one as it would become.
    const MainDialogMembers shown = view_.TakeMembers();
    IdentityTexts texts = side == ImageSide::Device ? shown.device : shown.file;
    texts[field] = text;
    // Tried on a copy: the image itself changes only through the field's change handler.
    std::vector<uint8_t> trial = image;
    return target_->SetDescriptorStrings(trial, texts.manufacturer, texts.product, texts.serial);
}

}  // namespace trelvik
