// The comparison view of "Compare with file...": what differs between the device image and a
// file, the first differences by address, and a hex listing with the differing bytes marked. A
// window of its own beside the detail dialog, without a modal loop, so that the operator can
// keep it open while reading or editing; the detail dialog hands it every new device image. A
// view over trelvik::CompareViewModel.
#pragma once

#include <wx/colour.h>
#include <wx/dialog.h>

#include "ui/CompareViewModel.h"

class CBinaryEditCtrl;
class wxButton;
class wxListCtrl;
class wxListEvent;
class wxRadioButton;
class wxStaticText;
class wxTextCtrl;

class CompareDlg : public wxDialog {
  public:
    // targetObject: whose device image a new comparison takes.
    CompareDlg(wxWindow* parent, trelvik::CompareViewModel model,
               const trelvik::TargetTable* targetObject);

    // Shows the view in front with the keyboard on the differences (on Close when there are
    // none).
    void Present();
    // Another file compared in the same window.
    void ShowComparison(trelvik::CompareViewModel model);
    // The device image changed: compared again and shown from its first difference.
    void CompareAgain();
    // Escape, Enter (the default button is Close), Close and the close box all end here.
    void CloseView();
    // True from CloseView on, until the toolkit deletes the window.
    bool Closing() const { return closing_; }

    const trelvik::CompareViewModel& Model() const { return model_; }
    CBinaryEditCtrl* ListingView() const { return listing_; }
    wxListCtrl* Differences() const { return differences_; }

    // The marks' colours: dark red on light red, legible in bold on any theme's white.
    static wxColour MarkBackground();
    static wxColour MarkForeground();

  private:
    void CreateControls();
    // Everything from the model; the listing alone when only it changed.
    void ShowAll();
    void ShowListing();
    void OnCharHook(wxKeyEvent& event);
    void OnDifferenceSelected(wxListEvent& event);

    trelvik::CompareViewModel model_;
    const trelvik::TargetTable* targetObject_;
    wxTextCtrl* filePath_ = nullptr;
    wxStaticText* summary_ = nullptr;
    wxListCtrl* differences_ = nullptr;
    wxStaticText* unlisted_ = nullptr;
    wxRadioButton* showDevice_ = nullptr;
    wxRadioButton* showFile_ = nullptr;
    CBinaryEditCtrl* listing_ = nullptr;
    wxButton* close_ = nullptr;
    bool closing_ = false;
};
