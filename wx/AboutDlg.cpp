/*
 * Builds the about box in its constructor: a header row with icon, version text and OK button sits
 * above a read-only notice that takes the remaining height. The version label starts with
 * placeholder text, and the real version and notice lines go in last.
 */
#include "wx/AboutDlg.h"

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "ui/AboutText.h"
#include "ui/ControlIds.h"
#include "wx/WindowPictures.h"

namespace {

namespace control = trelvik::control;

// The template's size in dialog units.
constexpr int kTemplateWidth = 300;
constexpr int kTemplateHeight = 150;

}  // namespace

CAboutDlg::CAboutDlg(wxWindow* parent)
    : wxDialog(parent, control::kAboutTemplate, L"About Trelvik") {
    auto* top = new wxBoxSizer(wxVERTICAL);
    auto* header = new wxBoxSizer(wxHORIZONTAL);
    header->Add(new wxStaticBitmap(this, wxID_ANY, trelvik::LoadWindowBitmap(control::kAboutIcon)),
                0, wxRIGHT, 10);
    auto* version = new wxStaticText(this, control::kAboutVersion, L"Trelvik, Version 1.0");
    header->Add(version, 1, wxALIGN_CENTER_VERTICAL);
    auto* ok = new wxButton(this, control::kOk, L"OK");
    ok->SetDefault();
    header->Add(ok, 0, wxALIGN_TOP | wxLEFT, 10);
    top->Add(header, 0, wxEXPAND | wxALL, 10);

    auto* notice = new wxTextCtrl(this, control::kAboutNotice, wxEmptyString, wxDefaultPosition,
                                  wxDefaultSize, wxTE_MULTILINE | wxTE_READONLY | wxVSCROLL);
    top->Add(notice, 1, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 10);
    SetSizer(top);
    // Dialog units scale with the dialog's font, so the box keeps its proportion to the text where
    // a fixed pixel size would not.
    SetSize(ConvertDialogToPixels(wxSize(kTemplateWidth, kTemplateHeight)));

    // Both OK and Escape close the box with the button's id.
    SetAffirmativeId(control::kOk);
    SetEscapeId(control::kOk);

    // The template's texts are replaced as the box is made.
    version->SetLabel(trelvik::AboutVersionLine());
    for (const wchar_t* line : trelvik::kLegalNotice) {
        // A newline goes in only once the control holds text, so the joining adds no break before
        // the first line or after the last.
        if (!notice->IsEmpty()) {
            notice->AppendText(L"\n");
        }
        notice->AppendText(line);
    }
}
