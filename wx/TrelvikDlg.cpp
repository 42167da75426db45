#include "wx/TrelvikDlg.h"

#include <wx/button.h>
#include <wx/clipbrd.h>
#include <wx/dataobj.h>
#include <wx/evtloop.h>
#include <wx/gauge.h>
#include <wx/menu.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <algorithm>

#include "core/StringTable.h"
#include "ui/ControlIds.h"
#include "ui/GangControlIds.h"
#include "wx/AboutDlg.h"
#include "wx/AccessibleName.h"
#include "wx/DetailDlg.h"
#include "wx/FileDropTarget.h"
#include "wx/GangStationDlg.h"
#include "wx/MinimumSize.h"
#include "wx/QueuedMessages.h"
#include "wx/SkinButton.h"
#include "wx/StationDlg.h"
#include "wx/ToolkitPrompts.h"
#include "wx/WindowPictures.h"
#ifdef __WXMSW__
#include "wx/SystemMenu.h"
#endif

namespace {

using namespace trelvik;
namespace control = trelvik::control;

// Holds the keyboard while every control is disabled, so that Escape still reaches the window.
// It has no size and is in no sizer, and Tab never stops on it: nobody can see it.
class KeyboardSink final : public wxPanel {
  public:
    explicit KeyboardSink(wxWindow* parent)
        : wxPanel(parent, wxID_ANY, wxPoint(0, 0), wxSize(0, 0), wxWANTS_CHARS) {}
    bool AcceptsFocusFromKeyboard() const override { return false; }
};

// The template's texts, shown until the build target's layout replaces them.
constexpr const wchar_t* kTemplateTitle = L"Trelvik";
constexpr const wchar_t* kStationMenuEntry = L"Production Station...";
constexpr const wchar_t* kGangMenuEntry = L"Gang Station...";
constexpr const wchar_t* kTemplateDeviceGroup = L"EFUSE/FLASH/EEPROM From Vostrel Card Reader";
constexpr const wchar_t* kTemplateFileGroup = L"EFUSE/FLASH/EEPROM From Binary File";
constexpr std::array<const wchar_t*, 5> kFieldLabels = {L"Manufacturer : ", L"Product : ",
                                                        L"Serial Number : ", L"VID : ", L"PID : "};

// The template's size in dialog units; the controls lay themselves out inside it.
constexpr int kTemplateWidth = 264;
constexpr int kDetailButtonWidth = 14;
constexpr int kDetailButtonHeight = 14;

}  // namespace

