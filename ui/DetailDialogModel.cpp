#include "ui/DetailDialogModel.h"

#include <algorithm>
#include <span>

#include "core/BuildTarget.h"
#include "core/Messages.h"
#include "core/Reports.h"
#include "core/StringTable.h"
#include "core/TraceLog.h"
#include "targets/ImageAccessors.h"
#include "targets/ImageFiles.h"
#include "targets/Production.h"
#include "targets/TargetTable.h"
#include "ui/ControlIds.h"
#include "ui/DroppedFiles.h"
#include "ui/HexListing.h"
#include "ui/HexScroll.h"
#include "ui/IdentityFields.h"
#include "ui/OperatorPrompts.h"
#include "ui/OperatorTexts.h"

namespace trelvik {

bool DetailHasLunPage(const BuildTargetInfo& target) {
    const uint32_t code = target.TargetCode();
    return code == kTargetFlashUsb || code == kTargetEepromUsb;
}

DetailDialogModel::DetailDialogModel(DetailDialogView& view, const BuildTargetInfo& target,
                                     TargetTable* targetObject)
    : view_(view), target_(target), targetObject_(targetObject) {}

bool DetailDialogModel::DeviceImageDecodes() const {
    return targetObject_ && !targetObject_->Images().ImageData.empty() &&
           targetObject_->CheckImage(targetObject_->Images().ImageData);
}

// ---- Start ----------------------------------------------------------------------------------

void DetailDialogModel::OnInitDialog() {
    CTraceScope scope(L"CDetailDlg::OnInitDialog", kTraceUi);
    LoadUserSetting();
    InitUI();
    view_.ShowPageMembers();
    view_.EnableButtons(true, targetObject_ && !targetObject_->Images().ImageData.empty());
    view_.EnableDialog(true);
    view_.EnablePage1(0, 0);
    view_.EnablePage2Window(view_.HasPage2() && DeviceImageDecodes());
}

void DetailDialogModel::LoadUserSetting() {
    // The dialog keeps no settings; the scope shows that it was asked.
    CTraceScope scope(L"CDetailDlg::LoadUserSetting", kTraceUi);
}

void DetailDialogModel::InitUI() {
    CTraceScope scope(L"CDetailDlg::InitUI", kTraceUi);
    view_.ApplyTitle(DetailTitle(target_.chipFamily));
    view_.FocusSave();
    // The main dialog makes this dialog once its worker is ready; only then is there an image.
    if (main_ == nullptr || !targetObject_) {
        return;
    }
    if (DeviceImageDecodes()) {
        LoadBinaryInfo();
    }
    {
        CTraceScope hexScope(L"CBinaryEditCtrl::InitUI", kTraceUi);
        view_.InitHexView();
    }
    HandOverImage();
    ShowBinary();
}

void DetailDialogModel::LoadBinaryInfo() {
    CTraceScope scope(L"CDetailDlg::LoadBinaryInfo", kTraceUi);
    view_.LoadPagesBinaryInfo();
}

// ---- States ---------------------------------------------------------------------------------

void DetailDialogModel::SetUiState(uint32_t deviceBusy, uint32_t fileBusy) {
    const bool idle = deviceBusy == 0 && fileBusy == 0;
    idle_ = idle;
    // While an operation runs the worker owns the image: it is not even looked at.
    view_.EnableButtons(idle, idle && targetObject_ && !targetObject_->Images().ImageData.empty());
    view_.EnableDialog(idle);
    view_.EnablePage1(deviceBusy, fileBusy);
    view_.EnablePage2(deviceBusy, fileBusy);
}

// ---- Messages -------------------------------------------------------------------------------

void DetailDialogModel::OnMessage(uint32_t message, uint32_t wParam) {
    switch (message) {
        case WM_DEVICE_IMAGE_CHANGED:
            return OnDeviceImageChanged();
        case WM_DETAIL_SHOW:
            return view_.ShowDialog(wParam != 0);
        case WM_HEX_REFRESH:
            ShowBinary();
            if (imageEdited_) {
                imageEdited_();
            }
            return;
        case WM_HEX_SCROLL_TO:
        case WM_HEX_SCROLL_BELOW_BASE:
        case WM_HEX_SCROLL_ABOVE_BASE:
            return Scroll(message, wParam);
        default:
            return;  // not a message of the detail dialog
    }
}

void DetailDialogModel::OnDeviceImageChanged() {
    // Also for an image without a record: the pages then show nothing of the one before.
    LoadBinaryInfo();
    // After the check, which may have located the record anew.
    HandOverImage();
    view_.ShowPageMembers();
    ShowBinary();
}

void DetailDialogModel::HandOverImage() {
    hexHasData_ = targetObject_ && !targetObject_->Images().ImageData.empty();
    hexByteCount_ = hexHasData_ ? targetObject_->Images().ImageSize() : 0;
    // Only the FLASH target locates its record; the others list from the image's start.
    hexRecord_ = hexHasData_ ? targetObject_->Images().ImageRecord : std::nullopt;
}

void DetailDialogModel::ShowBinary() {
    if (!hexHasData_ || !targetObject_) {
        // No device image: the view shows nothing rather than bytes of an image that is gone.
        view_.ShowHexText(std::wstring());
        return;
    }
    // The inputs name the device image in place; an image replaced since the hand-over is
    // never read past its end.
    const std::span<const uint8_t> image = targetObject_->Images().ImageData;
    const std::span<const uint8_t> shown =
        image.first(std::min<size_t>(hexByteCount_, image.size()));
    view_.ShowHexText(HexListing(shown, hexRecord_));
}

void DetailDialogModel::Scroll(uint32_t message, uint32_t n) {
    const uint32_t steps = HexScrollSteps(message, n, GetDeviceConfigLength());
    for (uint32_t i = 0; i < steps; ++i) {
        view_.PostHexLineDown();
    }
}

// ---- Save, load and closing -----------------------------------------------------------------

void DetailDialogModel::OnSave() {
    std::optional<std::wstring> chosen =
        ChooseSaveFile({.title = FileDialogTitle(FileDialogPurpose::SaveDeviceImage),
                        .defaultExtension = L"bin",
                        .filter = kImageFileFilter,
                        .overwritePrompt = true,
                        .owner = &view_});
    if (!chosen || !targetObject_) {
        return;
    }
    if (!SaveImageFile(*chosen, targetObject_->Images().ImageData)) {
        ShowMessageBox({LoadStringText(ids::kSaveImageFileFail),
                        MessageCaption(target_.storageKind), BoxIcon::Error, BoxButtons::Ok,
                        &view_});
    }
}

void DetailDialogModel::OnLoad() {
    std::optional<std::wstring> chosen =
        ChooseOpenFile({.title = FileDialogTitle(FileDialogPurpose::LoadDeviceImage),
                        .defaultExtension = L"bin",
                        .filter = kImageFileFilter,
                        .mustExist = true,
                        .owner = &view_});
    if (chosen) {
        LoadImageFrom(*chosen);
    }
}

void DetailDialogModel::OnFilesDropped(const std::vector<std::wstring>& paths) {
    const DropChoice choice = ChooseDroppedFile(paths);
    std::wstring refusal = choice.refusal;
    if (choice.path && !idle_) {
        refusal = kDropOnImageWhileBusyText;
    }
    if (!refusal.empty()) {
        ShowMessageBox({refusal, MessageCaption(target_.storageKind), BoxIcon::Warning,
                        BoxButtons::Ok, &view_});
        return;
    }
    LoadImageFrom(*choice.path);
}

void DetailDialogModel::LoadImageFrom(const std::wstring& path) {
    if (!targetObject_) {
        return;
    }
    // The same question closing the window asks: whatever the file holds, the old image goes.
    if (unwrittenEdits_ && unwrittenEdits_() &&
        ShowMessageBox({std::wstring(kLoadOverEditsQuestion), MessageCaption(target_.storageKind),
                        BoxIcon::Warning, BoxButtons::YesNo, &view_}) != BoxAnswer::Yes) {
        return;
    }
    targetObject_->Images().ImagePath = path;
    const bool hadImage = !targetObject_->Images().ImageData.empty();
    const bool loaded = targetObject_->Images().LoadImageFile(
        main_ != nullptr ? static_cast<Reports&>(*main_) : CommandLineRule());
    const ImageFileProblem problem = targetObject_->Images().LastImageFileProblem();
    // A file of the wrong size the target has reported itself; every other refusal is told
    // here, never passed over in silence.
    if (!loaded && problem != ImageFileProblem::WrongSize) {
        ShowMessageBox({LoadStringText(targetObject_->Kind().loadFailureId) + L"\n\n" +
                            DescribeImageFileProblem(problem, targetObject_->Images().MemorySize()),
                        MessageCaption(target_.storageKind), BoxIcon::Error, BoxButtons::Ok,
                        &view_});
    }
    // The main dialog shows what the image holds now: the file, or nothing where a file that
    // could not be read let the old image go. An image left as it was needs no refresh, and is
    // still what it was (read from the controller, say), not a file.
    const bool released = hadImage && targetObject_->Images().ImageData.empty();
    if ((loaded || released) && main_ != nullptr) {
        main_->Post(WM_DEVICE_IMAGE_CHANGED, 1);
    }
}

void DetailDialogModel::OnOK() {
    OnCancel();
}

void DetailDialogModel::OnCancel() {
    CTraceScope scope(L"CDetailDlg::OnCancel", kTraceUi);
    view_.FocusDialog();
    if (main_ != nullptr) {
        main_->Post(WM_DIALOG_COMMAND, static_cast<uint32_t>(control::kDetail));
    }
}

}  // namespace trelvik
