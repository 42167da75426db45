/*
 * Keeps one window in step with one comparison model. The constructor builds the controls, binds
 * their events and draws the model once. After that each change goes to model_ first and is then
 * drawn from it: ShowAll redraws everything for a new or repeated comparison, ShowListing redraws
 * the hex text alone for another side or row. Closing hides the window at once and leaves its
 * deletion to the toolkit, with closing_ marking the time in between.
 */
#include "wx/CompareDlg.h"

#include <wx/button.h>
#include <wx/listctrl.h>
#include <wx/radiobut.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <initializer_list>

#include "core/FileFolders.h"
#include "ui/ControlIds.h"
#include "wx/AccessibleName.h"
#include "wx/BinaryEditCtrl.h"

namespace {

using namespace trelvik;
namespace control = trelvik::control;

constexpr const wchar_t* kTitle = L"Compare with File";
constexpr int kGap = 5;
constexpr int kBorder = 7;
// The listing shows this many lines when the view opens, and at least these when it is made
// smaller; the list of differences likewise.
constexpr int kListingLinesAtOpen = 16;
constexpr int kListingLinesAtLeast = 6;
constexpr int kRowsAtLeast = 4;
// The widest listing line: a 1 MiB image numbers its lines in six digits.
constexpr const wchar_t* kWidestLine = L"000000h: [00 00 00 00 00 00 00 00]; ........";

}  // namespace

wxColour CompareDlg::MarkBackground() {
    return {0xFF, 0xC7, 0xCE};
}

wxColour CompareDlg::MarkForeground() {
    return {0x9C, 0x00, 0x06};
}

// targetObject is kept as a plain pointer and used again by CompareAgain, so it must outlive the
// window. The controls have to exist before the binds and before ShowAll, which both go through
// their pointers.
CompareDlg::CompareDlg(wxWindow* parent, CompareViewModel model,
                       const trelvik::TargetTable* targetObject)
    : wxDialog(parent, control::kCompareView, kTitle, wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      model_(std::move(model)),
      targetObject_(targetObject) {
    CreateControls();
    // Escape and Enter are handled here, the same on every toolkit.
    SetEscapeId(wxID_NONE);
    // The hook sees a key before the focused control does, so Enter closes the view even while the
    // list or the listing has the keyboard.
    Bind(wxEVT_CHAR_HOOK, &CompareDlg::OnCharHook, this);
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { CloseView(); });
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { CloseView(); }, control::kCompareClose);
    differences_->Bind(wxEVT_LIST_ITEM_SELECTED, &CompareDlg::OnDifferenceSelected, this);
    // Both radio handlers hold their own copy of this lambda. It captures only the window, so it
    // stays valid after the constructor returns.
    const auto showSide = [this](ListingSide side) {
        model_.ShowSide(side);
        ShowListing();
    };
    showDevice_->Bind(wxEVT_RADIOBUTTON,
                      [showSide](wxCommandEvent&) { showSide(ListingSide::Device); });
    showFile_->Bind(wxEVT_RADIOBUTTON,
                    [showSide](wxCommandEvent&) { showSide(ListingSide::File); });
    ShowAll();
    CentreOnParent();
}

