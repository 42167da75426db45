// The yardstick for the operator window's start-up time and memory: the smallest wx dialog
// program, a titled dialog with one button, shown modally. Escape or the button ends it.
#include <wx/app.h>
#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/sizer.h>

class MinimalApp final : public wxApp {
  public:
    bool OnInit() override {
        wxDialog dialog(nullptr, wxID_ANY, "Minimal wx dialog");
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(new wxButton(&dialog, wxID_CANCEL, "Close"), 0, wxALL, 20);
        dialog.SetSizerAndFit(sizer);
        dialog.ShowModal();
        return false;
    }
};

wxIMPLEMENT_APP(MinimalApp);
