// The main dialog's request flow: a button starts a request on the worker (after the questions a
// write asks first, and a backup), the worker's reports come back as messages, and the result is
// shown.
#include <string>

#include "core/BuildTarget.h"
#include "core/Configuration.h"
#include "core/FileFingerprint.h"
#include "core/Messages.h"
#include "core/StringTable.h"
#include "core/TraceLog.h"
#include "platform/Library.h"
#include "platform/Paths.h"
#include "platform/Text.h"
#include "production/Backups.h"
#include "targets/WriteSafety.h"
#include "ui/ControlIds.h"
#include "ui/FuseBurnPlan.h"
#include "ui/MainDialogModel.h"
#include "ui/OperatorPrompts.h"
#include "ui/OperatorTexts.h"

namespace trelvik {

namespace {

std::wstring FirstParagraph(const std::wstring& text) {
    return text.substr(0, text.find(L"\n\n"));
}

// The words of a message that carries them; empty for any other.
std::wstring WordsOf(const WorkerReply& reply) {
    const auto* ahead = std::get_if<AheadOfResult>(&reply);
    return ahead != nullptr ? ahead->words : std::wstring();
}

}  // namespace

void MainDialogModel::OnMessage(uint32_t message, uint32_t wParam, const WorkerReply& reply) {
    if (OnStationMessage(message, reply)) {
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
            return OnResult(message, wParam, request, reply);
        case WM_FILE_IMAGE_LOADED:
            return OnFileImageLoaded(wParam, reply);
        case WM_DEVICE_IMAGE_CHANGED:
            return OnDeviceImageChanged(wParam, request);
        case WM_PRODUCTION_LOG_FAILED:
            return OnProductionLogFailed(reply);
        case WM_BACKUP_MADE:
            return OnBackupMade(wParam, reply);
        case WM_WRITE_OUTCOME:
            if (!closing_ && worker_) {
                pendingOutcome_ = WordsOf(reply);
            }
            return;
        case WM_DOWNLOAD_FILE_CHANGED:
            return OnDownloadFileChanged(reply);
        case WM_DIALOG_COMMAND:
            // The detail dialog's close asks for what ">" does.
            return OnCommand(static_cast<int>(wParam));
        default:
            return;  // not a message of the main dialog
    }
}

void MainDialogModel::OnProductionLogFailed(const WorkerReply& reply) {
    if (closing_ || !worker_) {
        return;
    }
    // Comes ahead of the result it belongs to, whose box then carries the warning.
    pendingLogWarning_ = WordsOf(reply);
}

void MainDialogModel::OnResult(uint32_t message, uint32_t stringId, uint32_t request,
                               const WorkerReply& reply) {
    if (message == WM_OP_FATAL) {
        // The window keeps its real title, captions and layout, though nothing can be started.
        InitUI();
        ShowMembers();
    }
    const bool stopped = message == WM_OP_FAILED && stopRequested_ && request != 0;
    // While the window closes, no box: it would outlive the window.
    if (!closing_) {
        std::wstring text = ResultText(message, stringId, request, reply);
        if (!pendingOutcome_.empty()) {
            // What the controller now holds replaces the guess of a stopped write.
            if (stopped) {
                text = FirstParagraph(text);
            }
            text += L"\n\n" + pendingOutcome_;
        }
        if (!pendingLogWarning_.empty()) {
            text += L"\n\n" + LogNotWrittenWarning(pendingLogWarning_);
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

std::wstring MainDialogModel::ResultText(uint32_t message, uint32_t stringId, uint32_t request,
                                         const WorkerReply& reply) {
    const std::wstring text = LoadStringText(stringId);
    if (message == WM_OP_FATAL) {
        const std::wstring library = platform::CardReaderLibraryName();
        const std::wstring folder = platform::ExecutableFolder();
        if (target_ != nullptr && !target_->LoadProblem().empty()) {
            // A library that is there but of the other word size or calling convention.
            return text + L"\n\n" + LibraryUnusableText(target_->LoadProblem(), folder);
        }
        if (stringId == ids::kLoadKxFunFail && target_ != nullptr) {
            return text + L"\n\n" +
                   MissingEntryPointText(library, folder,
                                         platform::AnsiToWide(target_->MissingEntryPoint()));
        }
        return text + L"\n\n" + NoLibraryText(library, folder);
    }
    if (const auto* loaded = std::get_if<FileLoaded>(&reply);
        loaded != nullptr && message == WM_OP_FAILED && request == WM_THREAD_LOAD_FILE) {
        return text + L"\n\n" +
               DescribeImageFileProblem(loaded->problem, target_ != nullptr
                                                             ? target_->Images().MemorySize()
                                                             : std::nullopt);
    }
    if (message == WM_OP_FAILED && stopRequested_ && request != 0) {
        return StoppedText(request, targetInfo_.storageKind);
    }
    if (const auto* found = std::get_if<ReadFinding>(&reply);
        found != nullptr && message == WM_OP_SUCCEEDED && request == WM_THREAD_READ &&
        found->noRecord) {
        return text + L"\n\n" + ReadWithoutRecordText(targetInfo_.storageKind);
    }
    if (stringId == ids::kDownloadFileGone || stringId == ids::kDownloadFileUnreadable) {
        return text + L"\n\n" +
               DownloadFileMissingText(target_ != nullptr ? target_->Images().FilePath
                                                          : members_.downloadPath);
    }
    return text;
}

void MainDialogModel::OnFileImageLoaded(uint32_t valid, const WorkerReply& reply) {
    const auto* loaded = std::get_if<FileLoaded>(&reply);
    loadedFile_ = valid != 0 && loaded != nullptr ? loaded->file : std::nullopt;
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
        worker_->PostThreadMessage(request, channel_);
    }
}

void MainDialogModel::PostWrite(uint32_t request) {
    pendingOutcome_.clear();
    if (!backupSettingsProblem_.empty()) {
        // Whether the operator wanted a backup first is not known: nothing is written.
        return EndWriteBeforeStart(
            BackupSettingsInvalidText(backupSettingsProblem_, g_pIniFile->Path()),
            BoxIcon::Warning);
    }
    if (!backupsOn_) {
        return PostRequest(request);
    }
    PostRequest(WM_THREAD_BACKUP);
    pendingWrite_ = request;
}

void MainDialogModel::OnBackupMade(uint32_t saved, const WorkerReply& reply) {
    const uint32_t write = std::exchange(pendingWrite_, 0);
    const auto* backup = std::get_if<BackupMade>(&reply);
    if (write == 0 || closing_ || !worker_ || backup == nullptr) {
        return;
    }
    if (stopRequested_ || backup->stopped) {
        return EndWriteBeforeStart(StoppedBeforeWriteText(write, targetInfo_.storageKind),
                                   BoxIcon::Warning);
    }
    if (saved != 0) {
        return PostRequest(write);
    }
    const BoxAnswer answer = ShowMessageBox({NoBackupQuestion(write, backup->problem), Caption(),
                                             BoxIcon::Warning, BoxButtons::YesNo, &view_});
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

void MainDialogModel::OnDownloadOrCancel() {
    if (StopIfBusy(fileBusy_)) {
        return;
    }
    StartDownload();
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

bool MainDialogModel::ConfirmFuseBurn(std::span<const uint8_t> image) {
    const FuseBurnPlan plan = PlanFuseBurn(requests_.KnownFuses(), image);
    if (plan.burnedBits == 0) {
        return true;  // nothing burns
    }
    return ShowMessageBox({DescribeFuseBurn(plan), Caption(), BoxIcon::Warning, BoxButtons::YesNo,
                           &view_}) == BoxAnswer::Yes;
}

bool MainDialogModel::ConfirmErase() {
    return ShowMessageBox({EraseQuestion(targetInfo_.storageKind), Caption(), BoxIcon::Warning,
                           BoxButtons::YesNo, &view_}) == BoxAnswer::Yes;
}

bool MainDialogModel::ConfirmUnreadUpdate() {
    if (deviceSource_ == DeviceImageSource::Controller) {
        return true;
    }
    return ShowMessageBox({UnreadUpdateQuestion(deviceSource_ == DeviceImageSource::File),
                           Caption(), BoxIcon::Warning, BoxButtons::YesNo, &view_}) ==
           BoxAnswer::Yes;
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

}  // namespace trelvik
