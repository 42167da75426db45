#include "wx/DetailPage_1.h"

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <string>

#include "ui/ControlIds.h"
#include "ui/InquiryPreview.h"
#include "wx/AccessibleName.h"

namespace {

using namespace trelvik;
namespace control = trelvik::control;

// The position here is the card column used for the check boxes and the model's card index. The
// texts also go into the boxes' accessible names. With fewer texts than kCardColumns the remaining
// entries would be null pointers.
constexpr std::array<const wchar_t*, kCardColumns> kColumnHeaders{L"CF", L"SM/xD", L"SD/MMC",
                                                                  L"MS/MSPRO"};
// The preview labels are 130 dialog units wide in the template.
constexpr int kPreviewWidth = 130;
constexpr int kGap = 5;

// Counts from zero, as the row indexes do: row 0 is "LUN0".
std::wstring LunName(uint32_t lun) {
    return L"LUN" + std::to_wstring(lun);
}

// A value from the image may lie beyond the list, and then nothing is selected. With 15 entries,
// 14 selects the last one and 15 gives wxNOT_FOUND.
int SelectionOf(uint32_t index, unsigned int count) {
    return index < count ? static_cast<int>(index) : wxNOT_FOUND;
}

// The way back from SelectionOf: with nothing selected it returns the caller's fallback instead of
// turning wxNOT_FOUND into a huge unsigned number.
uint32_t IndexOf(const wxChoice* choice, uint32_t none) {
    const int selection = choice->GetSelection();
    return selection == wxNOT_FOUND ? none : static_cast<uint32_t>(selection);
}

}  // namespace

CDetailPage_1::CDetailPage_1(wxWindow* parent, PostFn postToDetail, const BuildTargetInfo& target,
                             trelvik::TargetTable* targetObject)
    : wxPanel(parent, control::kLunPageTemplate),
      model_(*this, target, targetObject, std::move(postToDetail)) {
    CreateControls(target);
    BindEvents();
    // The page's window exists from here on: its initialisation reads the image.
    model_.OnInitDialog();
}

void CDetailPage_1::CreateControls(const BuildTargetInfo& target) {
    auto* top = new wxBoxSizer(wxVERTICAL);

    auto* combos = new wxBoxSizer(wxHORIZONTAL);
    combos->Add(new wxStaticText(this, wxID_ANY, L"MAX LUN:"), 0, wxALIGN_CENTER_VERTICAL);
    wxArrayString lunChoices;
    for (uint32_t i = 1; i <= kMaxLunChoices; ++i) {
        lunChoices.Add(std::to_wstring(i));
    }
    maxLun_ = new wxChoice(this, control::kMaxLun, wxDefaultPosition, wxDefaultSize, lunChoices);
    SetAccessibleName(*maxLun_, L"MAX LUN");
    combos->Add(maxLun_, 0, wxALIGN_CENTER_VERTICAL | wxLEFT, kGap);
    combos->AddStretchSpacer();
    combos->Add(new wxStaticText(this, wxID_ANY, L"Inquiry String Mode"), 0,
                wxALIGN_CENTER_VERTICAL);
    wxArrayString modeChoices;
    for (uint32_t mode = 0; mode < kInquiryModeChoices; ++mode) {
        modeChoices.Add(wxString::Format(L"%02u", mode));
    }
    inquiryMode_ =
        new wxChoice(this, control::kInquiryMode, wxDefaultPosition, wxDefaultSize, modeChoices);
    SetAccessibleName(*inquiryMode_, L"Inquiry String Mode");
    combos->Add(inquiryMode_, 0, wxALIGN_CENTER_VERTICAL | wxLEFT, kGap);
    top->Add(combos, 0, wxEXPAND | wxALL, kGap);

    const wxFont monospace(wxFontInfo().Family(wxFONTFAMILY_TELETYPE));
    // The template's width, or the longest preview the limits allow where the host's monospace
    // font is wider than that (wine's own fonts are).
    const size_t longestPreview = LongestInquiryPreview(
        {kInquiryVendorLimit, kInquiryProductLimit, kInquiryRevisionLimit, kLunStringLimit},
        target.chipFamily);
    auto* grid = new wxFlexGridSizer(1 + kCardColumns + 2, kGap, kGap);
    grid->AddGrowableCol(1 + kCardColumns);
    grid->AddSpacer(0);
    for (const wchar_t* header : kColumnHeaders) {
        grid->Add(new wxStaticText(this, wxID_ANY, header), 0, wxALIGN_CENTER_HORIZONTAL);
    }
    grid->AddSpacer(0);
    grid->AddSpacer(0);
    for (uint32_t lun = 0; lun < kLunCount; ++lun) {
        const int n = static_cast<int>(lun);
        rowLabels_[lun] = new wxStaticText(this, control::kLunLabelBase + n, LunName(lun));
        grid->Add(rowLabels_[lun], 0, wxALIGN_CENTER_VERTICAL);
        for (uint32_t column = 0; column < kCardColumns; ++column) {
            cards_[lun][column] = new wxCheckBox(
                this, control::CardBoxId(n, static_cast<int>(column)), wxEmptyString);
            SetAccessibleName(*cards_[lun][column], LunName(lun) + L" " + kColumnHeaders[column]);
            grid->Add(cards_[lun][column], 0, wxALIGN_CENTER);
        }
        // Its width is the sizer's: a label that sized itself to a longer text would reach under
        // the LUN string beside it.
        previews_[lun] = new wxStaticText(this, control::kLunPreviewBase + n, LunName(lun),
                                          wxDefaultPosition, wxDefaultSize, wxST_NO_AUTORESIZE);
        previews_[lun]->SetFont(monospace);
        const int previewWidth =
            std::max(ConvertDialogToPixels(wxSize(kPreviewWidth, 0)).x,
                     previews_[lun]->GetTextExtent(wxString(L'W', longestPreview)).GetWidth());
        previews_[lun]->SetMinSize(wxSize(previewWidth, -1));
        grid->Add(previews_[lun], 1, wxEXPAND | wxALIGN_CENTER_VERTICAL);
        lunStrings_[lun] = new wxTextCtrl(this, control::kLunStringBase + n);
        SetAccessibleName(*lunStrings_[lun], LunName(lun) + L" String");
        grid->Add(lunStrings_[lun], 0, wxALIGN_CENTER_VERTICAL);
    }
    // The separator lines of the template, above and below the rows.
    top->Add(new wxStaticText(this, wxID_ANY, wxString(L'-', 60)), 0, wxLEFT | wxRIGHT, kGap);
    top->Add(grid, 0, wxEXPAND | wxALL, kGap);
    top->Add(new wxStaticText(this, wxID_ANY, wxString(L'-', 60)), 0, wxLEFT | wxRIGHT, kGap);

    auto* inquiry = new wxBoxSizer(wxHORIZONTAL);
    auto addEdit = [&](const wchar_t* label, int id, int width) {
        inquiry->Add(new wxStaticText(this, wxID_ANY, label), 0, wxALIGN_CENTER_VERTICAL);
        auto* edit = new wxTextCtrl(this, id);
        SetAccessibleName(*edit, AccessibleNameOfLabel(label));
        edit->SetMinSize(wxSize(ConvertDialogToPixels(wxSize(width, 0)).x, -1));
        inquiry->Add(edit, 0, wxALIGN_CENTER_VERTICAL | wxLEFT | wxRIGHT, kGap);
        return edit;
    };
    vendor_ = addEdit(L"Vendor:", control::kInquiryVendor, 50);
    product_ = addEdit(L"Product:", control::kInquiryProduct, 80);
    revision_ = addEdit(L"Revision:", control::kInquiryRevision, 30);
    top->Add(inquiry, 0, wxEXPAND | wxALL, kGap);

    SetSizer(top);
}