// The controls are children of the window, which deletes them; the member pointers do not own
// them. Texts and rows stay empty here, because ShowAll fills them.
void CompareDlg::CreateControls() {
    auto* top = new wxBoxSizer(wxVERTICAL);

    auto* fileRow = new wxBoxSizer(wxHORIZONTAL);
    fileRow->Add(new wxStaticText(this, wxID_ANY, L"File : "), 0, wxALIGN_CENTER_VERTICAL);
    filePath_ = new wxTextCtrl(this, control::kCompareFilePath, wxEmptyString, wxDefaultPosition,
                               wxDefaultSize, wxTE_READONLY);
    SetAccessibleName(*filePath_, L"File");
    fileRow->Add(filePath_, 1, wxALIGN_CENTER_VERTICAL);
    top->Add(fileRow, 0, wxEXPAND | wxALL, kBorder);

    summary_ = new wxStaticText(this, control::kCompareSummary, wxEmptyString);
    top->Add(summary_, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, kBorder);

    auto* middle = new wxBoxSizer(wxHORIZONTAL);
    auto* left = new wxBoxSizer(wxVERTICAL);
    left->Add(new wxStaticText(this, wxID_ANY, L"First differences :"), 0, wxBOTTOM, kGap);
    differences_ = new wxListCtrl(this, control::kCompareDifferences, wxDefaultPosition,
                                  wxDefaultSize, wxLC_REPORT | wxLC_SINGLE_SEL);
    SetAccessibleName(*differences_, L"First differences");
    // Fits a column to its header or a sample value, whichever is wider, plus three character
    // widths of padding. A widest text of 49 pixels with 7-pixel characters gives 49 + 21 = 70.
    const auto widthOf = [this](std::initializer_list<const wchar_t*> texts) {
        int widest = 0;
        for (const wchar_t* text : texts) {
            widest = std::max(widest, differences_->GetTextExtent(text).GetWidth());
        }
        return widest + 3 * differences_->GetCharWidth();
    };
    differences_->AppendColumn(L"Address", wxLIST_FORMAT_LEFT, widthOf({L"Address", L"0x00000"}));
    differences_->AppendColumn(L"Device", wxLIST_FORMAT_LEFT, widthOf({L"Device", L"FF"}));
    differences_->AppendColumn(L"File", wxLIST_FORMAT_LEFT, widthOf({L"File", L"FF"}));
    // Starts with the room a vertical scroll bar takes, so that the columns added below still fit
    // beside it without sideways scrolling.
    int listWidth = wxSystemSettings::GetMetric(wxSYS_VSCROLL_X, differences_) + 8;
    for (int column = 0; column < differences_->GetColumnCount(); ++column) {
        listWidth += differences_->GetColumnWidth(column);
    }
    // With 16-pixel characters the height is (4 + 2) * 16 * 3 / 2 = 144 pixels. Dividing last
    // keeps the half line that 3 / 2 alone would drop.
    differences_->SetMinSize(wxSize(listWidth, (kRowsAtLeast + 2) * GetCharHeight() * 3 / 2));
    left->Add(differences_, 1, wxEXPAND);
    unlisted_ = new wxStaticText(this, control::kCompareUnlisted, wxEmptyString);
    left->Add(unlisted_, 0, wxTOP, kGap);
    middle->Add(left, 0, wxEXPAND | wxRIGHT, kBorder);

    auto* right = new wxBoxSizer(wxVERTICAL);
    auto* sideRow = new wxBoxSizer(wxHORIZONTAL);
    sideRow->Add(new wxStaticText(this, wxID_ANY, L"Listing of : "), 0, wxALIGN_CENTER_VERTICAL);
    // wxRB_GROUP starts the group and the next button joins it by not having the flag. This makes
    // the two exclude each other, so nothing may be created between them that breaks the group.
    showDevice_ = new wxRadioButton(this, control::kCompareShowDevice, L"Device image",
                                    wxDefaultPosition, wxDefaultSize, wxRB_GROUP);
    showFile_ = new wxRadioButton(this, control::kCompareShowFile, L"File");
    sideRow->Add(showDevice_, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, kGap);
    sideRow->Add(showFile_, 0, wxALIGN_CENTER_VERTICAL);
    right->Add(sideRow, 0, wxBOTTOM, kGap);
    listing_ =
        new CBinaryEditCtrl(this, control::kCompareListing, wxDefaultPosition, wxDefaultSize);
    SetAccessibleName(*listing_, L"Compared bytes");
    listing_->InitUI();
    right->Add(listing_, 1, wxEXPAND);
    middle->Add(right, 1, wxEXPAND);
    top->Add(middle, 1, wxEXPAND | wxLEFT | wxRIGHT, kBorder);

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->AddStretchSpacer();
    close_ = new wxButton(this, control::kCompareClose, L"Close");
    close_->SetDefault();
    buttons->Add(close_, 0);
    top->Add(buttons, 0, wxEXPAND | wxALL, kBorder);

    // Wide enough for a whole listing line beside the scroll bar; the height the operator gives
    // the window goes to the listing and the list.
    const int frame = 2 * kBorder + wxSystemSettings::GetMetric(wxSYS_VSCROLL_X, listing_);
    const int listingWidth = listing_->GetTextExtent(kWidestLine).GetWidth() + frame;
    const auto listingHeight = [this](int lines) {
        return lines * listing_->GetCharHeight() + 4 * kGap;
    };
    // The sizing runs twice. The first pass fits the window to the opening height, 16 * 16 + 20 =
    // 276 pixels of listing with 16-pixel characters. The second lowers the minimum to 6 * 16 + 20
    // = 116, but SetSizeHints also shrinks the window to fit, so the size saved in between is put
    // back at the end.
    listing_->SetMinSize(wxSize(listingWidth, listingHeight(kListingLinesAtOpen)));
    SetSizer(top);
    top->SetSizeHints(this);
    const wxSize opened = GetSize();
    listing_->SetMinSize(wxSize(listingWidth, listingHeight(kListingLinesAtLeast)));
    top->SetSizeHints(this);
    SetSize(opened);
}

