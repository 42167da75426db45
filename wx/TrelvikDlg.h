// The operator window: the identity fields of the device image and of the download file side by
// side, the four device operations and the progress of the running one. A view over
// trelvik::MainDialogModel, which holds every decision; this class only moves texts and states
// to and from its controls and turns toolkit events into the model's handlers.
#pragma once

#include <wx/dialog.h>
#include <wx/weakref.h>

#include <array>

#include "ui/MainDialogModel.h"

class CDetailDlg;
class GangStationDlg;
class StationDlg;
class CxSkinButton;
class wxButton;
class wxEventLoopBase;
class wxClipboardTextEvent;
class wxContextMenuEvent;
class wxGauge;
class wxSizer;
class wxStaticText;
class wxTextCtrl;

class CTrelvikDlg : public wxDialog, public trelvik::MainDialogView {
  public:
    // targetObject: the target object the window works on; null for a build target without one.
    CTrelvikDlg(wxWindow* parent, const trelvik::BuildTargetInfo& target,
                trelvik::TargetTable* targetObject);
    // Stops the worker first: nothing may be posted to a window that is going away.
    ~CTrelvikDlg() override;

    trelvik::MainDialogModel& Model() { return model_; }
    // Shows the window without a modal run: a modal run's grab would leave the detail dialog,
    // opened beside it later, dead to the pointer and the keyboard on GTK.
    void ShowOperatorWindow();
    // Shows the window and takes events until the closing protocol has ended it.
    void RunUntilEnded();
    // The about box, modal; the window's context menu offers it.
    void ShowAbout();
    // Opens the production station window, or brings the open one forward.
    void ShowStation();
    // The station window while it is open; null otherwise.
    StationDlg* StationDialog() const { return stationDlg_; }
    // "Gang Station...": several units at once, one slot per USB position.
    void ShowGangStation();
    GangStationDlg* GangStationDialog() const { return gangDlg_; }
    // True once the closing protocol has ended the window (it is hidden then).
    bool Ended() const { return ended_; }

    // trelvik::MainDialogView
    void Queue(trelvik::WindowMessage message) override;
    void ShowMembers(const trelvik::MainDialogMembers& members) override;
    trelvik::MainDialogMembers TakeMembers() override;
    void ApplyUiState(const std::vector<trelvik::ControlSetting>& settings) override;
    void ApplyLayout(const trelvik::WindowLayout& layout) override;
    void SetProgress(uint32_t position) override;
    void SetDetailChecked(bool checked) override;
    void FocusDownload() override;
    void FocusControl(int id) override;
    void SetDeviceGroupLabel(const std::wstring& label) override;
    void ShowClosing() override;
    void EndDialog() override;
    trelvik::DetailDialogView* NewDetailDialog() override;
    void DestroyDetailDialog() override;
    std::optional<size_t> ShowRecentFilesMenu(
        const std::vector<trelvik::RecentMenuEntry>& entries) override;

    // The detail dialog, once the worker was ready; null in tool variant 1.
    CDetailDlg* DetailDialog() const { return detailDlg_; }

  private:
    void CreateControls();
    void KeepKeyboard();
    // Gives the keyboard to the first shown and enabled control of kSafeKeyboardHomes; false
    // when there is none.
    bool FocusSafeHome();
    wxSizer* CreateSide(int groupId, int firstEdit, bool withPath);
    void OnCloseWindow(wxCloseEvent& event);
    void OnCharHook(wxKeyEvent& event);
    void OnContextMenu(wxContextMenuEvent& event);
    // Typing and pasting into an identity field: only what the field can take.
    void OnFieldChar(wxKeyEvent& event, ImageSide side, trelvik::IdentityField field);
    void OnFieldPaste(wxClipboardTextEvent& event, ImageSide side, trelvik::IdentityField field);
#ifdef __WXMSW__
    // The system menu's about entry arrives as WM_SYSCOMMAND, which wx passes on unseen.
    WXLRESULT MSWWindowProc(WXUINT message, WXWPARAM wParam, WXLPARAM lParam) override;
#endif

    trelvik::MainDialogModel model_;
    wxGauge* progress_ = nullptr;
    wxTextCtrl* path_ = nullptr;
    wxStaticText* fileSummary_ = nullptr;
    wxButton* download_ = nullptr;
    wxWindow* keyboardSink_ = nullptr;
    CxSkinButton* detail_ = nullptr;
    CDetailDlg* detailDlg_ = nullptr;
    // Cleared by the station window's destruction.
    wxWeakRef<StationDlg> stationDlg_;
    wxWeakRef<GangStationDlg> gangDlg_;
    std::array<wxTextCtrl*, 5> deviceEdits_{};
    std::array<wxTextCtrl*, 5> fileEdits_{};
    bool ended_ = false;
    wxEventLoopBase* runLoop_ = nullptr;
};