// Command events travel up from a control to its parent, so the page catches them by id and needs
// no bind on the single controls.
void CDetailPage_1::BindEvents() {
    Bind(
        wxEVT_CHOICE, [this](wxCommandEvent&) { model_.OnMaxLunChosen(); }, control::kMaxLun);
    Bind(
        wxEVT_CHOICE, [this](wxCommandEvent&) { model_.OnInquiryModeChosen(); },
        control::kInquiryMode);
    const std::pair<int, InquiryField> inquiry[] = {
        {control::kInquiryVendor, InquiryField::Vendor},
        {control::kInquiryProduct, InquiryField::Product},
        {control::kInquiryRevision, InquiryField::Revision}};
    // The capture field = field makes a copy of its own, because a structured binding cannot be
    // captured by name before C++20.
    for (const auto& [id, field] : inquiry) {
        Bind(
            wxEVT_TEXT,
            [this, field = field](wxCommandEvent&) { model_.OnInquiryTextChanged(field); }, id);
    }
    // The handlers take lun and column by value, since they run long after these loops have ended.
    for (uint32_t lun = 0; lun < kLunCount; ++lun) {
        const int n = static_cast<int>(lun);
        Bind(
            wxEVT_TEXT, [this, lun](wxCommandEvent&) { model_.OnLunStringChanged(lun); },
            control::kLunStringBase + n);
        for (uint32_t column = 0; column < kCardColumns; ++column) {
            Bind(
                wxEVT_CHECKBOX,
                [this, lun, column](wxCommandEvent&) { model_.OnCardClicked(lun, column); },
                control::CardBoxId(n, static_cast<int>(column)));
        }
    }
}

void CDetailPage_1::LoadBinaryInfo() {
    model_.LoadBinaryInfo();
}

// Asks the model to show its members. The overload below that takes the members is the one that
// writes the controls.
void CDetailPage_1::ShowMembers() {
    model_.ShowMembers();
}

void CDetailPage_1::EnableControls(uint32_t deviceBusy, uint32_t fileBusy) {
    model_.EnableControls(deviceBusy, fileBusy);
}

// ---- The view's side of the model -----------------------------------------------------------

