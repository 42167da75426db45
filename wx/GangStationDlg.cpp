#include "wx/GangStationDlg.h"

#include <wx/button.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/sound.h>
#include <wx/stattext.h>

#include <chrono>

#include "platform/Paths.h"
#include "ui/GangControlIds.h"
#include "ui/GangSounds.h"
#include "wx/AccessibleName.h"
#include "wx/MinimumSize.h"
#include "wx/PanelTones.h"

namespace {

using namespace trelvik;
namespace control = trelvik::control;
using namespace std::chrono_literals;

// The children's lines are taken this often: a slot's percent moves while one watches.
constexpr auto kTimerInterval = 100ms;
constexpr int kHeadlinePoints = 15;
constexpr int kSlotWidth = 230;

std::wstring& ProgramForTesting() {
    static std::wstring program;
    return program;
}

std::unique_ptr<wxSound> MakeSound(GangSound sound) {
    const std::vector<uint8_t> wave = WaveFile(TonesOf(sound));
    auto made = std::make_unique<wxSound>();
    // A host without a sound device plays nothing: the screen still says it.
    if (!made->Create(wave.size(), wave.data())) {
        return nullptr;
    }
    return made;
}

}  // namespace

void GangStationDlg::SetProgramForTesting(std::wstring program) {
    ProgramForTesting() = std::move(program);
}

GangStationDlg::GangStationDlg(wxWindow* parent)
    : wxDialog(parent, wxID_ANY, L"Gang Station", wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      timer_(this) {
    const std::wstring program =
        ProgramForTesting().empty() ? platform::ExecutablePath() : ProgramForTesting();
    GangSettings settings = ReadGangSettings(program);
    const bool sounds = settings.sounds;
    CreateControls();
    if (sounds) {
        passSound_ = MakeSound(GangSound::Pass);
        failSound_ = MakeSound(GangSound::Fail);
    }
    model_ = std::make_unique<GangStationModel>(*this, std::move(settings));
    // Escape is Stop while the station runs, and closes the window once it is stopped.
    SetEscapeId(wxID_NONE);
    Bind(wxEVT_CHAR_HOOK, &GangStationDlg::OnCharHook, this);
    Bind(wxEVT_TIMER, [this](wxTimerEvent&) { model_->OnTimer(); });
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { model_->OnStart(); }, control::kGangStart);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { model_->OnStop(); }, control::kGangStop);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { model_->OnLearnSlots(); }, control::kGangLearn);
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) {
        // The model's end stops every unit and waits for its record.
        timer_.Stop();
        Destroy();
    });
    model_->OnOpen();
    timer_.Start(static_cast<int>(kTimerInterval.count()));
}

GangStationDlg::~GangStationDlg() {
    timer_.Stop();
    model_.reset();
    // A sound still playing reads its wave from the sound object: it ends before they go.
    if (passSound_ || failSound_) {
        wxSound::Stop();
    }
}

void GangStationDlg::CreateControls() {
    auto* top = new wxBoxSizer(wxVERTICAL);
    image_ = new wxStaticText(this, control::kGangImage, wxEmptyString);
    top->Add(image_, 0, wxEXPAND | wxALL, 7);
    slotsRow_ = new wxBoxSizer(wxHORIZONTAL);
    top->Add(slotsRow_, 1, wxEXPAND | wxLEFT | wxRIGHT, 4);
    notice_ = new wxStaticText(this, control::kGangNotice, wxEmptyString);
    top->Add(notice_, 0, wxEXPAND | wxALL, 7);
    counts_ = new wxStaticText(this, control::kGangCounts, wxEmptyString);
    top->Add(counts_, 0, wxEXPAND | wxLEFT | wxRIGHT, 7);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    learn_ = new wxButton(this, control::kGangLearn, L"Learn slots");
    start_ = new wxButton(this, control::kGangStart, L"Start");
    stop_ = new wxButton(this, control::kGangStop, L"Stop");
    buttons->Add(learn_, 0, wxRIGHT, 5);
    buttons->AddStretchSpacer();
    buttons->Add(start_, 0, wxRIGHT, 5);
    buttons->Add(stop_, 0);
    top->Add(buttons, 0, wxEXPAND | wxALL, 7);
    SetSizer(top);
}

