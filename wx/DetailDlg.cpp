#include "wx/DetailDlg.h"

#include <wx/button.h>
#include <wx/display.h>

#include <algorithm>

#include "core/Messages.h"
#include "ui/ControlIds.h"
#include "wx/AccessibleName.h"
#include "wx/BinaryEditCtrl.h"
#include "wx/ChoiceList.h"
#include "wx/CompareDlg.h"
#include "wx/DetailPage_1.h"
#include "wx/DetailPage_2.h"
#include "wx/FileDropTarget.h"
#include "wx/MinimumSize.h"
#include "wx/QueuedMessages.h"

namespace {

using namespace trelvik;
namespace control = trelvik::control;

// Each line step of the hex view arrives as one of these, in the order posted.
wxDEFINE_EVENT(EVT_HEX_LINE_DOWN, wxThreadEvent);

constexpr const wchar_t* kTemplateTitle = L"Detail Setting";
constexpr const wchar_t* kLunPageCaption = L"LUN and Inquiry String";
constexpr int kMargin = 4;
// Listing lines the hex view shows when the dialog opens, and at least when it is made smaller;
// a larger dialog gives the view the rest of its height, up to the whole listing.
constexpr int kHexLinesAtOpen = 16;
constexpr int kHexLinesAtLeast = 4;
// Template 129 in dialog units: its width and the buttons' size.
constexpr int kTemplateWidth = 350;
constexpr int kButtonWidth = 50;

}  // namespace

wxRect trelvik::PlaceInsideArea(const wxRect& wanted, const wxRect& area) {
    wxRect placed = wanted;
    placed.width = std::min(placed.width, area.width);
    placed.height = std::min(placed.height, area.height);
    placed.x = std::clamp(placed.x, area.x, area.x + area.width - placed.width);
    placed.y = std::clamp(placed.y, area.y, area.y + area.height - placed.height);
    return placed;
}

namespace {

// The work area of the display the window is on.
wxRect ClientAreaOf(const wxWindow& window) {
    const int display = wxDisplay::GetFromWindow(&window);
    return wxDisplay(display == wxNOT_FOUND ? 0U : static_cast<unsigned>(display)).GetClientArea();
}

}  // namespace

SideBySide trelvik::PlaceBeside(const wxRect& keepClear, const wxSize& wanted, const wxRect& area,
                                bool mayMove) {
    SideBySide placed{keepClear, {}};
    const int height = std::min(wanted.y, area.height);
    const int top = std::clamp(keepClear.y, area.y, area.y + area.height - height);
    const int roomRight = area.GetRight() - keepClear.GetRight();
    const int roomLeft = keepClear.x - area.x;
    if (roomRight >= wanted.x) {
        placed.beside = wxRect(keepClear.GetRight() + 1, top, wanted.x, height);
    } else if (roomLeft >= wanted.x) {
        placed.beside = wxRect(keepClear.x - wanted.x, top, wanted.x, height);
    } else if (mayMove && keepClear.width + wanted.x <= area.width) {
        placed.kept.x = area.GetRight() + 1 - wanted.x - keepClear.width;
        placed.beside = wxRect(placed.kept.GetRight() + 1, top, wanted.x, height);
    } else {
        placed.beside =
            PlaceInsideArea(wxRect(keepClear.GetRight() + 1, top, wanted.x, height), area);
    }
    return placed;
}

CDetailSheet::CDetailSheet(wxWindow* parent) : wxNotebook(parent, control::kDetailSheet) {}

CDetailDlg::CDetailDlg(wxWindow* owner, const BuildTargetInfo& target,
                       trelvik::TargetTable* targetObject)
    : owner_(owner),
      target_(target),
      targetObject_(targetObject),
      model_(*this, target, targetObject) {}

CDetailDlg::~CDetailDlg() = default;

