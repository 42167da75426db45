#include "wx/DetailDlg.h"

#include <wx/button.h>

#include <algorithm>

#include "core/Messages.h"
#include "ui/ControlIds.h"
#include "wx/BinaryEditCtrl.h"
#include "wx/DetailPage_1.h"
#include "wx/DetailPage_2.h"

namespace {

using namespace trelvik;
namespace control = trelvik::control;

// Every message to the dialog, and each line step of its hex view, arrives as one of these, in
// the order posted.
wxDEFINE_EVENT(EVT_DETAIL_MESSAGE, wxThreadEvent);
wxDEFINE_EVENT(EVT_HEX_LINE_DOWN, wxThreadEvent);

constexpr const wchar_t* kTemplateTitle = L"Detail Setting";
constexpr const wchar_t* kLunPageCaption = L"LUN and Inquiry String";
// The strip below the sheet that holds the buttons and the hex view.
constexpr int kBottomStrip = 96;
constexpr int kMargin = 4;
// Template 129 in dialog units: its width and the buttons' size.
constexpr int kTemplateWidth = 350;
constexpr int kButtonWidth = 50;

}  // namespace

CDetailSheet::CDetailSheet(wxWindow* parent) : wxNotebook(parent, control::kDetailSheet) {}

CDetailDlg::CDetailDlg(wxWindow* owner, const BuildTargetInfo& target)
    : owner_(owner), target_(target), model_(*this, target) {}

CDetailDlg::~CDetailDlg() = default;

void CDetailDlg::MakeWindow() {
    // A pop-up with caption, system menu and frame, not visible until the main dialog shows it.
    Create(owner_, control::kDetailTemplate, kTemplateTitle, wxDefaultPosition, wxDefaultSize,
           wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX);
    CreateControls();
    // Escape, Enter and the close box ask the main dialog; the dialog never hides itself.
    SetEscapeId(wxID_NONE);
    Bind(EVT_DETAIL_MESSAGE, &CDetailDlg::OnQueuedMessage, this);
    Bind(EVT_HEX_LINE_DOWN, [this](wxThreadEvent&) {
        ++hexLineSteps_;
        hex_->LineDown();
    });
    Bind(wxEVT_CLOSE_WINDOW, &CDetailDlg::OnCloseWindow, this);
    Bind(wxEVT_CHAR_HOOK, &CDetailDlg::OnCharHook, this);
    Bind(wxEVT_MOVE, [this](wxMoveEvent& event) {
        event.Skip();
        LayOut();
    });
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { model_.OnSave(); }, control::kSaveImage);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { model_.OnLoad(); }, control::kLoadImage);
    model_.OnInitDialog();
}

void CDetailDlg::CreateControls() {
    sheet_ = new CDetailSheet(this);
    // Page 1 has a window only on the targets whose record carries the LUN settings.
    if (DetailHasLunPage(target_)) {
        page1_ = new CDetailPage_1(
            sheet_, [this](uint32_t message, uint32_t wParam) { PostToDetail(message, wParam); },
            target_);
        sheet_->AddPage(page1_, kLunPageCaption);
    }
    page2_ = new CDetailPage_2(
        sheet_, [this](uint32_t message, uint32_t wParam) { PostToDetail(message, wParam); });
    sheet_->AddPage(page2_, CDetailPage_2::kCaption);
    save_ = new wxButton(this, control::kSaveImage, L"Save ...");
    load_ = new wxButton(this, control::kLoadImage, L"Load ...");
    hex_ = new CBinaryEditCtrl(this, control::kHexView, wxDefaultPosition, wxDefaultSize);

    const wxSize sheetSize = sheet_->GetBestSize();
    const int width = std::max(ConvertDialogToPixels(wxSize(kTemplateWidth, 0)).x, sheetSize.x);
    SetClientSize(width, sheetSize.y + kBottomStrip);
    LayOut();
}

void CDetailDlg::LayOut() {
    if (sheet_ == nullptr) {
        return;
    }
    const wxSize client = GetClientSize();
    const int stripTop = std::max(0, client.y - kBottomStrip);
    sheet_->SetSize(0, 0, client.x, stripTop);
    const int buttonWidth =
        std::max(ConvertDialogToPixels(wxSize(kButtonWidth, 0)).x, save_->GetBestSize().x);
    const int buttonHeight = save_->GetBestSize().y;
    const int buttonTop = stripTop + kMargin;
    save_->SetSize(client.x - kMargin - buttonWidth, buttonTop, buttonWidth, buttonHeight);
    load_->SetSize(client.x - 2 * (kMargin + buttonWidth), buttonTop, buttonWidth, buttonHeight);
    const int hexTop = buttonTop + buttonHeight + kMargin;
    hex_->SetSize(kMargin, hexTop, client.x - 2 * kMargin,
                  std::max(0, client.y - kMargin - hexTop));
}