CTrelvikDlg::CTrelvikDlg(wxWindow* parent, const BuildTargetInfo& target,
                         trelvik::TargetTable* targetObject)
    : wxDialog(parent, control::kMainTemplate, kTemplateTitle, wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxMINIMIZE_BOX),
      model_(*this, target, targetObject) {
    CreateControls();
    // The sizer's minimum, which SetSizeHints gave the window, holds also where no window
    // manager keeps it (a bare X display, wine).
    KeepMinimumSize(*this);
    SetIcon(LoadWindowIcon(control::kWindowIconBase + target.storageKind));
    // GTK has no window menu of the application's own: the about entry is in the window's
    // context menu (right click, the menu key or Shift+F10), and on Windows in the system menu
    // too, where the operator of a Windows program looks for it.
#ifdef __WXMSW__
    if (const std::wstring entry = LoadStringText(ids::kAboutMenu); !entry.empty()) {
        AppendToSystemMenu(*this, entry, control::kAboutCommand);
    }
    AppendToSystemMenu(*this, kStationMenuEntry, control::kStationCommand);
    AppendToSystemMenu(*this, kGangMenuEntry, control::kGangStationCommand);
#endif
    Bind(wxEVT_CONTEXT_MENU, &CTrelvikDlg::OnContextMenu, this);
    Bind(
        wxEVT_MENU, [this](wxCommandEvent&) { ShowAbout(); }, control::kAboutCommand);
    Bind(
        wxEVT_MENU, [this](wxCommandEvent&) { ShowStation(); }, control::kStationCommand);
    Bind(
        wxEVT_MENU, [this](wxCommandEvent&) { ShowGangStation(); }, control::kGangStationCommand);
    Bind(
        wxEVT_MENU, [this](wxCommandEvent&) { model_.OnRestoreBackup(); },
        control::kRestoreBackupCommand);
    // Escape and the close box both ask the model; the window never ends on its own.
    SetEscapeId(wxID_NONE);
    Bind(wxEVT_INIT_DIALOG, [this](wxInitDialogEvent&) { model_.OnInitDialog(); });
    OnQueuedMessages(*this, [this](const WindowMessage& queued) {
        model_.OnMessage(queued.message, queued.wParam, queued.reply);
    });
    Bind(wxEVT_CLOSE_WINDOW, &CTrelvikDlg::OnCloseWindow, this);
    Bind(wxEVT_CHAR_HOOK, &CTrelvikDlg::OnCharHook, this);
    // Back from another window, the control that had the keyboard may have been disabled since.
    Bind(wxEVT_ACTIVATE, [this](wxActivateEvent& event) {
        event.Skip();
        if (event.GetActive() && !ended_) {
            CallAfter([this] { KeepKeyboard(); });
        }
    });
    for (int id : {control::kRead, control::kErase, control::kUpdate, control::kBrowse,
                   control::kRecentFiles, control::kDownload, control::kDetail}) {
        Bind(
            wxEVT_BUTTON, [this, id](wxCommandEvent&) { model_.OnCommand(id); }, id);
    }
    for (IdentityField field : kIdentityFields) {
        Bind(
            wxEVT_TEXT, [this, field](wxCommandEvent&) { model_.OnDeviceFieldChanged(field); },
            DeviceFieldId(field));
        for (ImageSide side : {ImageSide::Device, ImageSide::File}) {
            wxTextCtrl* edit =
                (side == ImageSide::Device ? deviceEdits_ : fileEdits_)[static_cast<size_t>(field)];
            edit->Bind(wxEVT_CHAR,
                       [this, side, field](wxKeyEvent& event) { OnFieldChar(event, side, field); });
            edit->Bind(wxEVT_TEXT_PASTE, [this, side, field](wxClipboardTextEvent& event) {
                OnFieldPaste(event, side, field);
            });
            // Enter commits the field, which its change notifications have done already, and
            // starts nothing: the default button is not pressed from inside a field.
            edit->Bind(wxEVT_TEXT_ENTER, [](wxCommandEvent&) {});
        }
    }
    // A .bin file dropped anywhere on the window becomes the download file.
    AcceptDroppedFiles(
        *this, [this](const std::vector<std::wstring>& paths) { model_.OnFilesDropped(paths); });
}

CTrelvikDlg::~CTrelvikDlg() {
    // The station window reports to the model: it goes first, while the model still exists.
    if (StationDlg* station = stationDlg_.get()) {
        RemoveChild(station);
        delete station;
    }
    if (GangStationDlg* gang = gangDlg_.get()) {
        RemoveChild(gang);
        delete gang;
    }
    // The controls still exist here: their texts are the members to save.
    model_.OnDestroy();
    model_.Detach();
}

void CTrelvikDlg::CreateControls() {
    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(CreateSide(control::kDeviceGroup, control::kDeviceManufacturer, false), 0,
             wxEXPAND | wxALL, 7);
    top->Add(CreateSide(control::kFileGroup, control::kFileManufacturer, true), 0,
             wxEXPAND | wxLEFT | wxRIGHT, 7);

    auto* bottom = new wxBoxSizer(wxHORIZONTAL);
    progress_ = new wxGauge(this, control::kProgress, 100, wxDefaultPosition, wxDefaultSize,
                            wxGA_HORIZONTAL | wxGA_SMOOTH);
    bottom->Add(progress_, 1, wxALIGN_CENTER_VERTICAL | wxRIGHT, 7);
    // The ">" button keeps its checked look while the detail dialog is shown.
    detail_ = new CxSkinButton(this, control::kDetail, L">", SkinKind::Check);
    detail_->SetMinSize(ConvertDialogToPixels(wxSize(kDetailButtonWidth, kDetailButtonHeight)));
    bottom->Add(detail_, 0, wxALIGN_CENTER_VERTICAL);
    top->Add(bottom, 0, wxEXPAND | wxALL, 7);

    keyboardSink_ = new KeyboardSink(this);

    SetSizer(top);
    top->SetMinSize(ConvertDialogToPixels(wxSize(kTemplateWidth, -1)).GetWidth(), -1);
    top->SetSizeHints(this);
}

