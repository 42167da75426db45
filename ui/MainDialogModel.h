// The main dialog without the toolkit: its members, its handlers for the buttons, the field
// edits and every message of the protocol, the busy states and the closing protocol. The window
// (CTrelvikDlg) is a view over it that moves texts and states to and from its controls.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "core/Reports.h"
#include "operations/KxThread.h"
#include "targets/ImageAccessors.h"
#include "targets/TargetTable.h"
#include "ui/DetailDialogModel.h"
#include "ui/IdentityFields.h"
#include "ui/OperatorPrompts.h"
#include "ui/RecentFiles.h"
#include "ui/StationModel.h"
#include "ui/ThreadFlag.h"
#include "ui/UiState.h"
#include "ui/WindowChannel.h"
#include "ui/WindowLayout.h"
#include "ui/WorkerRequests.h"

namespace trelvik {

// Where the device image the window shows came from.
enum class DeviceImageSource {
    None,        // there is none, or it is known not to be what the controller holds
    Default,     // the build's default image, before any Read
    Controller,  // read from the controller, or written to it, in this window
    File,        // loaded from a file with "Load ..."
};

// What the model asks of its window, which every box the model asks for speaks for.
class MainDialogView : public PromptOwner {
  public:
    virtual ~MainDialogView() = default;
    // Queues a message to the dialog itself, behind the ones already queued. Called from any
    // thread; never waits for the window.
    virtual void Queue(WindowMessage message) = 0;
    void PostToSelf(uint32_t message, uint32_t wParam) { Queue({message, wParam, {}}); }
    // Data exchange: the members into the controls (edits limited to their lengths) and the
    // controls' texts back.
    virtual void ShowMembers(const MainDialogMembers& members) = 0;
    virtual MainDialogMembers TakeMembers() = 0;
    virtual void ApplyUiState(const std::vector<ControlSetting>& settings) = 0;
    // The title, captions and controls of the build target, and the ">" button's skin.
    virtual void ApplyLayout(const WindowLayout& layout) = 0;
    virtual void SetProgress(uint32_t position) = 0;
    virtual void SetDetailChecked(bool checked) = 0;
    // Makes "Download" the default button and gives it the focus.
    virtual void FocusDownload() = 0;
    // Gives the keyboard focus to a control of the window.
    virtual void FocusControl(int id) = 0;
    // The device group's caption: the layout's, or that with what the image shown is and
    // whether it holds edits not yet written.
    virtual void SetDeviceGroupLabel(const std::wstring& label) = 0;
    // Says, in the window, that it closes once the running operation has stopped.
    virtual void ShowClosing() = 0;
    // Ends the window's run: the program's window mode is over.
    virtual void EndDialog() = 0;
    // The detail dialog's object, without its window yet; null where the view has none.
    virtual DetailDialogView* NewDetailDialog() = 0;
    // Destroys the detail dialog that NewDetailDialog made.
    virtual void DestroyDetailDialog() = 0;
    // Offers the menu of recent files under the "Recent" button and waits for the operator:
    // the index of the entry chosen, or nothing when the menu was dismissed.
    virtual std::optional<size_t> ShowRecentFilesMenu(
        const std::vector<RecentMenuEntry>& entries) = 0;
};

class MainDialogModel final : public ChannelEnd,
                              public DetailMainWindow,
                              public CThreadFlag,
                              public StationHost {
  public:
    // targetObject: the process's target object, null for a build target without one.
    MainDialogModel(MainDialogView& view, const BuildTargetInfo& target, TargetTable* targetObject);
    ~MainDialogModel() override;
    MainDialogModel(const MainDialogModel&) = delete;
    MainDialogModel& operator=(const MainDialogModel&) = delete;

    // The device image holds edits never written to the controller (typed or from the detail
    // pages), which a close or a Load ... would lose.
    bool HasUnwrittenEdits() const;

    // The window's end of the worker's traffic (ChannelEnd): into the window's queue, and the
    // stop flag, which the station's requests share.
    void Queue(WindowMessage message) override;
    bool ReadStopFlag() override;
    // DetailMainWindow: the detail dialog's reports go into the same queue.
    void Post(uint32_t message, uint32_t wParam) override { Queue({message, wParam, {}}); }
    bool StopRequested() override { return ReadStopFlag(); }

    // Handlers; all run on the window's thread.
    // Starts the worker, whose reports come to this dialog.
    void OnInitDialog();
    // Every message queued to the dialog, in the order posted, with the worker's answer that
    // it carries.
    void OnMessage(uint32_t message, uint32_t wParam, const WorkerReply& reply = {});
    // The buttons 1011 to 1015 and 1022, and the close commands 1 and 2.
    void OnCommand(int id);
    // "Restore Backup...": the operator picks one of this kind's backups, which is then loaded
    // as the download file; the usual Download writes it, with its checks.
    void OnRestoreBackup();
    // The operator changed a device field's text.
    void OnDeviceFieldChanged(IdentityField field);
    // The detail dialog's pages changed the device image in place: the device group's caption
    // tells whether it now holds edits not yet written.
    void OnDeviceImageEdited();
    // Files dropped on the window: one .bin file is loaded as the download file, as "..."
    // loads it; anything else is refused with a box that says why.
    void OnFilesDropped(const std::vector<std::wstring>& paths);
    // Whether a field may take `text` as the operator types or pastes it: identifiers only hex
    // digits, strings only while the three still fit the image of their side.
    bool FieldAccepts(ImageSide side, IdentityField field, const std::wstring& text);
    // The window is being destroyed: saves the download path.
    void OnDestroy();
    // Asks a worker that is still running to stop and waits for it; afterwards nothing is
    // posted to the view any more. The view calls it before it goes away.
    void Detach();

    const MainDialogMembers& Members() const { return members_; }
    bool DeviceBusy() const { return deviceBusy_; }
    bool FileBusy() const { return fileBusy_; }
    bool DetailShown() const { return detailShown_; }
    bool FileImageValid() const { return fileImageValid_; }
    // True from a request's posting to its last report.
    bool RequestInFlight() const { return requests_.InFlight() != 0; }
    const BuildTargetInfo& Target() const { return targetInfo_; }
    TargetTable* TargetObject() const { return target_; }
    DeviceImageSource DeviceSource() const { return deviceSource_; }
    const RecentFiles& Recent() const { return recentFiles_; }

    // The production station window, while it is open; null when it closes. Its requests
    // answer to its own channel; a unit still in flight when it closed is accounted for here.
    void AttachStation(StationModel* station) { station_ = station; }
    bool StationRunning() const { return stationRunning_; }
    // The texts of the device fields as last taken from the window; the LUN page counts
    // string offsets with them.
    IdentityTexts DeviceTexts() const override { return members_.device; }
    // StationHost
    bool StationCanRun() const override;
    void SetStationRunning(bool running) override;
    bool PostStationRequest(uint32_t request, WorkerJob job,
                            std::shared_ptr<WorkerClient> replyTo) override;
    void StationRequestEnded(uint32_t request) override;
    bool StationPeekAnswered() override;
    ChannelEnd* StationHeir() override { return this; }
    std::wstring ImageProblem(std::span<const uint8_t> bytes) const override;
    std::wstring AcceptedDownloadFile() const override;
    void RequestStop() override;

  private:
    void SetUiState(bool deviceBusy, bool fileBusy);
    void ShowMembers();
    void TakeMembers();
    void LoadUserSetting();
    void SaveUserSetting();
    void InitUI();
    void ShowDeviceFields();
    void ShowFileFields();
    void ClearFileFields();
    void ShowDetailDlg();
    void HideDetailDlg();
    void MakeDetailDlg();
    void DestroyDetailDlg();

    void OnWorkerReady();
    void OnWorkerExited();
    void OnResult(uint32_t message, uint32_t stringId, uint32_t request, const WorkerReply& reply);
    // The worker could not record the running operation; its result box says so.
    void OnProductionLogFailed(const WorkerReply& reply);
    void OnFileImageLoaded(uint32_t valid, const WorkerReply& reply);
    void OnDeviceImageChanged(uint32_t valid, uint32_t request);
    // The text of a result box: the string table's, and below it what the window knows more.
    std::wstring ResultText(uint32_t message, uint32_t stringId, uint32_t request,
                            const WorkerReply& reply);
    void ShowDeviceSource();
    // After a request's last report, the keyboard goes back to the button that started it.
    void ReturnFocus();
    bool ConfirmErase();
    bool ConfirmUnreadUpdate();
    bool ConfirmCloseWithEdits();

    void StartDeviceOperation(uint32_t request);
    void OnUpdateOrCancel();
    void OnBrowse();
    void OnRecentFiles();
    // The one way a download file is chosen: by "...", from the recent files or by a drop.
    void LoadDownloadFileFrom(const std::wstring& path);
    // True when the file side takes a new file: idle, the worker ready, the detail dialog hidden.
    bool FileSideFree() const;
    void OnDownloadOrCancel();
    void StartDownload();
    // Refuses a write whose VID or PID field of that side is not four hexadecimal digits: the
    // box names the field, which then takes the keyboard. False when both are.
    bool RefuseUnwritableIdentifier(const IdentityTexts& texts, ImageSide side);
    // The worker found the download file on disk changed, gone or unreadable.
    void OnDownloadFileChanged(const WorkerReply& reply);
    // Refuses the Download of a file that is gone or unreadable, or asks whether to load a
    // changed one again and download that.
    void HandleChangedDownloadFile(const FileCheck& check);
    bool ConfirmReloadChangedFile(const FileCheck& check);
    // Before a Download reaches the controller (EFUSE's burn question, the backup's read): the
    // file on disk compared with what was loaded; true when it changed and the operator was told.
    bool FileChangedBeforeWrite();
    void OnDetailToggle();
    void OnClose();
    // What comes of a station request after its window closed: the unit's own reports and its
    // end, whose "Next Serial" is saved here; true when the message was the station's.
    bool OnStationMessage(uint32_t message, const WorkerReply& reply);

    // Update and Download read "Cancel" while their operation runs: pressed then, the operation
    // is told to stop at its next check. False when busy is not set.
    bool StopIfBusy(bool busy);
    // What every operation the operator starts does first: remember the button that gets the
    // keyboard back at the end, show the side as busy, take the fields and clear the stop flag.
    void BeginOperation(int button, bool onDevice);
    void PostRequest(uint32_t request);
    // Erase, Update and Download: a backup of the controller first where the kind keeps them,
    // then the write itself.
    void PostWrite(uint32_t request);
    // The backup has ended: the write goes on, or the operator says whether it may without one.
    void OnBackupMade(uint32_t saved, const WorkerReply& reply);
    // Ends a write that never reached the worker; the box says why.
    void EndWriteBeforeStart(const std::wstring& text, BoxIcon icon);
    // True while the worker prepares or works on the images: from its start to its first
    // message, and from a request's posting to its last report.
    bool WorkerOwnsImages() const;
    bool DeviceImageValid();
    bool ConfirmFuseBurn(std::span<const uint8_t> image);
    std::wstring Caption() const;

    MainDialogView& view_;
    const BuildTargetInfo targetInfo_;
    TargetTable* target_;
    MainDialogMembers members_;
    bool detailShown_ = false;
    bool deviceBusy_ = false;
    bool fileBusy_ = false;
    bool fileImageValid_ = false;
    // Set while the members are shown: the controls' change notifications are the program's
    // own then, and must not write back into an image.
    bool exchanging_ = false;
    // The worker's traffic for this window; the worker keeps it while a request of it runs.
    std::shared_ptr<WindowChannel> channel_;
    std::unique_ptr<CKxThread> worker_;
    std::atomic<bool> detached_{false};
    // What the download file held when it was loaded; nothing while no file is loaded.
    std::optional<FileFingerprint> loadedFile_;
    // True once this dialog made the detail dialog, which it then destroys.
    bool madeDetail_ = false;

    // Which request the worker runs, and with it who owns the images and what the fuses hold.
    WorkerRequests requests_;
    bool lastDeviceImageValid_ = false;
    // What the device image holds, and the image as it was when it was last shown whole: an
    // image that differs from it holds the operator's edits.
    DeviceImageSource deviceSource_ = DeviceImageSource::None;
    std::vector<uint8_t> shownImage_;
    // The button whose request runs, to take the keyboard back when the request ends.
    int startedBy_ = 0;
    // The operator pressed Cancel during the request in flight.
    bool stopRequested_ = false;
    // The operator closed the window; it ends when the worker has.
    bool closing_ = false;

    StationModel* station_ = nullptr;
    bool stationRunning_ = false;
    // The log the station's last unit reserved in: its lock guards the save of "Next Serial".
    std::wstring stationLogPath_;
    // Why the record of the operation whose result comes next could not be written.
    std::wstring pendingLogWarning_;
    // Backups before writes (setting "Enabled" of "Trelvik Backup").
    bool backupsOn_ = false;
    // "backups" beside Trelvik.log, found once at the start: the worker's, the list's and the
    // one that keeps restored backups out of Recent.
    std::wstring backupFolder_;
    // Why the backup settings cannot be read; no write starts while it is not empty.
    std::wstring backupSettingsProblem_;
    // The write that waits for its backup, 0 when none.
    uint32_t pendingWrite_ = 0;
    // What a failed or stopped write left on the controller, for its result box.
    std::wstring pendingOutcome_;

    // The download files loaded last, newest first.
    RecentFiles recentFiles_;
    // The operator chose to load a changed download file again: Download goes on once it is
    // loaded and accepted.
    bool reloadForDownload_ = false;
};

}  // namespace trelvik
