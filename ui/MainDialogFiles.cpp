// The main dialog's file side beyond "...": the recent files, files dropped on the window, and
// what Download does when the file on disk is no longer the one loaded.
#include "core/FileFingerprint.h"
#include "core/FileFolders.h"
#include "core/Messages.h"
#include "core/StringTable.h"
#include "platform/Files.h"
#include "production/Backups.h"
#include "ui/DroppedFiles.h"
#include "ui/MainDialogModel.h"
#include "ui/OperatorPrompts.h"
#include "ui/OperatorTexts.h"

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
        refusal = detailShown_ ? kDropWhileDetailShownText : kDropWhileBusyText;
    }
    if (!refusal.empty()) {
        if (!closing_) {
            ShowMessageBox({refusal, Caption(), BoxIcon::Warning, BoxButtons::Ok, &view_});
        }
        return;
    }
    LoadDownloadFileFrom(*choice.path);
}

void MainDialogModel::OnDownloadFileChanged(const WorkerReply& reply) {
    const auto* check = std::get_if<FileCheck>(&reply);
    if (closing_ || !worker_ || check == nullptr) {
        return;
    }
    HandleChangedDownloadFile(*check);
}

bool MainDialogModel::FileChangedBeforeWrite() {
    if (!worker_ || !loadedFile_ || target_ == nullptr) {
        return false;
    }
    // An image is at most 1 MiB: read on this thread, while the worker is idle. The worker's
    // own check right before the erase or burn still decides.
    const FileCheck check = CheckFileAgainst(target_->Images().FilePath, *loadedFile_);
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
    std::wstring loaded(kUnknownFingerprintText);
    std::wstring now;
    if (loadedFile_) {
        const FileFingerprint& taken = *loadedFile_;
        loaded = DescribeFingerprint(taken);
        now = DescribeSize(check.size, check.crc);
        if (const std::wstring moved = DescribeTimeMove(taken.modified, check.modified);
            !moved.empty()) {
            now += TimeMovedLine(moved);
        }
    }
    return ShowMessageBox({ChangedFileQuestion(target_->Images().FilePath, loaded, now), Caption(),
                           BoxIcon::Warning, BoxButtons::YesNo, &view_}) == BoxAnswer::Yes;
}

void MainDialogModel::OnBrowse() {
    std::optional<std::wstring> chosen =
        ChooseOpenFile({.title = FileDialogTitle(FileDialogPurpose::DownloadFile),
                        .defaultExtension = L"bin",
                        .filter = kImageFileFilter,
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
        ShowMessageBox({NotBackedUpText(targetInfo_.storageKind), Caption(), BoxIcon::None,
                        BoxButtons::Ok, &view_});
        return;
    }
    const std::wstring& folder = backupFolder_;
    const std::vector<RestorableBackup> backups = ListRestorableBackups(*target_, folder);
    if (backups.empty()) {
        ShowMessageBox({NoBackupYetText(targetInfo_.storageKind, folder), Caption(), BoxIcon::None,
                        BoxButtons::Ok, &view_});
        return;
    }
    ListChoiceRequest request{std::wstring(kRestoreBackupTitle),
                              std::wstring(kRestoreBackupPrompt),
                              std::wstring(kRestoreBackupButton),
                              RestoreBackupColumns(),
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
        request.prompt += NewestValidBackupNote(restorable->entry.time);
    }
    for (const RestorableBackup& backup : backups) {
        const BackupEntry& entry = backup.entry;
        request.rows.push_back({entry.time, BackupSerialText(entry.serial, backup.validRecord),
                                DescribeSize(entry.size), FileNameOf(entry.path)});
        request.rowDetails.push_back(entry.path);
    }
    const std::optional<size_t> chosen = ChooseFromList(request);
    if (!chosen || *chosen >= backups.size() || closing_) {
        return;
    }
    LoadDownloadFileFrom(backups[*chosen].entry.path);
}

}  // namespace trelvik