wxSizer* CTrelvikDlg::CreateSide(int groupId, int firstEdit, bool withPath) {
    auto* group =
        new wxStaticBox(this, groupId, withPath ? kTemplateFileGroup : kTemplateDeviceGroup);
    auto* box = new wxStaticBoxSizer(group, wxVERTICAL);
    auto& edits = withPath ? fileEdits_ : deviceEdits_;

    if (withPath) {
        auto* row = new wxBoxSizer(wxHORIZONTAL);
        path_ = new wxTextCtrl(group, control::kDownloadPath, wxEmptyString, wxDefaultPosition,
                               wxDefaultSize, wxTE_READONLY | wxTE_PROCESS_ENTER);
        path_->Bind(wxEVT_TEXT_ENTER, [](wxCommandEvent&) {});
        SetAccessibleName(*path_, L"Download File");
        row->Add(path_, 1, wxALIGN_CENTER_VERTICAL | wxRIGHT, 5);
        row->Add(new wxButton(group, control::kBrowse, L"...", wxDefaultPosition, wxDefaultSize,
                              wxBU_EXACTFIT),
                 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 3);
        row->Add(new wxButton(group, control::kRecentFiles, L"Recent", wxDefaultPosition,
                              wxDefaultSize, wxBU_EXACTFIT),
                 0, wxALIGN_CENTER_VERTICAL);
        box->Add(row, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 5);
        // One line high even while empty, so that the group does not move when a file loads.
        fileSummary_ = new wxStaticText(group, control::kFileSummary, wxEmptyString);
        fileSummary_->SetMinSize(wxSize(-1, fileSummary_->GetCharHeight()));
        box->Add(fileSummary_, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 5);
    }

    auto* grid = new wxFlexGridSizer(2, 5, 5);
    grid->AddGrowableCol(1);
    for (size_t i = 0; i < edits.size(); ++i) {
        const int id = firstEdit + static_cast<int>(i);
        grid->Add(new wxStaticText(group, id + control::kLabelOffset, kFieldLabels[i]), 0,
                  wxALIGN_CENTER_VERTICAL);
        edits[i] = new wxTextCtrl(group, id, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                                  wxTE_PROCESS_ENTER);
        SetAccessibleName(*edits[i], AccessibleNameOfLabel(kFieldLabels[i]));
        grid->Add(edits[i], 1, wxEXPAND);
    }
    box->Add(grid, 0, wxEXPAND | wxALL, 5);

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->AddStretchSpacer();
    if (withPath) {
        download_ = new wxButton(group, control::kDownload, L"Download");
        download_->SetDefault();
        buttons->Add(download_);
    } else {
        buttons->Add(new wxButton(group, control::kRead, L"Read"), 0, wxRIGHT, 5);
        buttons->Add(new wxButton(group, control::kErase, L"Erase"), 0, wxRIGHT, 5);
        buttons->Add(new wxButton(group, control::kUpdate, L"Update"));
    }
    box->Add(buttons, 0, wxEXPAND | wxALL, 5);
    return box;
}

// ---- The view's side of the model -----------------------------------------------------------

void CTrelvikDlg::Queue(WindowMessage message) {
    QueueMessage(*this, std::move(message));
}

void CTrelvikDlg::ShowMembers(const MainDialogMembers& members) {
    // ChangeValue raises no change notification: a refresh never reaches the image.
    path_->ChangeValue(members.downloadPath);
    fileSummary_->SetLabel(members.fileSummary);
    for (IdentityField field : kIdentityFields) {
        const auto i = static_cast<size_t>(field);
        deviceEdits_[i]->SetMaxLength(static_cast<unsigned long>(FieldLimit(field)));
        deviceEdits_[i]->ChangeValue(members.device[field]);
        fileEdits_[i]->SetMaxLength(static_cast<unsigned long>(FieldLimit(field)));
        fileEdits_[i]->ChangeValue(members.file[field]);
    }
}