// ---- The main dialog's side -----------------------------------------------------------------

void CDetailDlg::PostToDetail(uint32_t message, uint32_t wParam) {
    PostToSelf(message, wParam);
}

void CDetailDlg::SetUiState(uint32_t deviceBusy, uint32_t fileBusy) {
    model_.SetUiState(deviceBusy, fileBusy);
}

void CDetailDlg::ShowBeside() {
    // Its left edge on the main dialog's right edge, its top on the main dialog's top, its own
    // size kept.
    if (owner_ != nullptr) {
        const wxRect main = owner_->GetRect();
        Move(main.GetX() + main.GetWidth(), main.GetY());
    }
    Refresh();
    sheet_->Show();
    Show();
}

// ---- The view's side of the model -----------------------------------------------------------

void CDetailDlg::PostToSelf(uint32_t message, uint32_t wParam) {
    auto* event = new wxThreadEvent(EVT_DETAIL_MESSAGE);
    event->SetInt(static_cast<int>(message));
    event->SetExtraLong(static_cast<long>(wParam));
    wxQueueEvent(this, event);
}

void CDetailDlg::OnQueuedMessage(wxThreadEvent& event) {
    model_.OnMessage(static_cast<uint32_t>(event.GetInt()),
                     static_cast<uint32_t>(event.GetExtraLong()));
}

void CDetailDlg::ApplyTitle(const std::wstring& title) {
    SetTitle(title);
}

void CDetailDlg::FocusSave() {
    save_->SetDefault();
    save_->SetFocus();
}

void CDetailDlg::InitHexView() {
    hex_->InitUI();
}

void CDetailDlg::ShowHexText(const std::wstring& text) {
    ++hexRenders_;
    hex_->ShowText(text);
}

void CDetailDlg::PostHexLineDown() {
    wxQueueEvent(this, new wxThreadEvent(EVT_HEX_LINE_DOWN));
}

void CDetailDlg::EnableButtons(bool load, bool save) {
    load_->Enable(load);
    save_->Enable(save);
}

void CDetailDlg::EnableDialog(bool enabled) {
    Enable(enabled);
}

void CDetailDlg::ShowDialog(bool shown) {
    sheet_->Show(shown);
    Show(shown);
}

void CDetailDlg::FocusDialog() {
    SetFocus();
}

bool CDetailDlg::HasPage2() const {
    return page2_ != nullptr;
}

void CDetailDlg::LoadPagesBinaryInfo() {
    if (page1_ != nullptr) {
        page1_->LoadBinaryInfo();
    }
    if (page2_ != nullptr) {
        page2_->LoadBinaryInfo();
    }
}

void CDetailDlg::ShowPageMembers() {
    if (page1_ != nullptr) {
        page1_->ShowMembers();
    }
}

void CDetailDlg::EnablePage1(uint32_t deviceBusy, uint32_t fileBusy) {
    if (page1_ != nullptr) {
        page1_->EnableControls(deviceBusy, fileBusy);
    }
}

void CDetailDlg::EnablePage2(uint32_t deviceBusy, uint32_t fileBusy) {
    if (page2_ != nullptr) {
        page2_->EnableControls(deviceBusy, fileBusy);
    }
}

void CDetailDlg::EnablePage2Window(bool enabled) {
    if (page2_ != nullptr) {
        page2_->Enable(enabled);
    }
}

// ---- Closing --------------------------------------------------------------------------------

void CDetailDlg::OnCloseWindow(wxCloseEvent& event) {
    if (event.CanVeto()) {
        event.Veto();
    }
    model_.OnCancel();
}

void CDetailDlg::OnCharHook(wxKeyEvent& event) {
    switch (event.GetKeyCode()) {
        case WXK_ESCAPE:
            model_.OnCancel();
            return;
        case WXK_RETURN:
        case WXK_NUMPAD_ENTER:
            model_.OnOK();
            return;
        default:
            event.Skip();
    }
}
