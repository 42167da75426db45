#include "wx/BinaryEditCtrl.h"

#include <algorithm>

namespace {

// The rich edit of the template: multi-line, read-only, a vertical scroll bar always shown.
// The lines of a listing never wrap, so each scroll step moves one listing line.
constexpr long kHexViewStyle =
    wxTE_MULTILINE | wxTE_READONLY | wxTE_RICH2 | wxTE_DONTWRAP | wxVSCROLL | wxALWAYS_SHOW_SB;
constexpr int kHexFontPoints = 10;

}  // namespace

CBinaryEditCtrl::CBinaryEditCtrl(wxWindow* parent, int id, const wxPoint& position,
                                 const wxSize& size)
    : wxTextCtrl(parent, id, wxEmptyString, position, size, kHexViewStyle) {}

void CBinaryEditCtrl::InitUI() {
    // "Courier New" where it exists, else the system's monospace face.
    const wxFont font(wxFontInfo(kHexFontPoints).Family(wxFONTFAMILY_TELETYPE).Bold());
    SetFont(font);
    SetForegroundColour(*wxBLACK);
    SetDefaultStyle(wxTextAttr(*wxBLACK, wxNullColour, font));
}

void CBinaryEditCtrl::ShowText(const std::wstring& text) {
    // One replacement of the whole text, without a change notification.
    ChangeValue(text);
    lineCount_ = static_cast<int>(std::count(text.begin(), text.end(), L'\n')) + 1;
    topLine_ = 0;
    ShowTopLine();
}

void CBinaryEditCtrl::LineDown() {
    if (topLine_ + 1 < lineCount_) {
        ++topLine_;
        ShowTopLine();
    }
}