MainDialogMembers CTrelvikDlg::TakeMembers() {
    MainDialogMembers members;
    members.downloadPath = path_->GetValue().ToStdWstring();
    for (IdentityField field : kIdentityFields) {
        const auto i = static_cast<size_t>(field);
        members.device[field] = deviceEdits_[i]->GetValue().ToStdWstring();
        members.file[field] = fileEdits_[i]->GetValue().ToStdWstring();
    }
    return members;
}

void CTrelvikDlg::ApplyUiState(const std::vector<ControlSetting>& settings) {
    for (const ControlSetting& setting : settings) {
        wxWindow* window = FindWindow(setting.id);
        if (window == nullptr) {
            continue;
        }
        window->Enable(setting.enabled);
        if (setting.caption) {
            window->SetLabel(*setting.caption);
        }
        if (setting.readOnly) {
            if (auto* edit = dynamic_cast<wxTextCtrl*>(window)) {
                edit->SetEditable(!*setting.readOnly);
            }
        }
    }
    if (IsShown()) {
        KeepKeyboard();
    }
}

void CTrelvikDlg::KeepKeyboard() {
    if (PutOffWhilePromptIsUp(*this, [this] { KeepKeyboard(); })) {
        return;
    }
    // Giving the keyboard to a window that is not active brings that window forward (GTK
    // presents it, Windows activates it): while the operator works in another window of the
    // program, such as the station's, whose Start disables these controls, it stays there.
    for (wxWindow* window : wxTopLevelWindows) {
        auto* top = dynamic_cast<wxTopLevelWindow*>(window);
        if (top != nullptr && top != this && top->IsShown() && top->IsActive()) {
            return;
        }
    }
    // A control that loses the keyboard by being disabled would leave it nowhere, and then not
    // even Escape reaches the window: the window itself takes it.
    wxWindow* focus = FindFocus();
    if (focus == nullptr || focus == this || !focus->IsEnabled() ||
        wxGetTopLevelParent(focus) != this || focus == keyboardSink_) {
        // The sink only while no control can take the keyboard. The window itself is no place
        // either: on Windows an Enter there presses the default button, Download.
        if (!FocusSafeHome()) {
            keyboardSink_->SetFocus();
        }
    }
}

void CTrelvikDlg::ApplyLayout(const WindowLayout& layout) {
    SetTitle(layout.title);
    FindWindow(control::kDeviceGroup)->SetLabel(layout.deviceGroup);
    FindWindow(control::kFileGroup)->SetLabel(layout.fileGroup);
    for (int id : layout.hidden) {
        if (wxWindow* window = FindWindow(id)) {
            window->Hide();
        }
    }
    for (const auto& [id, text] : layout.labels) {
        if (wxWindow* window = FindWindow(id)) {
            window->SetLabel(text);
        }
    }
    // The ">" button's skin: one bitmap for every state, stretched, with a frame.
    const wxBitmap skin = LoadWindowBitmap(control::kSkinBitmap);
    detail_->SetSkin(skin, skin, wxNullBitmap, skin, wxNullBitmap, wxNullBitmap,
                     /*drawBorder=*/true, /*textShift=*/true, SkinDrawMode::Stretch,
                     /*focusMargin=*/4);
    GetSizer()->SetSizeHints(this);
    Layout();
}

void CTrelvikDlg::SetProgress(uint32_t position) {
    progress_->SetValue(static_cast<int>(std::min<uint32_t>(position, 100)));
}

void CTrelvikDlg::SetDetailChecked(bool checked) {
    detail_->SetCheck(checked);
}

void CTrelvikDlg::FocusDownload() {
    if (PutOffWhilePromptIsUp(*this, [this] { FocusDownload(); })) {
        return;
    }
    download_->SetDefault();
    download_->SetFocus();
}

void CTrelvikDlg::ShowOperatorWindow() {
    Show();
}

