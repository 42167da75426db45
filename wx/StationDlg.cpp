#include "wx/StationDlg.h"

#include <wx/button.h>
#include <wx/listctrl.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <chrono>
#include <initializer_list>
#include <string_view>

#include "core/Configuration.h"
#include "core/FileFolders.h"
#include "ui/ControlIds.h"
#include "wx/AccessibleName.h"
#include "wx/MinimumSize.h"
#include "wx/PanelTones.h"
#include "wx/QueuedMessages.h"

namespace {

using namespace trelvik;
namespace control = trelvik::control;
using namespace std::chrono_literals;

// Often enough that a unit attached is programmed at once, rarely enough that counting (which
// opens every controller) leaves the bus mostly alone.
constexpr auto kPollInterval = 500ms;
// The state panel is read from a step away on a production bench.
constexpr int kHeadlinePoints = 36;
constexpr int kDetailPoints = 13;

// The first folder is that of the configuration file and stays empty when no configuration is
// loaded; the second is the log folder chosen for this run.
StationFolders FoldersOfThisRun() {
    return {g_pIniFile ? FolderOf(g_pIniFile->Path()) : std::wstring(), ChooseFileFolders().log};
}

}  // namespace

StationDlg::StationDlg(wxWindow* parent, MainDialogModel& main)
    : wxDialog(parent, wxID_ANY, L"Production Station", wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      main_(main),
      model_(*this, main, FoldersOfThisRun()),
      poll_(this) {
    CreateControls();
    KeepMinimumSize(*this);
    // Escape is Stop here while the loop runs, and the window stays for the next Start.
    SetEscapeId(wxID_NONE);
    Bind(wxEVT_CHAR_HOOK, &StationDlg::OnCharHook, this);
    Bind(wxEVT_CLOSE_WINDOW, &StationDlg::OnCloseWindow, this);
    Bind(wxEVT_TIMER, [this](wxTimerEvent&) { model_.OnTimer(); });
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { model_.OnStart(); }, control::kStationStart);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { model_.OnStop(); }, control::kStationStop);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { model_.OnBrowse(); }, control::kStationBrowse);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { SaveCounter(); }, control::kStationSaveNext);
    // Enter in the counter saves it; it must not start the loop.
    counterNext_->Bind(wxEVT_TEXT_ENTER, [this](wxCommandEvent&) { SaveCounter(); });
    // The worker's answers to the station's requests come through its own queue.
    OnQueuedMessages(*this, [this](const WindowMessage& queued) {
        model_.OnMessage(queued.message, queued.wParam, queued.reply);
    });
    main_.AttachStation(&model_);
    model_.OnOpen();
    poll_.Start(static_cast<int>(kPollInterval.count()));
}

// The timer stops first so that no tick reaches a closed model, and the main dialog lets go last,
// so it is still attached while OnClose runs. After a close through OnCloseWindow this is a second
// OnClose, which the model has to accept. The child controls still exist here, so a ShowScreen
// call from OnClose has something to write to.
StationDlg::~StationDlg() {
    poll_.Stop();
    model_.OnClose();
    main_.AttachStation(nullptr);
}

