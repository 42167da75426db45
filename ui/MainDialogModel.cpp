#include "ui/MainDialogModel.h"

#include <chrono>
#include <string>
#include <utility>

#include "core/BuildTarget.h"
#include "core/Configuration.h"
#include "core/FileFingerprint.h"
#include "core/FileFolders.h"
#include "core/Messages.h"
#include "core/StringTable.h"
#include "core/TraceLog.h"
#include "platform/Library.h"
#include "platform/Paths.h"
#include "platform/Seams.h"
#include "platform/Text.h"
#include "production/Backups.h"
#include "production/ProductionLog.h"
#include "targets/ImageAccessors.h"
#include "targets/ImageFiles.h"
#include "targets/WriteSafety.h"
#include "ui/ControlIds.h"
#include "ui/FuseBurnPlan.h"
#include "ui/OperatorPrompts.h"
#include "ui/OperatorTexts.h"
#include "ui/RememberedPath.h"

trelvik::DetailDialogView* g_pDetailDlg = nullptr;

namespace trelvik {

namespace {

using namespace std::chrono_literals;

// The window outlives the worker's last message by this moment.
constexpr auto kWorkerSettleTime = 128ms;

}  // namespace

MainDialogModel::MainDialogModel(MainDialogView& view, const BuildTargetInfo& target,
                                 TargetTable* targetObject)
    : view_(view),
      targetInfo_(target),
      target_(targetObject),
      channel_(std::make_shared<WindowChannel>(*this)),
      requests_(target.storageKind == kEfuse) {}

MainDialogModel::~MainDialogModel() {
    Detach();
}

void MainDialogModel::Detach() {
    detached_ = true;
    if (worker_) {
        SetStopFlag(1);
        worker_->PostQuitMessage();
        worker_->Join();
        worker_.reset();
    }
    // A station's request still queued has nowhere to go either.
    channel_->Close();
}

void MainDialogModel::Queue(WindowMessage message) {
    if (!detached_) {
        view_.Queue(std::move(message));
    }
}

bool MainDialogModel::ReadStopFlag() {
    return GetStopFlag() == 1;
}

// ---- Start and end --------------------------------------------------------------------------

void MainDialogModel::OnInitDialog() {
    CTraceScope scope(L"CTrelvikDlg::OnInitDialog", kTraceUi);
    if (!worker_ && target_ != nullptr) {
        // The worker's start and end, and the reports of this window's requests, come to this
        // dialog through its channel.
        worker_ = std::make_unique<CKxThread>(*target_, *channel_);
        // Every operation of the window is recorded in the production log beside Trelvik.log.
        if (g_pIniFile) {
            worker_->SetProductionLog(
                ProductionLog(ProductionLogPath(g_pIniFile.get(), PrepareLogFolder())));
        }
        // What the controller held goes to a backup before every write of the window.
        backupFolder_ = BackupFolder(PrepareLogFolder());
        const auto backups = ReadBackupSettings(g_pIniFile.get());
        if (const auto* settings = std::get_if<BackupSettings>(&backups)) {
            backupsOn_ = settings->enabled && target_->Kind().keepsBackups;
            worker_->SetBackups(backupFolder_, settings->keep);
        } else if (target_->Kind().keepsBackups) {
            backupSettingsProblem_ = std::get<std::wstring>(backups);
        }
        requests_.WorkerStarted();
        // Nothing can be asked of a worker that has not bound the library yet.
        SetUiState(false, false);
        worker_->Start();
    }
    // No pause for the worker's start here: the dialog learns of it from WM_WORKER_READY, and
    // a pause on this thread would hold back the window's first paint.
}

void MainDialogModel::OnWorkerReady() {
    deviceSource_ =
        target_->Images().ImageData.empty() ? DeviceImageSource::None : DeviceImageSource::Default;
    shownImage_ = target_->Images().ImageData;
    LoadUserSetting();
    MakeDetailDlg();
    InitUI();
    ShowMembers();
    SetUiState(false, false);
    if (!members_.downloadPath.empty()) {
        SetUiState(false, true);
        target_->Images().FilePath = members_.downloadPath;
        PostRequest(WM_THREAD_LOAD_FILE);
    }
}

void MainDialogModel::OnClose() {
    if (closing_) {
        return;  // already on its way: the window ends when the worker has
    }
    if (!ConfirmCloseWithEdits()) {
        return;
    }
    // Closing silently would leave a unit half programmed, or a waiting operator puzzled.
    if (station_ != nullptr && !station_->ConfirmHostClosing()) {
        return;
    }
    closing_ = true;
    // The running operation is told first: hiding a window can wait on the system (under wine
    // it waited for the whole unit), and the controller must not be written on meanwhile.
    if (worker_) {
        SetStopFlag(1);
    }
    if (requests_.InFlight() != 0 || requests_.StationRequest() != 0 || requests_.PeekInFlight()) {
        view_.ShowClosing();
    }
    if (station_ != nullptr) {
        station_->OnHostClosing();
    }
    if (worker_) {
        worker_->PostQuitMessage();
    } else {
        view_.PostToSelf(WM_WORKER_EXITED, 0);
    }
}

void MainDialogModel::OnWorkerExited() {
    if (worker_) {
        worker_->Join();
        worker_.reset();
    }
    platform::SleepFor(kWorkerSettleTime);
    view_.EndDialog();
}

void MainDialogModel::OnDestroy() {
    DestroyDetailDlg();
    TakeMembers();
    SaveUserSetting();
}

void MainDialogModel::MakeDetailDlg() {
    if (targetInfo_.toolVariant == 1 || g_pDetailDlg != nullptr) {
        return;
    }
    DetailDialogView* detail = view_.NewDetailDialog();
    if (detail == nullptr) {
        return;
    }
    // Known to everyone before its window exists: its pages post through it.
    g_pDetailDlg = detail;
    madeDetail_ = true;
    detail->MakeWindow();
}

void MainDialogModel::DestroyDetailDlg() {
    if (!madeDetail_) {
        return;
    }
    madeDetail_ = false;
    g_pDetailDlg = nullptr;
    view_.DestroyDetailDialog();
}

void MainDialogModel::LoadUserSetting() {
    CTraceScope scope(L"CTrelvikDlg::LoadUserSetting", kTraceUi);
    if (!g_pIniFile) {
        return;
    }
    const std::string section =
        platform::WideToAnsi(UserSettingSection(targetInfo_.storageKind, targetInfo_.bus));
    members_.downloadPath =
        ReadRememberedPath(*g_pIniFile, section, kDownloadFileKey, kDownloadFileEscapedKey);
    if (!members_.downloadPath.empty()) {
        MakeAbsolutePath(members_.downloadPath);
    }
    recentFiles_.Load(*g_pIniFile, RecentFilesSection(section));
    // The file dialogs open where the last run's did; before any, beside the download file.
    std::wstring folder =
        ReadRememberedPath(*g_pIniFile, section, kLastFolderKey, kLastFolderEscapedKey);
    SetLastFileFolder(folder.empty() ? FolderOf(members_.downloadPath) : std::move(folder));
}

void MainDialogModel::SaveUserSetting() {
    if (!g_pIniFile) {
        return;
    }
    const std::string section =
        platform::WideToAnsi(UserSettingSection(targetInfo_.storageKind, targetInfo_.bus));
    WriteRememberedPath(*g_pIniFile, section, kDownloadFileKey, kDownloadFileEscapedKey,
                        members_.downloadPath);
    recentFiles_.Save(*g_pIniFile, RecentFilesSection(section));
    // Only once a file dialog has been used: a run that never opened one leaves no empty key.
    if (const std::wstring folder = LastFileFolder();
        !folder.empty() || !g_pIniFile->GetEntry(section, kLastFolderKey, "").empty()) {
        WriteRememberedPath(*g_pIniFile, section, kLastFolderKey, kLastFolderEscapedKey, folder);
    }
}

void MainDialogModel::InitUI() {
    CTraceScope scope(L"CTrelvikDlg::InitUI", kTraceUi);
    view_.ApplyLayout(LayoutFor(targetInfo_));
    ShowDeviceFields();
    ShowDeviceSource();
    ClearFileFields();
}

void MainDialogModel::ShowDeviceSource() {
    std::wstring label = LayoutFor(targetInfo_).deviceGroup;
    switch (deviceSource_) {
        case DeviceImageSource::Default:
            label = DefaultImageCaption(label);
            break;
        case DeviceImageSource::File:
            label = FileImageCaption(label);
            break;
        case DeviceImageSource::None:
        case DeviceImageSource::Controller:
            break;
    }
    view_.SetDeviceGroupLabel(HasUnwrittenEdits() ? EditedImageCaption(label) : label);
}

void MainDialogModel::OnDeviceImageEdited() {
    // While a request runs the image is the worker's; its last report shows the caption anew.
    if (!WorkerOwnsImages()) {
        ShowDeviceSource();
    }
}

// ---- States and fields ----------------------------------------------------------------------

bool MainDialogModel::WorkerOwnsImages() const {
    return requests_.WorkerOwnsImages();
}

bool MainDialogModel::DeviceImageValid() {
    if (!WorkerOwnsImages()) {
        lastDeviceImageValid_ = target_ != nullptr && !target_->Images().ImageData.empty() &&
                                target_->CheckImage(target_->Images().ImageData);
    }
    return lastDeviceImageValid_;
}

void MainDialogModel::SetUiState(bool deviceBusy, bool fileBusy) {
    deviceBusy_ = deviceBusy;
    fileBusy_ = fileBusy;
    view_.ApplyUiState(
        UiStateTable({deviceBusy, fileBusy, DeviceImageValid(), detailShown_, &members_,
                      requests_.WorkerReady(), fileImageValid_,
                      stationRunning_ || requests_.StationRequest() != 0, !recentFiles_.Empty()}));
    if (g_pDetailDlg != nullptr) {
        // The detail dialog reads the device image to enable its pages: while the worker still
        // owns the image (a Read's result comes before its image report) it counts as busy.
        g_pDetailDlg->SetUiState(deviceBusy || WorkerOwnsImages() ? 1 : 0, fileBusy ? 1 : 0);
    }
}

void MainDialogModel::ShowMembers() {
    exchanging_ = true;
    view_.ShowMembers(members_);
    exchanging_ = false;
}

void MainDialogModel::TakeMembers() {
    const MainDialogMembers taken = view_.TakeMembers();
    members_.downloadPath = taken.downloadPath;
    for (auto side : {&MainDialogMembers::device, &MainDialogMembers::file}) {
        for (IdentityField field : kIdentityFields) {
            const std::wstring& text = (taken.*side)[field];
            if (text.size() > FieldLimit(field)) {
                // The rest of the exchange keeps what the members held.
                ShowMessageBox({FieldTooLongText(FieldLimit(field)),
                                std::wstring(kFieldTooLongCaption), BoxIcon::Warning,
                                BoxButtons::Ok, &view_});
                return;
            }
            (members_.*side)[field] = text;
        }
    }
}

void MainDialogModel::ShowDeviceFields() {
    members_.device = target_ != nullptr ? DeviceIdentity(*target_) : MissingIdentity();
}

void MainDialogModel::ShowFileFields() {
    fileImageValid_ = true;
    members_.file = target_ != nullptr ? FileIdentity(*target_) : MissingIdentity();
    members_.fileSummary.clear();
    if (loadedFile_) {
        members_.fileSummary = DescribeFingerprint(*loadedFile_);
    }
}

void MainDialogModel::ClearFileFields() {
    fileImageValid_ = false;
    members_.file = MissingIdentity();
    members_.fileSummary.clear();
    view_.FocusDownload();
}

std::wstring MainDialogModel::Caption() const {
    return MessageCaption(targetInfo_.storageKind);
}

}  // namespace trelvik