void CTrelvikDlg::RunUntilEnded() {
    ShowOperatorWindow();
    if (ended_) {
        return;
    }
    wxGUIEventLoop loop;
    runLoop_ = &loop;
    loop.Run();
    runLoop_ = nullptr;
}

void CTrelvikDlg::FocusControl(int id) {
    // A failed Update's image report comes while its box is up.
    if (PutOffWhilePromptIsUp(*this, [this, id] { FocusControl(id); })) {
        return;
    }
    if (wxWindow* control = FindWindow(id);
        control != nullptr && control->IsEnabled() && control->IsShownOnScreen()) {
        control->SetFocus();
        return;
    }
    // The button that started the request is disabled now (an Update that failed): the
    // keyboard goes where an Enter writes nothing, never to the invisible sink.
    FocusSafeHome();
}

bool CTrelvikDlg::FocusSafeHome() {
    for (int id : control::kSafeKeyboardHomes) {
        if (wxWindow* control = FindWindow(id);
            control != nullptr && control->IsEnabled() && control->IsShownOnScreen()) {
            control->SetFocus();
            return true;
        }
    }
    return false;
}

void CTrelvikDlg::SetDeviceGroupLabel(const std::wstring& label) {
    // Asked at every keystroke in a device field: the caption is only set when it changes.
    wxWindow* group = FindWindow(control::kDeviceGroup);
    if (group->GetLabel() != label) {
        group->SetLabel(label);
    }
}

void CTrelvikDlg::ShowClosing() {
    SetTitle(GetTitle() + L" - stopping, then closing");
}

void CTrelvikDlg::EndDialog() {
    ended_ = true;
    Hide();
    if (runLoop_ != nullptr) {
        runLoop_->ScheduleExit();
    }
}

DetailDialogView* CTrelvikDlg::NewDetailDialog() {
    detailDlg_ = new CDetailDlg(this, model_.Target(), model_.TargetObject());
    detailDlg_->Model().SetMainWindow(model_);
    detailDlg_->Model().SetUnwrittenEditsCheck([this] { return model_.HasUnwrittenEdits(); });
    detailDlg_->Model().SetImageEditedHandler([this] { model_.OnDeviceImageEdited(); });
    return detailDlg_;
}

void CTrelvikDlg::DestroyDetailDialog() {
    if (detailDlg_ == nullptr) {
        return;
    }
    // Gone at once, before this window: it is no child of ours any more, so our own clean-up
    // never meets it again.
    RemoveChild(detailDlg_);
    delete detailDlg_;
    detailDlg_ = nullptr;
}

std::optional<size_t> CTrelvikDlg::ShowRecentFilesMenu(
    const std::vector<RecentMenuEntry>& entries) {
    wxMenu menu;
    for (size_t i = 0; i < entries.size(); ++i) {
        // "Browse..." stands apart from the files.
        if (i + 1 == entries.size() && i > 0) {
            menu.AppendSeparator();
        }
        menu.Append(wxID_HIGHEST + 1 + static_cast<int>(i), entries[i].label)
            ->Enable(entries[i].enabled);
    }
    // Under the button, as a drop-down list opens.
    wxWindow* button = FindWindow(control::kRecentFiles);
    const wxPoint below =
        button != nullptr ? ScreenToClient(button->GetScreenRect().GetBottomLeft()) : wxPoint();
    const int chosen = GetPopupMenuSelectionFromUser(menu, below);
    if (chosen == wxID_NONE) {
        return std::nullopt;
    }
    return static_cast<size_t>(chosen - wxID_HIGHEST - 1);
}

// ---- The about box ------------------------------------------------------------------------

void CTrelvikDlg::OnContextMenu(wxContextMenuEvent&) {
    wxMenu menu;
    menu.Append(control::kStationCommand, kStationMenuEntry);
    menu.Append(control::kRestoreBackupCommand, L"Restore Backup...");
    // After the entries operators already reach by their keys.
    menu.Append(control::kGangStationCommand, kGangMenuEntry);
    if (const std::wstring entry = LoadStringText(ids::kAboutMenu); !entry.empty()) {
        menu.AppendSeparator();
        menu.Append(control::kAboutCommand, entry);
    }
    PopupMenu(&menu);
}