void StationDlg::CreateControls() {
    auto* top = new wxBoxSizer(wxVERTICAL);

    auto* imageBox = new wxStaticBoxSizer(wxVERTICAL, this, L"Image File");
    wxStaticBox* imageGroup = imageBox->GetStaticBox();
    auto* pathRow = new wxBoxSizer(wxHORIZONTAL);
    imagePath_ = new wxTextCtrl(imageGroup, control::kStationImagePath, wxEmptyString,
                                wxDefaultPosition, wxDefaultSize, wxTE_READONLY);
    SetAccessibleName(*imagePath_, L"Image File");
    pathRow->Add(imagePath_, 1, wxALIGN_CENTER_VERTICAL | wxRIGHT, 5);
    browse_ = new wxButton(imageGroup, control::kStationBrowse, L"...", wxDefaultPosition,
                           wxDefaultSize, wxBU_EXACTFIT);
    pathRow->Add(browse_, 0, wxALIGN_CENTER_VERTICAL);
    imageBox->Add(pathRow, 0, wxEXPAND | wxALL, 5);
    imageInfo_ = new wxStaticText(imageGroup, control::kStationImageInfo, wxEmptyString);
    imageBox->Add(imageInfo_, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 5);
    top->Add(imageBox, 0, wxEXPAND | wxALL, 7);

    auto* serialBox = new wxStaticBoxSizer(wxVERTICAL, this, L"Serial Numbers");
    wxStaticBox* serialGroup = serialBox->GetStaticBox();
    auto* grid = new wxFlexGridSizer(2, 5, 5);
    grid->AddGrowableCol(1);
    grid->Add(new wxStaticText(serialGroup, wxID_ANY, L"Scheme : "), 0, wxALIGN_CENTER_VERTICAL);
    scheme_ = new wxStaticText(serialGroup, control::kStationScheme, wxEmptyString);
    grid->Add(scheme_, 1, wxEXPAND);
    grid->Add(new wxStaticText(serialGroup, wxID_ANY, L"Next unit : "), 0, wxALIGN_CENTER_VERTICAL);
    nextSerial_ = new wxStaticText(serialGroup, control::kStationNextSerial, wxEmptyString);
    grid->Add(nextSerial_, 1, wxEXPAND);
    grid->Add(new wxStaticText(serialGroup, wxID_ANY, L"Next Serial : "), 0,
              wxALIGN_CENTER_VERTICAL);
    auto* counterRow = new wxBoxSizer(wxHORIZONTAL);
    counterNext_ = new wxTextCtrl(serialGroup, control::kStationCounterNext, wxEmptyString,
                                  wxDefaultPosition, wxDefaultSize, wxTE_PROCESS_ENTER);
    SetAccessibleName(*counterNext_, L"Next Serial");
    counterRow->Add(counterNext_, 1, wxALIGN_CENTER_VERTICAL | wxRIGHT, 5);
    saveNext_ = new wxButton(serialGroup, control::kStationSaveNext, L"Save");
    counterRow->Add(saveNext_, 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(counterRow, 1, wxEXPAND);
    // Under the number it explains: a line kept for it, so that the window never jumps.
    grid->AddSpacer(0);
    counterNote_ = new wxStaticText(serialGroup, control::kStationNextSerialNote, wxEmptyString);
    grid->Add(counterNote_, 1, wxEXPAND);
    serialBox->Add(grid, 0, wxEXPAND | wxALL, 5);
    top->Add(serialBox, 0, wxEXPAND | wxLEFT | wxRIGHT, 7);

    panel_ = new wxPanel(this, control::kStationPanel);
    auto* panelSizer = new wxBoxSizer(wxVERTICAL);
    headline_ = new wxStaticText(panel_, control::kStationHeadline, L"STOPPED", wxDefaultPosition,
                                 wxDefaultSize, wxALIGN_CENTRE_HORIZONTAL | wxST_NO_AUTORESIZE);
    wxFont big = headline_->GetFont();
    big.SetPointSize(kHeadlinePoints);
    big.SetWeight(wxFONTWEIGHT_BOLD);
    headline_->SetFont(big);
    detail_ = new wxStaticText(panel_, control::kStationDetail, wxEmptyString, wxDefaultPosition,
                               wxDefaultSize, wxALIGN_CENTRE_HORIZONTAL | wxST_NO_AUTORESIZE);
    wxFont medium = detail_->GetFont();
    medium.SetPointSize(kDetailPoints);
    detail_->SetFont(medium);
    panelSizer->Add(headline_, 0, wxEXPAND | wxTOP | wxLEFT | wxRIGHT, 12);
    panelSizer->Add(detail_, 1, wxEXPAND | wxALL, 12);
    panel_->SetSizer(panelSizer);
    panel_->SetMinSize(wxSize(-1, headline_->GetCharHeight() * 2 + detail_->GetCharHeight() * 5));
    top->Add(panel_, 1, wxEXPAND | wxALL, 7);

    auto* row = new wxBoxSizer(wxHORIZONTAL);
    counts_ = new wxStaticText(this, control::kStationCounts, wxEmptyString);
    row->Add(counts_, 1, wxALIGN_CENTER_VERTICAL);
    start_ = new wxButton(this, control::kStationStart, L"Start");
    stop_ = new wxButton(this, control::kStationStop, L"Stop");
    row->Add(start_, 0, wxRIGHT, 5);
    row->Add(stop_, 0);
    top->Add(row, 0, wxEXPAND | wxLEFT | wxRIGHT, 7);

    log_ = new wxListCtrl(this, control::kStationLog, wxDefaultPosition,
                          wxSize(-1, 12 * GetCharHeight()), wxLC_REPORT | wxLC_SINGLE_SEL);
    SetAccessibleName(*log_, L"Production Log");
    const int unit = GetCharWidth();
    // Wide enough for the widest text of each column (the log's times carry milliseconds and
    // the zone), measured in the list's own font.
    const auto widthOf = [this](std::initializer_list<const wchar_t*> texts) {
        int widest = 0;
        for (const wchar_t* text : texts) {
            widest = std::max(widest, log_->GetTextExtent(text).GetWidth());
        }
        return widest + 2 * log_->GetCharWidth();
    };
    log_->AppendColumn(L"Time", wxLIST_FORMAT_LEFT, widthOf({L"2000-12-31T23:59:59.999+00:00"}));
    log_->AppendColumn(L"Serial", wxLIST_FORMAT_LEFT, 15 * unit);
    log_->AppendColumn(L"Operation", wxLIST_FORMAT_LEFT, widthOf({L"Operation", L"program"}));
    log_->AppendColumn(L"Outcome", wxLIST_FORMAT_LEFT,
                       widthOf({L"Outcome", L"started", L"stopped", L"passed", L"failed"}));
    log_->AppendColumn(L"Result", wxLIST_FORMAT_LEFT, 40 * unit);
    top->Add(log_, 1, wxEXPAND | wxALL, 7);

    SetSizer(top);
    top->SetMinSize(100 * unit, -1);
    top->SetSizeHints(this);
}

void StationDlg::ShowScreen(const StationScreen& screen) {
    imagePath_->ChangeValue(screen.imagePath);
    imageInfo_->SetLabel(screen.imageInfo);
    scheme_->SetLabel(screen.schemeText);
    scheme_->SetForegroundColour(screen.schemeValid ? wxNullColour : *wxRED);
    nextSerial_->SetLabel(screen.nextSerial);
    counterNote_->SetLabel(screen.nextSerialNote);
    // The operator's typing is kept until the model's value changes.
    if (screen.counterNext != shownCounterNext_) {
        counterNext_->ChangeValue(screen.counterNext);
        shownCounterNext_ = screen.counterNext;
    }
    counterNext_->Enable(screen.counterEditable);
    saveNext_->Enable(screen.counterEditable);
    browse_->Enable(screen.browseEnabled);
    start_->Enable(screen.startEnabled);
    stop_->Enable(screen.stopEnabled);
    if (startWantsKeyboard_ && screen.startEnabled) {
        startWantsKeyboard_ = false;
        // Unless the operator has taken the keyboard elsewhere meanwhile.
        if (FindFocus() == log_) {
            start_->SetFocus();
        }
    }

    panel_->SetBackgroundColour(trelvik::PanelToneColour(screen.panel.tone));
    const wxColour ink =
        screen.panel.tone == PanelTone::Pass || screen.panel.tone == PanelTone::Fail ? *wxWHITE
                                                                                     : *wxBLACK;
    headline_->SetForegroundColour(ink);
    detail_->SetForegroundColour(ink);
    headline_->SetLabel(screen.panel.headline);
    detail_->SetLabel(screen.panel.detail);
    detail_->Wrap(panel_->GetClientSize().GetWidth() - 24);
    panel_->Layout();
    panel_->Refresh();

    counts_->SetLabel(L"Passed: " + std::to_wstring(screen.passed) + L"    Failed: " +
                      std::to_wstring(screen.failed));

    log_->DeleteAllItems();
    for (const StationLogLine& line : screen.log) {
        const long item = log_->InsertItem(log_->GetItemCount(), line.time);
        log_->SetItem(item, 1, line.serial);
        log_->SetItem(item, 2, line.operation);
        log_->SetItem(item, 3, line.outcome);
        log_->SetItem(item, 4, line.result);
    }
    Layout();
    KeepKeyboard();
}

void StationDlg::KeepKeyboard() {
    // Start disables itself when pressed: a disabled control holds no keyboard, and with the
    // keyboard nowhere neither Escape nor Enter would reach this window.
    if (!IsActive()) {
        // A screen update in a window that is not active must not pull the keyboard away from the
        // one in use.
        return;
    }
    if (wxWindow* focus = FindFocus();
        focus != nullptr && focus->IsEnabled() && wxGetTopLevelParent(focus) == this) {
        return;
    }
    // Stop comes first: right after Start is pressed it is the enabled one of the two. Once the
    // loop ends and Stop is disabled, the same order falls through to Start.
    FocusFirstEnabled({stop_, start_, log_});
}

void StationDlg::FocusLoopButton() {
    startWantsKeyboard_ = !start_->IsEnabled() && model_.Phase() == trelvik::StationPhase::Stopped;
    FocusFirstEnabled({start_, stop_, log_});
}

// Takes the first enabled control in the order given; if none is enabled, the focus stays where it
// is.
void StationDlg::FocusFirstEnabled(std::initializer_list<wxWindow*> controls) {
    for (wxWindow* control : controls) {
        if (control->IsEnabled()) {
            control->SetFocus();
            return;
        }
    }
}

// When the model refuses the text, the bell sounds and the field returns to the model's value.
// This is done here because ShowScreen would not: the model's value has not changed, so it would
// keep the refused typing.
void StationDlg::SaveCounter() {
    if (!model_.OnSaveNextSerial(counterNext_->GetValue().ToStdWstring())) {
        wxBell();
        counterNext_->ChangeValue(model_.Screen().counterNext);
    }
}

void StationDlg::Queue(WindowMessage message) {
    QueueMessage(*this, std::move(message));
}

// May be entered twice in one close, by the model through its view interface and by OnCloseWindow;
// closing_ lets only the first through, so Destroy is queued once. The timer stops here too, so
// that no tick arrives between hiding and destruction.
void StationDlg::CloseStation() {
    if (closing_) {
        return;
    }
    closing_ = true;
    poll_.Stop();
    Hide();
    // Destroyed later, outside the handler that asked: the model may still be on the stack.
    CallAfter([this] { Destroy(); });
}

void StationDlg::ShowClosing() {
    // The same words as the main window's title; once, when both windows are closed.
    constexpr std::wstring_view kClosing = L" - stopping, then closing";
    if (!GetTitle().EndsWith(kClosing.data())) {
        SetTitle(GetTitle() + kClosing.data());
    }
}

// The hook sees a key before the focused control does, and a key not skipped goes no further.
// Enter therefore means Start even with the focus on Stop or the browse button, and only the
// counter field gets its own Enter.
void StationDlg::OnCharHook(wxKeyEvent& event) {
    switch (event.GetKeyCode()) {
        case WXK_RETURN:
        case WXK_NUMPAD_ENTER:
            if (FindFocus() == counterNext_) {
                event.Skip();  // the counter's own Enter saves it
                return;
            }
            model_.OnStart();
            return;
        case WXK_ESCAPE:
            // The first Escape stops the loop; once it is stopped, Escape closes the window, as
            // in any dialog.
            if (model_.Phase() == trelvik::StationPhase::Stopped) {
                // Goes through the close event, so Escape takes the same path as the window's
                // close button.
                Close();
                return;
            }
            model_.OnStop();
            return;
        default:
            event.Skip();
    }
}

void StationDlg::OnCloseWindow(wxCloseEvent& event) {
    if (!event.CanVeto()) {
        model_.OnClose();
        CloseStation();
        return;
    }
    // The model asks while the loop runs, and closes the window through CloseStation: now, or
    // once the unit being programmed has stopped.
    model_.OnCloseRequested();
    if (!closing_) {
        event.Veto();
    }
}
