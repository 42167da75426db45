// The production station window: a view over trelvik::StationModel. It shows the model's
// screen, turns Start, Stop, Enter, Escape and its polling timer into the model's handlers, and
// goes when the main window closes.
#pragma once

#include <initializer_list>

#include <wx/dialog.h>
#include <wx/timer.h>

#include "ui/MainDialogModel.h"
#include "ui/StationModel.h"

class wxButton;
class wxListCtrl;
class wxPanel;
class wxStaticText;
class wxTextCtrl;

class StationDlg : public wxDialog, public trelvik::StationView {
  public:
    StationDlg(wxWindow* parent, trelvik::MainDialogModel& main);
    // Leaves the main dialog's station reports; a unit still in flight is accounted for there.
    ~StationDlg() override;

    trelvik::StationModel& Model() { return model_; }

    // trelvik::StationView
    void ShowScreen(const trelvik::StationScreen& screen) override;
    void CloseStation() override;
    void ShowClosing() override;
    void Queue(trelvik::WindowMessage message) override;

    // On show: the keyboard goes to Start (or Stop), so that Enter starts the loop and never
    // presses "..." by surprise; to Start once it is enabled, when the next serial is still
    // being read.
    void FocusLoopButton();

  private:
    void CreateControls();
    void KeepKeyboard();
    void FocusFirstEnabled(std::initializer_list<wxWindow*> controls);
    void OnCharHook(wxKeyEvent& event);
    void OnCloseWindow(wxCloseEvent& event);
    void SaveCounter();

    trelvik::MainDialogModel& main_;
    trelvik::StationModel model_;
    wxTimer poll_;
    wxTextCtrl* imagePath_ = nullptr;
    wxStaticText* imageInfo_ = nullptr;
    wxStaticText* scheme_ = nullptr;
    wxStaticText* nextSerial_ = nullptr;
    wxTextCtrl* counterNext_ = nullptr;
    wxStaticText* counterNote_ = nullptr;
    wxButton* saveNext_ = nullptr;
    wxButton* browse_ = nullptr;
    wxPanel* panel_ = nullptr;
    wxStaticText* headline_ = nullptr;
    wxStaticText* detail_ = nullptr;
    wxStaticText* counts_ = nullptr;
    wxListCtrl* log_ = nullptr;
    wxButton* start_ = nullptr;
    wxButton* stop_ = nullptr;
    std::wstring shownCounterNext_;
    // Start was to have the keyboard on show, but it waited for the next serial then.
    bool startWantsKeyboard_ = false;
    bool closing_ = false;
};
