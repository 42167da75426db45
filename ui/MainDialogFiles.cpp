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
    std::wstring loaded = L"(not known)";
    std::wstring now;
    if (loadedFile_) {
        const FileFingerprint& taken = *loadedFile_;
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

}  // namespace trelvik
