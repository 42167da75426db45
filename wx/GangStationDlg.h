// The gang station window: a view over trelvik::GangStationModel. One panel per slot (its
// number and location, the state, coloured as the station's panel), Start, Stop, Learn slots
// and the counts; its timer runs the model, and a sound marks each PASS and FAIL.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <wx/dialog.h>
#include <wx/timer.h>

#include "ui/GangStationModel.h"

class wxButton;
class wxPanel;
class wxSound;
class wxStaticText;
class wxBoxSizer;

class GangStationDlg : public wxDialog, public trelvik::GangView {
  public:
    explicit GangStationDlg(wxWindow* parent);
    ~GangStationDlg() override;

    trelvik::GangStationModel& Model() { return *model_; }
    // The program each unit runs; the executable itself unless a test names a copy.
    static void SetProgramForTesting(std::wstring program);

    // trelvik::GangView
    void ShowGang(const trelvik::GangScreen& screen) override;
    void PlaySound(trelvik::GangSound sound) override;
    // The sounds played so far, in order (tests read them: no sound device is needed).
    const std::vector<trelvik::GangSound>& SoundsPlayed() const { return played_; }

  private:
    struct SlotPanel {
        wxPanel* panel = nullptr;
        wxStaticText* title = nullptr;
        wxStaticText* headline = nullptr;
        wxStaticText* detail = nullptr;
    };
    void CreateControls();
    void MakeSlotPanels(size_t count);
    void OnCharHook(wxKeyEvent& event);

    std::unique_ptr<trelvik::GangStationModel> model_;
    wxTimer timer_;
    wxBoxSizer* slotsRow_ = nullptr;
    std::vector<SlotPanel> slots_;
    wxStaticText* image_ = nullptr;
    wxStaticText* notice_ = nullptr;
    wxStaticText* counts_ = nullptr;
    wxButton* start_ = nullptr;
    wxButton* stop_ = nullptr;
    wxButton* learn_ = nullptr;
    std::unique_ptr<wxSound> passSound_;
    std::unique_ptr<wxSound> failSound_;
    std::vector<trelvik::GangSound> played_;
};
