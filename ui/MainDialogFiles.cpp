// The main dialog's file side beyond "...": the recent files, files dropped on the window, and
// what Download does when the file on disk is no longer the one loaded.
#include "core/FileFingerprint.h"
#include "core/Messages.h"
#include "core/StringTable.h"
#include "platform/Files.h"
#include "ui/DroppedFiles.h"
#include "ui/MainDialogModel.h"
#include "ui/OperatorPrompts.h"

namespace trelvik {

bool MainDialogModel::FileSideFree() const {
    return target_ != nullptr && requests_.WorkerReady() && !closing_ && !deviceBusy_ &&
           !fileBusy_ && !detailShown_ && !WorkerOwnsImages() && !stationRunning_;
}

void MainDialogModel::OnRecentFiles() {
    if (!FileSideFree()) {
        return;
    }
    // A copy: the menu waits for the operator, and the list is the model's own.
    const std::vector<std::wstring> paths = recentFiles_.Paths();
    const std::optional<size_t> chosen =
        view_.ShowRecentFilesMenu(RecentMenu(paths, [](const std::wstring& path) {
            return platform::Inspect(path) == platform::EntryKind::File;
        }));
    if (!chosen || !FileSideFree()) {
        return;
    }
    if (*chosen >= paths.size()) {
        return OnBrowse();  // "Browse..."
    }
    LoadDownloadFileFrom(paths[*chosen]);
}

void MainDialogModel::OnFilesDropped(const std::vector<std::wstring>& paths) {
    const DropChoice choice = ChooseDroppedFile(paths);
    std::wstring refusal = choice.refusal;
    if (choice.path && !FileSideFree()) {
        refusal = detailShown_ ? L"The download file cannot change while the detail dialog is "
                                 L"open. Close it (>) and drop the file again."
                               : L"The download file cannot change while an operation runs. "
                                 L"Drop it again when the window is idle.";
    }
    if (!refusal.empty()) {
        if (!closing_) {
            ShowMessageBox({refusal, Caption(), BoxIcon::Warning, BoxButtons::Ok, &view_});
        }
        return;
    }
    LoadDownloadFileFrom(*choice.path);
}

void MainDialogModel::OnDownloadFileChanged(uint32_t change) {
    if (closing_ || !worker_) {
        return;
    }
    FileCheck check = worker_->LastFileCheck();
    check.change = static_cast<FileChange>(change);
    HandleChangedDownloadFile(check);
}

bool MainDialogModel::FileChangedBeforeWrite() {
    if (!worker_ || !worker_->LoadedFile() || target_ == nullptr) {
        return false;
    }
    // An image is at most 1 MiB: read on this thread, while the worker is idle. The worker's
    // own check right before the erase or burn still decides.
    const FileCheck check = CheckFileAgainst(target_->Images().FilePath, *worker_->LoadedFile());
    if (check.change == FileChange::Unchanged) {
        return false;
    }
    HandleChangedDownloadFile(check);
    return true;
}

void MainDialogModel::HandleChangedDownloadFile(const FileCheck& check) {
    switch (check.change) {
        case FileChange::Gone:
            view_.PostToSelf(WM_OP_FAILED, ids::kDownloadFileGone);
            return;
        case FileChange::Unreadable:
            view_.PostToSelf(WM_OP_FAILED, ids::kDownloadFileUnreadable);
            return;
        case FileChange::Changed:
        case FileChange::Unchanged:
            break;
    }
    if (!ConfirmReloadChangedFile(check)) {
        SetUiState(false, false);
        ReturnFocus();
        return;
    }
    // The normal load with every check; Download goes on only with what it accepts.
    reloadForDownload_ = true;
    SetUiState(false, true);
    PostRequest(WM_THREAD_LOAD_FILE);
}

bool MainDialogModel::ConfirmReloadChangedFile(const FileCheck& check) {
    std::wstring loaded = L"(not known)";
    std::wstring now;
    if (worker_ && worker_->LoadedFile()) {
        const FileFingerprint& taken = *worker_->LoadedFile();
        loaded = DescribeFingerprint(taken);
        now = DescribeSize(check.size, check.crc);
        if (const std::wstring moved = DescribeTimeMove(taken.modified, check.modified);
            !moved.empty()) {
            now += L"\nIts modification time is " + moved + L".";
        }
    }
    const std::wstring text =
        L"The download file has changed on disk since it was loaded:\n\n" +
        target_->Images().FilePath + L"\n\nLoaded:  " + loaded + L"\nOn disk: " + now +
        L"\n\nNothing has been written to the controller.\n\nLoad the file again and download "
        L"what it holds now? Its fields in the window are then taken from the file again.";
    return ShowMessageBox({text, Caption(), BoxIcon::Warning, BoxButtons::YesNo, &view_}) ==
           BoxAnswer::Yes;
}

}  // namespace trelvik