void CDetailPage_1::ShowMembers(const DetailPage1Members& members) {
    // ChangeValue and SetSelection raise no notification: showing never writes the image.
    const std::pair<wxTextCtrl*, const std::wstring*> texts[] = {
        {vendor_, &members.vendor}, {product_, &members.product}, {revision_, &members.revision}};
    // Entry i here belongs to entry i of texts, so the two lists must keep the same order, or a
    // field would get another field's limit.
    const size_t limits[] = {kInquiryVendorLimit, kInquiryProductLimit, kInquiryRevisionLimit};
    for (size_t i = 0; i < 3; ++i) {
        texts[i].first->SetMaxLength(static_cast<unsigned long>(limits[i]));
        texts[i].first->ChangeValue(*texts[i].second);
    }
    // A stored value without a matching entry shows as no selection, and TakeMembers later hands
    // that value back unchanged.
    maxLun_->SetSelection(SelectionOf(members.maxLunIndex, maxLun_->GetCount()));
    inquiryMode_->SetSelection(SelectionOf(members.inquiryMode, inquiryMode_->GetCount()));
    for (uint32_t lun = 0; lun < kLunCount; ++lun) {
        for (uint32_t column = 0; column < kCardColumns; ++column) {
            // Any value but 0 ticks the box, and TakeMembers returns a ticked box as 1.
            cards_[lun][column]->SetValue(members.cards[lun][column] != 0);
        }
        lunStrings_[lun]->SetMaxLength(static_cast<unsigned long>(kLunStringLimit));
        lunStrings_[lun]->ChangeValue(members.lunStrings[lun]);
    }
}

// Reads all rows, hidden ones too, because a hidden control keeps its value. Settings of LUNs that
// are not shown therefore survive an edit elsewhere on the page.
DetailPage1Members CDetailPage_1::TakeMembers() {
    DetailPage1Members members;
    members.vendor = vendor_->GetValue().ToStdWstring();
    members.product = product_->GetValue().ToStdWstring();
    members.revision = revision_->GetValue().ToStdWstring();
    // No selection keeps the value that showed none.
    members.maxLunIndex = IndexOf(maxLun_, model_.Members().maxLunIndex);
    // The fallback is right only while the model still holds the members last shown. If a mode of
    // 200 matched no entry, editing the vendor would still return 200 for the mode.
    members.inquiryMode = IndexOf(inquiryMode_, model_.Members().inquiryMode);
    for (uint32_t lun = 0; lun < kLunCount; ++lun) {
        for (uint32_t column = 0; column < kCardColumns; ++column) {
            members.cards[lun][column] = cards_[lun][column]->GetValue() ? 1 : 0;
        }
        members.lunStrings[lun] = lunStrings_[lun]->GetValue().ToStdWstring();
    }
    return members;
}

// Shows or hides a row's label, preview, string and card boxes together. The sizer gives hidden
// controls no room, so the Layout call closes or reopens the gap; a row number outside the grid is
// ignored.
void CDetailPage_1::ShowLunRow(uint32_t row, bool shown) {
    if (row >= kLunCount) {
        return;
    }
    rowLabels_[row]->Show(shown);
    previews_[row]->Show(shown);
    lunStrings_[row]->Show(shown);
    for (wxCheckBox* box : cards_[row]) {
        box->Show(shown);
    }
    Layout();
    // Windows moves the controls below the rows together with the pixels they showed, which
    // can be those of a layout never painted (seen under wine: the dashed separator over the
    // vendor and product fields), and repaints none of them: the whole page paints anew.
    Refresh();
}

void CDetailPage_1::SetPreview(uint32_t lun, const std::wstring& text) {
    // An index without a row is ignored, which keeps the array access in range.
    if (lun < kLunCount) {
        previews_[lun]->SetLabel(text);
    }
}

// Enabled and read-only are separate states: a disabled field takes no focus, while a read-only
// one can still be selected and copied from.
void CDetailPage_1::ApplyControls(const DetailPage1Controls& controls) {
    Enable(controls.enabled);
    // The casts give the list a single element type, which the braces need because the controls
    // are of different classes.
    for (wxWindow* window : {static_cast<wxWindow*>(maxLun_), static_cast<wxWindow*>(inquiryMode_),
                             static_cast<wxWindow*>(vendor_), static_cast<wxWindow*>(product_),
                             static_cast<wxWindow*>(revision_)}) {
        window->Enable(controls.enabled);
    }
    // The model's flags say read-only and SetEditable takes the opposite, hence the negation. A
    // field accepts typing only when it is both enabled and editable.
    vendor_->SetEditable(!controls.vendorReadOnly);
    product_->SetEditable(!controls.productReadOnly);
    revision_->SetEditable(!controls.revisionReadOnly);
    for (uint32_t lun = 0; lun < kLunCount; ++lun) {
        lunStrings_[lun]->Enable(controls.enabled);
        // One flag covers the strings of all rows; the card boxes have no read-only state and
        // follow enabled alone.
        lunStrings_[lun]->SetEditable(!controls.lunStringsReadOnly);
        for (wxCheckBox* box : cards_[lun]) {
            box->Enable(controls.enabled);
        }
    }
}