void CompareDlg::Present() {
    Show();
    Raise();
    if (differences_->GetItemCount() > 0) {
        differences_->SetFocus();
    } else {
        close_->SetFocus();
    }
}

// The old model is replaced whole, so the side and the selected row are those the new model brings
// along.
void CompareDlg::ShowComparison(CompareViewModel model) {
    model_ = std::move(model);
    ShowAll();
}

void CompareDlg::CompareAgain() {
    CompareAgainWithDeviceImage(model_, targetObject_);
    ShowAll();
}

void CompareDlg::ShowAll() {
    SetTitle(std::wstring(kTitle) + L" - " + FileNameOf(model_.FilePath()));
    filePath_->ChangeValue(model_.FilePath());
    summary_->SetLabel(model_.Summary());
    // The rows are rebuilt from nothing, which drops the list's selection.
    differences_->DeleteAllItems();
    for (const CompareViewModel::Row& row : model_.Rows()) {
        // Inserting at the current count appends, so a row's index in the list equals its index in
        // the model's Rows(). OnDifferenceSelected relies on this, so the list must not be sorted
        // on its own.
        const long item = differences_->InsertItem(differences_->GetItemCount(), row.address);
        differences_->SetItem(item, 1, row.device);
        differences_->SetItem(item, 2, row.file);
    }
    unlisted_->SetLabel(model_.UnlistedText());
    // SetValue raises no radio event, so drawing the side does not call ShowSide again.
    showDevice_->SetValue(model_.Side() == ListingSide::Device);
    showFile_->SetValue(model_.Side() == ListingSide::File);
    ShowListing();
    // The labels may have changed length, so the sizers place everything anew.
    Layout();
}

void CompareDlg::ShowListing() {
    const CompareListing listing = model_.Listing();
    // The text goes in before the marks, because their positions are looked up in the new text.
    listing_->ShowText(listing.text);
    const wxTextAttr mark(MarkForeground(), MarkBackground());
    for (const ListingMark& range : listing.marks) {
        // Positions as the control counts them (a line break is one character on GTK and in a
        // rich edit alike); a mark never spans lines.
        const long from = listing_->XYToPosition(range.from, range.line);
        // XYToPosition gives -1 for a place the text does not have, and such a mark is left out.
        // The end is exclusive: in a line like kWidestLine the second byte stands at columns 13
        // and 14, so a mark from 13 to 15 colours two characters.
        if (from >= 0) {
            listing_->SetStyle(from, from + (range.to - range.from), mark);
        }
    }
}

void CompareDlg::OnDifferenceSelected(wxListEvent& event) {
    // A negative index would turn into a huge size_t, so it is raised to 0 first. Only the listing
    // is redrawn, since ShowAll would delete the very row being selected.
    model_.SelectRow(static_cast<size_t>(std::max(0L, event.GetIndex())));
    ShowListing();
}

void CompareDlg::OnCharHook(wxKeyEvent& event) {
    switch (event.GetKeyCode()) {
        case WXK_ESCAPE:
        // Close is the default button.
        case WXK_RETURN:
        case WXK_NUMPAD_ENTER:
            CloseView();
            return;
        default:
            // Other keys must be passed on, or the arrows would no longer move through the list or
            // the listing.
            event.Skip();
    }
}

void CompareDlg::CloseView() {
    // A second request can arrive while the hidden window still waits for its deletion, and it
    // must not destroy the window twice.
    if (closing_) {
        return;
    }
    closing_ = true;
    Hide();
    // A top-level window is deleted once the events on the stack are done with it.
    Destroy();
}