void GangStationDlg::MakeSlotPanels(size_t count) {
    if (slots_.size() == count) {
        return;
    }
    slotsRow_->Clear(true);
    slots_.clear();
    for (size_t i = 0; i < count; ++i) {
        const int slot = static_cast<int>(i);
        SlotPanel made;
        made.panel = new wxPanel(this, control::GangSlotId(slot), wxDefaultPosition,
                                 wxSize(kSlotWidth, -1), wxBORDER_SIMPLE);
        auto* column = new wxBoxSizer(wxVERTICAL);
        made.title = new wxStaticText(
            made.panel, control::GangSlotId(slot, control::kGangSlotTitle), wxEmptyString);
        made.headline = new wxStaticText(
            made.panel, control::GangSlotId(slot, control::kGangSlotHeadline), wxEmptyString);
        wxFont big = made.headline->GetFont();
        big.SetPointSize(kHeadlinePoints);
        big.SetWeight(wxFONTWEIGHT_BOLD);
        made.headline->SetFont(big);
        made.detail = new wxStaticText(
            made.panel, control::GangSlotId(slot, control::kGangSlotDetail), wxEmptyString);
        column->Add(made.title, 0, wxALL, 6);
        column->Add(made.headline, 0, wxLEFT | wxRIGHT, 6);
        column->Add(made.detail, 1, wxEXPAND | wxALL, 6);
        made.panel->SetSizer(column);
        slotsRow_->Add(made.panel, 1, wxEXPAND | wxALL, 3);
        slots_.push_back(made);
    }
}

void GangStationDlg::ShowGang(const GangScreen& screen) {
    MakeSlotPanels(screen.slots.size());
    bool changed = false;
    auto set = [&changed](wxStaticText* text, const std::wstring& value) {
        if (text->GetLabel().ToStdWstring() != value) {
            text->SetLabel(value);
            changed = true;
        }
    };
    for (size_t i = 0; i < screen.slots.size(); ++i) {
        const SlotScreen& slot = screen.slots[i];
        SlotPanel& panel = slots_[i];
        set(panel.title, L"Slot " + std::to_wstring(slot.number) + L"   " + slot.location);
        set(panel.headline, slot.headline);
        set(panel.detail, slot.detail);
        const wxColour colour = trelvik::PanelToneColour(slot.tone);
        if (panel.panel->GetBackgroundColour() != colour) {
            panel.panel->SetBackgroundColour(colour);
            panel.panel->Refresh();
        }
        SetAccessibleName(*panel.panel, L"Slot " + std::to_wstring(slot.number));
    }
    set(image_, L"Image: " + (screen.imagePath.empty() ? std::wstring(L"none") : screen.imagePath));
    set(notice_, screen.notice);
    set(counts_, L"Passed: " + std::to_wstring(screen.passed) + L"    Failed: " +
                     std::to_wstring(screen.failed));
    start_->Enable(screen.startEnabled);
    stop_->Enable(screen.stopEnabled);
    learn_->Enable(screen.learnEnabled);
    if (changed) {
        Layout();
        GetSizer()->SetSizeHints(this);
    }
}

void GangStationDlg::PlaySound(GangSound sound) {
    played_.push_back(sound);
    const std::unique_ptr<wxSound>& wave = sound == GangSound::Pass ? passSound_ : failSound_;
    if (wave) {
        wave->Play(wxSOUND_ASYNC);
    }
}

void GangStationDlg::OnCharHook(wxKeyEvent& event) {
    if (event.GetKeyCode() != WXK_ESCAPE) {
        event.Skip();
        return;
    }
    if (model_->Running()) {
        model_->OnStop();
    } else {
        Close();
    }
}
