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

IdentityTexts MainDialogDeviceTexts() {
    // Only the main dialog's model holds these texts; a test's stand-in has none.
    const auto* main = dynamic_cast<const MainDialogModel*>(g_pMainDlg);
    return main != nullptr ? main->Members().device : IdentityTexts{};
}

namespace {

using namespace std::chrono_literals;

// The window outlives the worker's last message by this moment.
constexpr auto kWorkerSettleTime = 128ms;

std::wstring FirstParagraph(const std::wstring& text) {
    return text.substr(0, text.find(L"\n\n"));
}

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

}  // namespace

MainDialogModel::MainDialogModel(MainDialogView& view, const BuildTargetInfo& target,
                                 TargetTable* targetObject)
    : view_(view),
      targetInfo_(target),
      target_(targetObject),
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
        g_pKxThread = nullptr;
        worker_.reset();
    }
    // Cleared only once the worker has been joined: it reports through this pointer.
    if (g_pMainDlg == this) {
        g_pMainDlg = nullptr;
    }
}

void MainDialogModel::PostToDialog(uint32_t message, uint32_t wParam) {
    if (!detached_) {
        view_.PostToSelf(message, wParam);
    }
}

bool MainDialogModel::ReadStopFlag() {
    return GetStopFlag() == 1;
}

// ---- Start and end --------------------------------------------------------------------------