void CDetailDlg::MakeWindow() {
    // A pop-up with caption, system menu and frame, not visible until the main dialog shows it.
    // Resizable: the hex view takes whatever height the operator gives the dialog.
    Create(owner_, control::kDetailTemplate, kTemplateTitle, wxDefaultPosition, wxDefaultSize,
           wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxRESIZE_BORDER);
    CreateControls();
    KeepMinimumSize(*this);
    // Escape, Enter and the close box ask the main dialog; the dialog never hides itself.
    SetEscapeId(wxID_NONE);
    OnQueuedMessages(*this, [this](const WindowMessage& queued) {
        OnQueuedMessage(queued.message, queued.wParam);
    });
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
    Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
        event.Skip();
        LayOut();
    });
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { model_.OnSave(); }, control::kSaveImage);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { model_.OnLoad(); }, control::kLoadImage);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OpenComparison(); }, control::kCompareWithFile);
    // A .bin file dropped on the dialog is loaded as "Load ..." loads it.
    AcceptDroppedFiles(
        *this, [this](const std::vector<std::wstring>& paths) { model_.OnFilesDropped(paths); });
    model_.OnInitDialog();
}

void CDetailDlg::CreateControls() {
    sheet_ = new CDetailSheet(this);
    // Page 1 has a window only on the targets whose record carries the LUN settings.
    if (DetailHasLunPage(target_)) {
        page1_ = new CDetailPage_1(
            sheet_, [this](uint32_t message, uint32_t wParam) { PostToDetail(message, wParam); },
            target_, targetObject_);
        page1_->Model().SetMainWindowTexts([this] { return model_.MainWindowDeviceTexts(); });
        sheet_->AddPage(page1_, kLunPageCaption);
    }
    page2_ = new CDetailPage_2(sheet_, targetObject_, [this](uint32_t message, uint32_t wParam) {
        PostToDetail(message, wParam);
    });
    sheet_->AddPage(page2_, CDetailPage_2::kCaption);
    save_ = new wxButton(this, control::kSaveImage, L"Save ...");
    load_ = new wxButton(this, control::kLoadImage, L"Load ...");
    compareButton_ = new wxButton(this, control::kCompareWithFile, L"Compare with file...");
    hex_ = new CBinaryEditCtrl(this, control::kHexView, wxDefaultPosition, wxDefaultSize);
    SetAccessibleName(*hex_, L"Binary Data");

    hex_->InitUI();
    sheetHeight_ = sheet_->GetBestSize().y;
    const int width =
        std::max(ConvertDialogToPixels(wxSize(kTemplateWidth, 0)).x, sheet_->GetBestSize().x);
    SetClientSize(width, StripTop() + HexHeight(kHexLinesAtOpen) + kMargin);
    SetMinClientSize(wxSize(width, StripTop() + HexHeight(kHexLinesAtLeast) + kMargin));
    LayOut();
}

int CDetailDlg::HexHeight(int lines) const {
    // The listing's lines in the view's own font, plus the view's frame.
    const int frame = hex_->GetSize().y - hex_->GetClientSize().y;
    return lines * hex_->GetCharHeight() + std::max(frame, 2 * kMargin) + 2 * kMargin;
}

int CDetailDlg::StripTop() const {
    return sheetHeight_ + kMargin + save_->GetBestSize().y + kMargin;
}