void CTrelvikDlg::ShowStation() {
    if (ended_) {
        return;
    }
    if (!stationDlg_) {
        stationDlg_ = new StationDlg(this, model_);
    }
    stationDlg_->Show();
    stationDlg_->Raise();
    stationDlg_->FocusLoopButton();
}

void CTrelvikDlg::ShowGangStation() {
    if (ended_) {
        return;
    }
    if (!gangDlg_) {
        gangDlg_ = new GangStationDlg(this);
    }
    gangDlg_->Show();
    gangDlg_->Raise();
}

void CTrelvikDlg::ShowAbout() {
    const PromptUp up;
    CAboutDlg about(this);
    about.ShowModal();
}

// ---- Typing into the identity fields ---------------------------------------------------------

namespace {

// The field's text as it would be with its selection replaced by `insert`.
std::wstring WithSelectionReplaced(wxTextCtrl& edit, const wxString& insert) {
    long from = 0;
    long to = 0;
    edit.GetSelection(&from, &to);
    wxString text = edit.GetValue();
    text.replace(static_cast<size_t>(from), static_cast<size_t>(to - from), insert);
    return text.ToStdWstring();
}

}  // namespace

void CTrelvikDlg::OnFieldChar(wxKeyEvent& event, ImageSide side, IdentityField field) {
    const wxChar typed = event.GetUnicodeKey();
    // Keys that edit or move rather than type, and shortcuts, take their normal way.
    if (typed == WXK_NONE || typed < WXK_SPACE || typed == WXK_DELETE || event.HasModifiers()) {
        event.Skip();
        return;
    }
    auto* edit = static_cast<wxTextCtrl*>(event.GetEventObject());
    if (!edit->IsEditable() ||
        model_.FieldAccepts(side, field, WithSelectionReplaced(*edit, wxString(typed)))) {
        event.Skip();
        return;
    }
    wxBell();
}

void CTrelvikDlg::OnFieldPaste(wxClipboardTextEvent& event, ImageSide side, IdentityField field) {
    auto* edit = static_cast<wxTextCtrl*>(event.GetEventObject());
    wxString pasted;
    if (wxTheClipboard->Open()) {
        wxTextDataObject data;
        if (wxTheClipboard->IsSupported(wxDF_UNICODETEXT) && wxTheClipboard->GetData(data)) {
            pasted = data.GetText();
        }
        wxTheClipboard->Close();
    }
    if (field == IdentityField::Vid || field == IdentityField::Pid) {
        pasted = HexDigitsOf(pasted.ToStdWstring());
    }
    if (!edit->IsEditable()) {
        return;
    }
    if (!model_.FieldAccepts(side, field, WithSelectionReplaced(*edit, pasted))) {
        wxBell();
        return;
    }
    // The filtered text goes in as if typed; the change notification follows as for typing.
    edit->WriteText(pasted);
}

#ifdef __WXMSW__
WXLRESULT CTrelvikDlg::MSWWindowProc(WXUINT message, WXWPARAM wParam, WXLPARAM lParam) {
    if (SystemMenuCommand(message, wParam) == control::kAboutCommand) {
        ShowAbout();
        return 0;
    }
    if (SystemMenuCommand(message, wParam) == control::kStationCommand) {
        ShowStation();
        return 0;
    }
    if (SystemMenuCommand(message, wParam) == control::kGangStationCommand) {
        ShowGangStation();
        return 0;
    }
    return wxDialog::MSWWindowProc(message, wParam, lParam);
}
#endif

// ---- Closing --------------------------------------------------------------------------------

void CTrelvikDlg::OnCloseWindow(wxCloseEvent& event) {
    if (event.CanVeto()) {
        event.Veto();
    }
    model_.OnCommand(control::kCancel);
}

void CTrelvikDlg::OnCharHook(wxKeyEvent& event) {
    if (event.GetKeyCode() == WXK_ESCAPE) {
        model_.OnCommand(control::kCancel);
        return;
    }
    event.Skip();
}