void MainDialogModel::OnInitDialog() {
    CTraceScope scope(L"CTrelvikDlg::OnInitDialog", kTraceUi);
    if (g_pKxThread == nullptr && target_ != nullptr) {
        // Every report of the worker goes through the notify rule to this dialog, so it is the
        // main dialog before the worker can report anything.
        g_pMainDlg = this;
        worker_ = std::make_unique<CKxThread>(*target_);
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
        g_pKxThread = worker_.get();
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
        g_pKxThread = nullptr;
        worker_.reset();
    }
    if (g_pMainDlg == this) {
        g_pMainDlg = nullptr;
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
            label += L" (default image, not read)";
            break;
        case DeviceImageSource::File:
            label += L" (loaded from a file, not read)";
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

// ---- Messages -------------------------------------------------------------------------------

void MainDialogModel::OnMessage(uint32_t message, uint32_t wParam) {
    if (OnStationMessage(message, wParam)) {
        return;
    }
    // The request a report belongs to, before its last report ends it.
    const uint32_t request = requests_.InFlight();
    requests_.Note(message, target_ != nullptr ? &target_->Images() : nullptr);
    if (message == WM_WORKER_READY || message == WM_OP_FATAL) {
        requests_.WorkerStartEnded(message == WM_WORKER_READY);
    }
    switch (message) {
        case WM_WORKER_READY:
            return OnWorkerReady();
        case WM_WORKER_EXITED:
            return OnWorkerExited();
        case WM_PROGRESS:
            return view_.SetProgress(wParam);
        case WM_OP_FAILED:
        case WM_OP_FATAL:
        case WM_OP_SUCCEEDED:
            return OnResult(message, wParam, request);
        case WM_FILE_IMAGE_LOADED:
            return OnFileImageLoaded(wParam);
        case WM_DEVICE_IMAGE_CHANGED:
            return OnDeviceImageChanged(wParam, request);
        case WM_PRODUCTION_LOG_FAILED:
            return OnProductionLogFailed();
        case WM_BACKUP_MADE:
            return OnBackupMade(wParam);
        case WM_WRITE_OUTCOME:
            if (!closing_ && worker_) {
                pendingOutcome_ = worker_->LastWriteOutcome();
            }
            return;
        case WM_DOWNLOAD_FILE_CHANGED:
            return OnDownloadFileChanged(wParam);
        case WM_DIALOG_COMMAND:
            // The detail dialog's close asks for what ">" does.
            return OnCommand(static_cast<int>(wParam));
        default:
            return;  // not a message of the main dialog
    }
}

void MainDialogModel::OnProductionLogFailed() {
    if (closing_ || !worker_) {
        return;
    }
    // Comes ahead of the result it belongs to, whose box then carries the warning.
    pendingLogWarning_ = worker_->LastLogProblem();
}

void MainDialogModel::OnResult(uint32_t message, uint32_t stringId, uint32_t request) {
    if (message == WM_OP_FATAL) {
        // The window keeps its real title, captions and layout, though nothing can be started.
        InitUI();
        ShowMembers();
    }
    const bool stopped = message == WM_OP_FAILED && stopRequested_ && request != 0;
    // While the window closes, no box: it would outlive the window.
    if (!closing_) {
        std::wstring text = ResultText(message, stringId, request);
        if (!pendingOutcome_.empty()) {
            // What the controller now holds replaces the guess of a stopped write.
            if (stopped) {
                text = FirstParagraph(text);
            }
            text += L"\n\n" + pendingOutcome_;
        }
        if (!pendingLogWarning_.empty()) {
            text += L"\n\nWarning: " + LoadStringText(ids::kProductionLogNotWritable) + L"\n" +
                    pendingLogWarning_;
        }
        ShowMessageBox({text, Caption(),
                        message == WM_OP_SUCCEEDED ? BoxIcon::None
                        : stopped                  ? BoxIcon::Warning
                                                   : BoxIcon::Error,
                        BoxButtons::Ok, &view_});
    }
    pendingLogWarning_.clear();
    pendingOutcome_.clear();
    view_.PostToSelf(WM_PROGRESS, 0);
    if (message == WM_OP_FATAL) {
        SetUiState(true, true);
    } else {
        SetUiState(false, false);
    }
    ReturnFocus();
}

std::wstring MainDialogModel::ResultText(uint32_t message, uint32_t stringId, uint32_t request) {
    const std::wstring text = LoadStringText(stringId);
    if (message == WM_OP_FATAL) {
        const std::wstring library = platform::CardReaderLibraryName();
        const std::wstring folder = platform::ExecutableFolder();
        if (target_ != nullptr && !target_->LoadProblem().empty()) {
            // A library that is there but of the other word size or calling convention.
            return text + L"\n\n" + target_->LoadProblem() + L".\n\nFolder: " + folder;
        }
        if (stringId == ids::kLoadKxFunFail && target_ != nullptr) {
            return text + L"\n\n" + library + L" in " + folder + L" lacks the entry point " +
                   platform::AnsiToWide(target_->MissingEntryPoint()) + L".";
        }
        return text + L"\n\nNo card-reader library " + library + L" could be loaded from " +
               folder + L".";
    }
    if (message == WM_OP_FAILED && request == WM_THREAD_LOAD_FILE && worker_) {
        return text + L"\n\n" +
               DescribeImageFileProblem(
                   worker_->LastFileProblem(),
                   target_ != nullptr ? target_->Images().MemorySize() : std::nullopt);
    }
    if (message == WM_OP_FAILED && stopRequested_ && request != 0) {
        return StoppedText(request, targetInfo_.storageKind);
    }
    if (message == WM_OP_SUCCEEDED && request == WM_THREAD_READ && worker_ &&
        worker_->LastReadFoundNoRecord()) {
        return text + L"\n\n" + ReadWithoutRecordText(targetInfo_.storageKind);
    }
    if (stringId == ids::kDownloadFileGone || stringId == ids::kDownloadFileUnreadable) {
        return text + L"\n\n" +
               (target_ != nullptr ? target_->Images().FilePath : members_.downloadPath) +
               L"\n\nNothing was written to the controller.";
    }
    return text;
}

void MainDialogModel::OnFileImageLoaded(uint32_t valid) {
    if (valid != 0) {
        ShowFileFields();
        // A restored backup is one of a hundred that come and go: Recent keeps the engineer's
        // own images.
        if (target_ != nullptr &&
            (backupFolder_.empty() || !target_->Images().FilePath.starts_with(backupFolder_))) {
            recentFiles_.Add(target_->Images().FilePath);
        }
    } else {
        ClearFileFields();
    }
    ShowMembers();
    view_.PostToSelf(WM_PROGRESS, 0);
    SetUiState(false, false);
    if (reloadForDownload_) {
        reloadForDownload_ = false;
        // Cancel pressed during the load, or a file now refused: nothing is downloaded.
        if (valid != 0 && !stopRequested_ && !closing_) {
            StartDownload();
        } else {
            startedBy_ = 0;
        }
    }
}

void MainDialogModel::OnDeviceImageChanged(uint32_t valid, uint32_t request) {
    const bool hasImage = target_ != nullptr && !target_->Images().ImageData.empty();
    switch (request) {
        case WM_THREAD_READ:
        case WM_THREAD_UPDATE:
            // A Read that failed leaves the default image, an Update that failed none.
            deviceSource_ = requests_.Succeeded() ? DeviceImageSource::Controller
                            : hasImage            ? DeviceImageSource::Default
                                                  : DeviceImageSource::None;
            break;
        case WM_THREAD_ERASE:
        case WM_THREAD_DOWNLOAD:
            deviceSource_ = hasImage ? DeviceImageSource::Default : DeviceImageSource::None;
            break;
        default:
            // "Load ..." of the detail dialog.
            deviceSource_ = hasImage ? DeviceImageSource::File : DeviceImageSource::None;
            break;
    }
    shownImage_ = hasImage ? target_->Images().ImageData : std::vector<uint8_t>{};
    ShowDeviceFields();
    ShowDeviceSource();
    if (g_pDetailDlg != nullptr) {
        g_pDetailDlg->PostToDetail(WM_DEVICE_IMAGE_CHANGED, valid);
    }
    ShowMembers();
    SetUiState(false, false);
    ReturnFocus();
}

void MainDialogModel::ReturnFocus() {
    if (requests_.InFlight() == 0 && startedBy_ != 0 && !closing_) {
        view_.FocusControl(startedBy_);
        startedBy_ = 0;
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
                ShowMessageBox({L"Please enter no more than " + std::to_wstring(FieldLimit(field)) +
                                    L" characters.",
                                L"Trelvik", BoxIcon::Warning, BoxButtons::Ok, &view_});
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
    if (worker_ && worker_->LoadedFile()) {
        members_.fileSummary = DescribeFingerprint(*worker_->LoadedFile());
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

// ---- Buttons and edits ----------------------------------------------------------------------

void MainDialogModel::OnCommand(int id) {
    const bool closeCommand = id == control::kOk || id == control::kCancel;
    if (!requests_.WorkerReady() && !closeCommand) {
        return;  // the controls are disabled until then; nothing may reach a worker not ready
    }
    // Between a request's result and its last report the worker still owns the images; only
    // the running operation's "Cancel" and the detail toggle act then.
    const bool cancel =
        (id == control::kUpdate && deviceBusy_) || (id == control::kDownload && fileBusy_);
    if (requests_.InFlight() != 0 && !cancel && !closeCommand && id != control::kDetail) {
        return;
    }
    // The station's loop owns the worker and the controller until it stops.
    if ((stationRunning_ || requests_.StationRequest() != 0) && !closeCommand) {
        return;
    }
    switch (id) {
        case control::kRead:
            return StartDeviceOperation(WM_THREAD_READ);
        case control::kErase:
            if (!ConfirmErase()) {
                return;
            }
            BeginOperation(control::kErase, /*onDevice=*/true);
            return PostWrite(WM_THREAD_ERASE);
        case control::kUpdate:
            return OnUpdateOrCancel();
        case control::kBrowse:
            return OnBrowse();
        case control::kRecentFiles:
            return OnRecentFiles();
        case control::kDownload:
            return OnDownloadOrCancel();
        case control::kDetail:
            return OnDetailToggle();
        case control::kOk:
        case control::kCancel:
            return OnClose();
        default:
            return;
    }
}

void MainDialogModel::PostRequest(uint32_t request) {
    requests_.Posted(request);
    stopRequested_ = false;
    if (worker_) {
        worker_->PostThreadMessage(request);
    }
}

void MainDialogModel::PostWrite(uint32_t request) {
    pendingOutcome_.clear();
    if (!backupSettingsProblem_.empty()) {
        // Whether the operator wanted a backup first is not known: nothing is written.
        return EndWriteBeforeStart(LoadStringText(ids::kBackupSettingsInvalid) + L"\n" +
                                       backupSettingsProblem_ + L" in " + g_pIniFile->Path() +
                                       L".\n\nNothing on the controller was changed. Mend the "
                                       L"file and start Trelvik again.",
                                   BoxIcon::Warning);
    }
    if (!backupsOn_) {
        return PostRequest(request);
    }
    PostRequest(WM_THREAD_BACKUP);
    pendingWrite_ = request;
}

void MainDialogModel::OnBackupMade(uint32_t saved) {
    const uint32_t write = std::exchange(pendingWrite_, 0);
    if (write == 0 || closing_ || !worker_) {
        return;
    }
    if (stopRequested_ || worker_->LastBackupStopped()) {
        return EndWriteBeforeStart(FirstParagraph(StoppedText(write, targetInfo_.storageKind)) +
                                       L"\n\nNothing on the controller was changed.",
                                   BoxIcon::Warning);
    }
    if (saved != 0) {
        return PostRequest(write);
    }
    const BoxAnswer answer = ShowMessageBox(
        {L"No backup of the controller could be made before the " + OperationName(write) + L":\n" +
             worker_->LastBackupProblem() +
             L"\n\nGo on without a backup? What the controller holds now cannot be brought back "
             L"then.",
         Caption(), BoxIcon::Warning, BoxButtons::YesNo, &view_});
    if (answer != BoxAnswer::Yes || closing_) {
        return EndWriteBeforeStart(L"", BoxIcon::None);
    }
    PostRequest(write);
}

void MainDialogModel::EndWriteBeforeStart(const std::wstring& text, BoxIcon icon) {
    if (!text.empty() && !closing_) {
        ShowMessageBox({text, Caption(), icon, BoxButtons::Ok, &view_});
    }
    stopRequested_ = false;
    view_.PostToSelf(WM_PROGRESS, 0);
    SetUiState(false, false);
    ReturnFocus();
}

void MainDialogModel::StartDeviceOperation(uint32_t request) {
    BeginOperation(request == WM_THREAD_READ ? control::kRead : control::kErase, /*onDevice=*/true);
    PostRequest(request);
}

void MainDialogModel::OnUpdateOrCancel() {
    if (StopIfBusy(deviceBusy_)) {
        return;
    }
    TakeMembers();
    if (RefuseUnwritableIdentifier(members_.device, ImageSide::Device)) {
        return;
    }
    if (!ConfirmUnreadUpdate()) {
        return;
    }
    BeginOperation(control::kUpdate, /*onDevice=*/true);
    if (targetInfo_.storageKind == kEfuse && target_ != nullptr &&
        !ConfirmFuseBurn(target_->Images().ImageData)) {
        startedBy_ = 0;
        SetUiState(false, false);
        return;
    }
    PostWrite(WM_THREAD_UPDATE);
}

void MainDialogModel::OnBrowse() {
    std::optional<std::wstring> chosen =
        ChooseOpenFile({.title = FileDialogTitle(FileDialogPurpose::DownloadFile),
                        .defaultExtension = L"bin",
                        .filter = L"Binary Files (*.bin)|*.bin|All Files (*.*)|*.*||",
                        .mustExist = true,
                        .owner = &view_});
    if (chosen) {
        LoadDownloadFileFrom(*chosen);
    }
}

void MainDialogModel::LoadDownloadFileFrom(const std::wstring& path) {
    if (target_ == nullptr) {
        return;
    }
    members_.downloadPath = path;
    ShowMembers();
    SetUiState(false, true);
    target_->Images().FilePath = members_.downloadPath;
    PostRequest(WM_THREAD_LOAD_FILE);
}

void MainDialogModel::OnRestoreBackup() {
    if (!requests_.WorkerReady() || requests_.InFlight() != 0 || stationRunning_ ||
        requests_.StationRequest() != 0 || closing_ || target_ == nullptr) {
        return;  // the worker is busy; the menu comes back when it is not
    }
    if (!target_->Kind().keepsBackups) {
        ShowMessageBox({L"The " + KindName(targetInfo_.storageKind) +
                            L" is not backed up: fuses are burnt for good.",
                        Caption(), BoxIcon::None, BoxButtons::Ok, &view_});
        return;
    }
    const std::wstring& folder = backupFolder_;
    const std::vector<RestorableBackup> backups = ListRestorableBackups(*target_, folder);
    if (backups.empty()) {
        ShowMessageBox({L"There is no backup of the " + KindName(targetInfo_.storageKind) +
                            L" in " + folder +
                            L" yet.\n\nOne is made before every Erase, Update and Download.",
                        Caption(), BoxIcon::None, BoxButtons::Ok, &view_});
        return;
    }
    ListChoiceRequest request{L"Restore Backup",
                              L"Choose a backup. It becomes the download file; Download writes "
                              L"it to the controller.",
                              L"Load",
                              {L"Time", L"Serial", L"Size", L"File"},
                              {},
                              0,
                              {},
                              &view_};
    // The newest backup that brings the controller back is chosen; a newer one taken from a
    // controller that a failed write left half written is marked, and said to be there.
    const auto restorable = std::find_if(backups.begin(), backups.end(),
                                         [](const RestorableBackup& b) { return b.validRecord; });
    request.selected =
        restorable != backups.end() ? static_cast<size_t>(restorable - backups.begin()) : 0;
    if (request.selected > 0) {
        request.prompt += L"\n\nThe newest backup that holds a valid record, from " +
                          restorable->entry.time + L", is chosen; the newer ones hold none.";
    }
    for (const RestorableBackup& backup : backups) {
        const BackupEntry& entry = backup.entry;
        const std::wstring serial = entry.serial.empty() ? L"-" : entry.serial;
        request.rows.push_back({entry.time,
                                backup.validRecord ? serial : serial + L" (no valid record)",
                                DescribeSize(entry.size), FileNameOf(entry.path)});
        request.rowDetails.push_back(entry.path);
    }
    const std::optional<size_t> chosen = ChooseFromList(request);
    if (!chosen || *chosen >= backups.size() || closing_) {
        return;
    }
    LoadDownloadFileFrom(backups[*chosen].entry.path);
}

void MainDialogModel::OnDownloadOrCancel() {
    if (StopIfBusy(fileBusy_)) {
        return;
    }
    StartDownload();
}

bool MainDialogModel::RefuseUnwritableIdentifier(const IdentityTexts& texts, ImageSide side) {
    const std::optional<UnwritableIdentifier> unwritable =
        FindUnwritableIdentifier(texts, side == ImageSide::Device ? L"device" : L"file");
    if (!unwritable) {
        return false;
    }
    startedBy_ = 0;
    ShowMessageBox({unwritable->text +
                        L"\n\nNothing was written. Give it four hexadecimal digits (0000 to FFFF).",
                    Caption(), BoxIcon::Warning, BoxButtons::Ok, &view_});
    SetUiState(false, false);
    view_.FocusControl(side == ImageSide::Device ? DeviceFieldId(unwritable->field)
                                                 : FileFieldId(unwritable->field));
    return true;
}

void MainDialogModel::StartDownload() {
    if (fileImageValid_) {
        TakeMembers();
        if (RefuseUnwritableIdentifier(members_.file, ImageSide::File)) {
            return;
        }
    }
    BeginOperation(control::kDownload, /*onDevice=*/false);
    if (target_ == nullptr) {
        return;
    }
    if (fileImageValid_) {
        // The operator's file fields go into the file image before it is written.
        if (!target_->Images().FileData.empty()) {
            target_->SetVid(target_->Images().FileData, HexTextToId(members_.file.vid));
            target_->SetPid(target_->Images().FileData, HexTextToId(members_.file.pid));
        }
        if (!SetDescriptorStringsOf(ImageSide::File, members_.file.manufacturer,
                                    members_.file.product, members_.file.serial)) {
            view_.PostToSelf(WM_OP_FAILED, ids::kTooManyCharacters);
            return;
        }
    }
    // The burn question is asked only about what the file on disk holds now, and the backup
    // reads no controller for a file that changed. The worker's own check right before the
    // erase still decides.
    if ((targetInfo_.storageKind == kEfuse || backupsOn_) && FileChangedBeforeWrite()) {
        return;
    }
    if (targetInfo_.storageKind == kEfuse) {
        if (!ConfirmFuseBurn(target_->Images().FileData)) {
            startedBy_ = 0;
            SetUiState(false, false);
            return;
        }
    }
    PostWrite(WM_THREAD_DOWNLOAD);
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

bool MainDialogModel::ConfirmFuseBurn(std::span<const uint8_t> image) {
    const FuseBurnPlan plan = PlanFuseBurn(requests_.KnownFuses(), image);
    if (plan.burnedBits == 0) {
        return true;  // nothing burns
    }
    return ShowMessageBox({DescribeFuseBurn(plan), Caption(), BoxIcon::Warning, BoxButtons::YesNo,
                           &view_}) == BoxAnswer::Yes;
}

}  // namespace trelvik

namespace trelvik {

bool MainDialogModel::ConfirmErase() {
    const std::wstring kind = LoadStringText(ids::kKindNameBase + targetInfo_.storageKind);
    // Only the FLASH holds the controller's code; the others hold its identity and settings.
    const std::wstring held =
        targetInfo_.storageKind == kFlash
            ? L"its code, its identity (VID, PID and strings) and its settings"
            : L"its identity (VID, PID and strings) and its settings";
    return ShowMessageBox(
               {L"Erase the " + kind + L" of the controller?\n\nEverything it holds now is lost: " +
                    held + L". It must be programmed again before it is of use.",
                Caption(), BoxIcon::Warning, BoxButtons::YesNo, &view_}) == BoxAnswer::Yes;
}

bool MainDialogModel::ConfirmUnreadUpdate() {
    if (deviceSource_ == DeviceImageSource::Controller) {
        return true;
    }
    const std::wstring what = deviceSource_ == DeviceImageSource::File
                                  ? L"the image loaded from a file"
                                  : L"the default image";
    return ShowMessageBox({L"The controller has not been read in this window.\n\nUpdate writes " +
                               what + L" over everything it holds now. Write it?",
                           Caption(), BoxIcon::Warning, BoxButtons::YesNo, &view_}) ==
           BoxAnswer::Yes;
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
    return ShowMessageBox({L"The device image holds edits that were never written to the "
                           L"controller.\n\nClose and lose them?",
                           Caption(), BoxIcon::Warning, BoxButtons::YesNo, &view_}) ==
           BoxAnswer::Yes;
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

// ---- The production station -----------------------------------------------------------------

namespace trelvik {

std::wstring MainDialogModel::AcceptedDownloadFile() const {
    return fileImageValid_ && target_ != nullptr ? target_->Images().FilePath : std::wstring();
}

std::wstring MainDialogModel::ImageProblem(std::span<const uint8_t> bytes) const {
    if (target_ == nullptr) {
        return L"this program has no target.";
    }
    // The same checks as the download file's: the memory's size where the kind has one, and a
    // configuration record.
    const std::optional<uint32_t> size = target_->Images().MemorySize();
    if (bytes.empty() || (size && bytes.size() != *size)) {
        return DescribeImageFileProblem(
            bytes.empty() ? ImageFileProblem::Empty : ImageFileProblem::WrongSize, size);
    }
    if (!HoldsValidRecord(*target_, bytes)) {
        return DescribeImageFileProblem(ImageFileProblem::NoRecord, size);
    }
    return {};
}

bool MainDialogModel::StationCanRun() const {
    return worker_ && requests_.Idle() && !closing_;
}

void MainDialogModel::SetStationRunning(bool running) {
    stationRunning_ = running;
    SetUiState(deviceBusy_, fileBusy_);
}

bool MainDialogModel::PostCountRequest() {
    if (!worker_ || closing_) {
        return false;
    }
    requests_.PostedForStation(WM_THREAD_COUNT_DEVICES);
    worker_->PostThreadMessage(WM_THREAD_COUNT_DEVICES);
    return true;
}

bool MainDialogModel::PostProgramRequest(StationJob job) {
    if (!worker_ || closing_) {
        return false;
    }
    SetStopFlag(0);
    stationLogPath_ = job.logPath;
    worker_->SetStationJob(std::move(job));
    requests_.PostedForStation(WM_THREAD_PROGRAM_UNIT);
    worker_->PostThreadMessage(WM_THREAD_PROGRAM_UNIT);
    return true;
}

UnitResult MainDialogModel::LastUnitResult() const {
    return worker_ ? worker_->LastUnitResult() : UnitResult{};
}

bool MainDialogModel::PostPeekRequest(SerialPeekJob job) {
    if (!worker_ || closing_) {
        return false;
    }
    worker_->SetPeekJob(std::move(job));
    requests_.PostedPeek();
    worker_->PostThreadMessage(WM_THREAD_PEEK_NEXT_SERIAL);
    return true;
}

SerialPeek MainDialogModel::LastPeek() const {
    return worker_ ? worker_->LastPeek() : SerialPeek{};
}

void MainDialogModel::RequestStop() {
    SetStopFlag(1);
}

bool MainDialogModel::StopIfBusy(bool busy) {
    if (!busy) {
        return false;
    }
    stopRequested_ = true;
    SetStopFlag(1);
    return true;
}

void MainDialogModel::BeginOperation(int button, bool onDevice) {
    startedBy_ = button;
    SetUiState(onDevice, !onDevice);
    TakeMembers();
    SetStopFlag(0);
}

bool MainDialogModel::OnStationMessage(uint32_t message, uint32_t wParam) {
    switch (message) {
        case WM_DEVICE_COUNT:
            requests_.StationReported();
            if (station_ != nullptr) {
                station_->OnDeviceCount(wParam);
            }
            return true;
        case WM_UNIT_PROGRAMMED: {
            requests_.StationReported();
            if (station_ != nullptr) {
                station_->OnUnitProgrammed();
            } else if (const UnitResult unit = LastUnitResult();
                       unit.nextSerialNumber && g_pIniFile) {
                // The station window closed while its unit was programmed.
                SaveNextSerialUnderLock(*g_pIniFile, *unit.nextSerialNumber, stationLogPath_);
            }
            // The controller no longer holds the device image the window showed.
            OnDeviceImageChanged(0, WM_THREAD_DOWNLOAD);
            return true;
        }
        case WM_NEXT_SERIAL_PEEKED:
            if (requests_.PeekAnswered() && station_ != nullptr) {
                station_->OnNextSerialPeeked();
            }
            return true;
        case WM_PROGRESS:
            // The unit's progress shows on the station, whose operator watches it.
            if (requests_.StationRequest() != WM_THREAD_PROGRAM_UNIT) {
                return false;
            }
            if (station_ != nullptr) {
                station_->OnProgress(wParam);
            }
            return true;
        case WM_OP_FAILED:
        case WM_OP_SUCCEEDED:
            // The unit's own reports: the station window shows its result, not a box here.
            return requests_.StationRequest() == WM_THREAD_PROGRAM_UNIT;
        default:
            return false;
    }
}

}  // namespace trelvik