void CDetailDlg::LayOut() {
    if (sheet_ == nullptr) {
        return;
    }
    // The sheet keeps the height its pages need; the buttons lie below it and the hex view
    // takes the rest.
    const wxSize client = GetClientSize();
    const int stripTop = std::min(sheetHeight_, client.y);
    sheet_->SetSize(0, 0, client.x, stripTop);
    const int buttonWidth =
        std::max(ConvertDialogToPixels(wxSize(kButtonWidth, 0)).x, save_->GetBestSize().x);
    const int buttonHeight = save_->GetBestSize().y;
    const int buttonTop = stripTop + kMargin;
    save_->SetSize(client.x - kMargin - buttonWidth, buttonTop, buttonWidth, buttonHeight);
    load_->SetSize(client.x - 2 * (kMargin + buttonWidth), buttonTop, buttonWidth, buttonHeight);
    const int compareWidth = compareButton_->GetBestSize().x;
    compareButton_->SetSize(load_->GetPosition().x - kMargin - compareWidth, buttonTop,
                            compareWidth, buttonHeight);
    const int hexTop = buttonTop + buttonHeight + kMargin;
    hex_->SetSize(kMargin, hexTop, client.x - 2 * kMargin,
                  std::max(0, client.y - kMargin - hexTop));
}

// ---- The main dialog's side -----------------------------------------------------------------

void CDetailDlg::PostToDetail(uint32_t message, uint32_t wParam) {
    QueueMessage(*this, message, wParam);
}

void CDetailDlg::SetUiState(uint32_t deviceBusy, uint32_t fileBusy) {
    model_.SetUiState(deviceBusy, fileBusy);
}

void CDetailDlg::ShowBeside() {
    // Beside the main dialog, top to top, never over its buttons and never partly off the
    // screen it is on: the main dialog moves over when only that makes room for both.
    if (owner_ != nullptr) {
        const SideBySide placed =
            PlaceBeside(owner_->GetRect(), GetSize(), ClientAreaOf(*owner_), /*mayMove=*/true);
        if (placed.kept != owner_->GetRect()) {
            owner_->Move(placed.kept.GetPosition());
        }
        SetSize(placed.beside);
    }
    Refresh();
    sheet_->Show();
    Show();
    // Shown by the operator's ">": it takes the keyboard at once, as a window shown on Windows
    // does, instead of leaving the keys with the main window.
    Raise();
}

// ---- The view's side of the model -----------------------------------------------------------

void CDetailDlg::OnQueuedMessage(uint32_t message, uint32_t wParam) {
    model_.OnMessage(message, wParam);
    // A new image, or an edit of it: an open comparison shows what differs now.
    if (compare_ && (message == WM_DEVICE_IMAGE_CHANGED || message == WM_HEX_REFRESH)) {
        compare_->CompareAgain();
    }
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
    // Like "Save ...", it needs a device image and an idle worker.
    compareButton_->Enable(save);
}

void CDetailDlg::EnableDialog(bool enabled) {
    Enable(enabled);
}

void CDetailDlg::ShowDialog(bool shown) {
    sheet_->Show(shown);
    Show(shown);
    // The comparison belongs to the dialog: it goes when the dialog is hidden.
    if (!shown && compare_) {
        compare_->CloseView();
    }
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

void CDetailDlg::OpenComparison() {
    std::optional<CompareViewModel> comparison =
        CompareDeviceImageWithChosenFile(targetObject_, this);
    if (!comparison) {
        return;
    }
    if (compare_ && !compare_->Closing()) {
        compare_->ShowComparison(std::move(*comparison));
    } else {
        compare_ = new CompareDlg(this, std::move(*comparison), targetObject_);
    }
    // Beside the two windows it compares, covering neither where the screen has the room.
    const wxRect both = owner_ != nullptr ? GetRect().Union(owner_->GetRect()) : GetRect();
    compare_->SetSize(
        PlaceBeside(both, compare_->GetSize(), ClientAreaOf(*this), /*mayMove=*/false).beside);
    compare_->Present();
}

// ---- Closing --------------------------------------------------------------------------------

void CDetailDlg::OnCloseWindow(wxCloseEvent& event) {
    if (event.CanVeto()) {
        event.Veto();
    }
    model_.OnCancel();
}

void CDetailDlg::OnCharHook(wxKeyEvent& event) {
    // Enter and Escape in an open list choose an entry or close the list, as in any dialog.
    if (ChoiceListIsOpen(FindFocus())) {
        event.Skip();
        return;
    }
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
