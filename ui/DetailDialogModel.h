// The detail dialog (CDetailDlg) without the toolkit: its start, its busy states, the messages
// it takes (image changed, show, hex refresh and scroll), "Save ..." and "Load ..." and its
// closing. It keeps no copy of the image: the hex view's inputs name the device image of
// the target object, and every page reads and writes that image in place. The wx dialog is a view
// over it.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/Reports.h"
#include "targets/TargetTable.h"
#include "ui/IdentityFields.h"
#include "ui/OperatorPrompts.h"
#include "ui/WindowLayout.h"

namespace trelvik {

// The detail dialog's window: what the main dialog asks of it, and what its own model asks.
class DetailDialogView : public PromptOwner {
  public:
    virtual ~DetailDialogView() = default;

    // The main dialog's side. Every use stays behind a null check of g_pDetailDlg: tool
    // variant 1 has no detail dialog.
    // Makes the dialog's window, hidden, owned by the main dialog.
    virtual void MakeWindow() = 0;
    // Queues a message to the dialog, behind the ones already queued. Called from any thread;
    // never waits for the window.
    virtual void PostToDetail(uint32_t message, uint32_t wParam) = 0;
    // The main dialog's busy pair, passed on to the dialog's model.
    virtual void SetUiState(uint32_t deviceBusy, uint32_t fileBusy) = 0;
    // Places the dialog beside the main one and shows it.
    virtual void ShowBeside() = 0;

    // The model's side.
    virtual void ApplyTitle(const std::wstring& title) = 0;
    // Makes "Save ..." the default button and gives it the focus.
    virtual void FocusSave() = 0;
    // Sets the hex view's default character format (monospace, bold, 10 points, black).
    virtual void InitHexView() = 0;
    // Replaces the hex view's whole text and shows its first line.
    virtual void ShowHexText(const std::wstring& text) = 0;
    // Queues one step of the hex view one line down.
    virtual void PostHexLineDown() = 0;
    virtual void EnableButtons(bool load, bool save) = 0;
    virtual void EnableDialog(bool enabled) = 0;
    // Shows or hides the property sheet and the dialog.
    virtual void ShowDialog(bool shown) = 0;
    virtual void FocusDialog() = 0;

    // The pages; each call does nothing for a page whose window does not exist.
    virtual bool HasPage2() const = 0;
    virtual void LoadPagesBinaryInfo() = 0;  // page 1, then page 2
    virtual void ShowPageMembers() = 0;      // page 1, then page 2
    virtual void EnablePage1(uint32_t deviceBusy, uint32_t fileBusy) = 0;
    virtual void EnablePage2(uint32_t deviceBusy, uint32_t fileBusy) = 0;
    virtual void EnablePage2Window(bool enabled) = 0;
};

}  // namespace trelvik

// The detail dialog; null until the main dialog makes it, and in tool variant 1.
extern trelvik::DetailDialogView* g_pDetailDlg;

namespace trelvik {

// Page 1 (LUN and inquiry string) is part of the sheet only for FLASH and EEPROM over USB.
bool DetailHasLunPage(const BuildTargetInfo& target);

// The main dialog, as the detail dialog sees it: its reports (the device image changed, the
// detail command, a refused image file) go into the main dialog's queue.
class DetailMainWindow : public Reports {
  public:
    // The texts of the main dialog's device fields as last taken from its window.
    virtual IdentityTexts DeviceTexts() const = 0;
};

class DetailDialogModel {
  public:
    // targetObject: the target object whose device image the dialog shows; may be null.
    DetailDialogModel(DetailDialogView& view, const BuildTargetInfo& target,
                      TargetTable* targetObject);

    // The main dialog this dialog belongs to. Without one (a test's dialog of its own) the
    // dialog shows no listing and tells nobody of its changes.
    void SetMainWindow(DetailMainWindow& main) { main_ = &main; }
    // The main dialog's device texts, for the LUN page's string offsets; empty without one.
    IdentityTexts MainWindowDeviceTexts() const {
        return main_ != nullptr ? main_->DeviceTexts() : IdentityTexts{};
    }
    // Whether the device image holds edits never written to the controller (the main dialog
    // knows); Load asks before it discards them.
    void SetUnwrittenEditsCheck(std::function<bool()> check) { unwrittenEdits_ = std::move(check); }
    // Told whenever the listing is refreshed after an edit of the device image (the pages' and
    // the main dialog's fields' alike), so the main dialog can show that the image was edited.
    void SetImageEditedHandler(std::function<void()> handler) { imageEdited_ = std::move(handler); }
    // When the window has been made: its first contents and states.
    void OnInitDialog();
    // Every message queued to the dialog, in the order posted.
    void OnMessage(uint32_t message, uint32_t wParam);
    // The same pair the main dialog's busy state sets.
    void SetUiState(uint32_t deviceBusy, uint32_t fileBusy);
    void OnSave();
    void OnLoad();
    // Files dropped on the dialog: one .bin file is loaded into the device image exactly as
    // "Load ..." loads it; anything else, or a drop while an operation runs, is refused with a
    // box that says why.
    void OnFilesDropped(const std::vector<std::wstring>& paths);
    // Enter, Escape and the close box: the main dialog hides the dialog, as ">" does.
    void OnOK();
    void OnCancel();

    // The hex view's inputs: the image length and the record offset of the last hand-over.
    uint32_t HexByteCount() const { return hexByteCount_; }
    std::optional<uint32_t> HexRecord() const { return hexRecord_; }
    bool HexHasData() const { return hexHasData_; }

  private:
    void InitUI();
    void LoadUserSetting();
    void LoadBinaryInfo();
    void OnDeviceImageChanged();
    // Takes the device image's length and located record as the hex view's inputs.
    void HandOverImage();
    // ShowBinary: the listing of the inputs, from the device image's bytes.
    void ShowBinary();
    void Scroll(uint32_t message, uint32_t n);
    bool DeviceImageDecodes() const;
    // "Load ..." once its file is chosen.
    void LoadImageFrom(const std::wstring& path);

    DetailDialogView& view_;
    std::function<bool()> unwrittenEdits_;
    DetailMainWindow* main_ = nullptr;
    std::function<void()> imageEdited_;
    const BuildTargetInfo target_;
    TargetTable* targetObject_;
    // The pair of the main dialog's last busy state: only an idle dialog may replace the image.
    bool idle_ = true;
    bool hexHasData_ = false;
    uint32_t hexByteCount_ = 0;
    std::optional<uint32_t> hexRecord_;
};

}  // namespace trelvik
