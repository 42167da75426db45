// The gang station without the toolkit: several units programmed at once, one slot per USB
// position. Each unit runs in a child process of its own, the program itself with
// `--json --at <location> -P <image>`, whose events the model reads; a `--list` child on every
// poll says which controllers are attached where. The window (GangStationDlg) shows a
// GangScreen and turns its buttons and its timer into the handlers below.
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "ui/ChildRun.h"
#include "ui/GangSounds.h"
#include "ui/StationModel.h"
#include "ui/UnitEvents.h"

namespace trelvik {

enum class SlotState { Empty, Programming, Pass, Fail, Remove };

struct SlotScreen {
    int number = 0;  // from 1, as the operator counts them
    std::wstring location;
    SlotState state = SlotState::Empty;
    int percent = 0;
    PanelTone tone = PanelTone::Neutral;
    std::wstring headline;  // EMPTY, PROGRAMMING 42%, PASS, FAIL, REMOVE
    std::wstring detail;    // the serial, the reason, or what the operator does
    bool operator==(const SlotScreen&) const = default;
};

struct GangScreen {
    std::wstring imagePath;
    std::vector<SlotScreen> slots;
    int passed = 0;
    int failed = 0;
    // The controllers attached at no slot, and the last learn's or start's problem.
    std::wstring notice;
    bool startEnabled = false;
    bool stopEnabled = false;
    bool learnEnabled = false;
};

class GangView {
  public:
    virtual ~GangView() = default;
    virtual void ShowGang(const GangScreen& screen) = 0;
    virtual void PlaySound(GangSound sound) = 0;
};

struct GangSettings {
    // The program each child runs: this program itself, or a copy of it in tests.
    std::wstring program;
    std::wstring imagePath;
    std::vector<std::wstring> slots;
    bool sounds = true;
    // How often a --list child is started while the station runs.
    std::chrono::milliseconds pollInterval{300};
};

// The settings of the "Trelvik Station" section and the station's image, read from config.ini.
GangSettings ReadGangSettings(std::wstring program);
// "1-1, 1-2,1-3.1" -> the locations, blanks around each trimmed, empty ones left out.
std::vector<std::wstring> ParseSlots(const std::wstring& text);
std::wstring JoinSlots(const std::vector<std::wstring>& slots);

class GangStationModel {
  public:
    GangStationModel(GangView& view, GangSettings settings);
    // Every unit still running is asked to stop and waited for (its record is written), then the
    // children are ended.
    ~GangStationModel();
    GangStationModel(const GangStationModel&) = delete;
    GangStationModel& operator=(const GangStationModel&) = delete;

    void OnOpen();
    // Programs every unit attached at a free slot from now on, each as soon as it comes.
    void OnStart();
    // Asks every running unit to stop; each ends with what its read-back found.
    void OnStop();
    // The slots become the locations of the controllers attached now, in their order, and are
    // saved to "Slots".
    void OnLearnSlots();
    // The window's timer: takes the children's lines, ends finished units, polls.
    void OnTimer();

    bool Running() const { return running_; }
    // True while any child (a unit or a list) still runs.
    bool Busy() const;
    const GangScreen& Screen() const { return screen_; }
    const std::vector<std::wstring>& Slots() const { return settings_.slots; }

  private:
    struct Slot {
        std::wstring location;
        SlotState state = SlotState::Empty;
        int percent = 0;
        std::wstring detail;
        std::unique_ptr<ChildRun> unit;
        std::optional<UnitOutcome> outcome;
        std::vector<std::wstring> remarks;
        bool stopAsked = false;
        // A poll during the unit did not see the controller at its location.
        bool leftDuringUnit = false;
        // Held from starting: it came while the unit of this slot (an index) was away from its
        // own, so it may be that unit, moved.
        std::optional<size_t> heldFor;
        std::chrono::steady_clock::time_point endedAt;
        // Lists since the unit's end that did not see it.
        int absentLists = 0;
    };

    void MakeSlots();
    bool UnitsRunning() const;
    void Sound(GangSound sound);
    void StartList(bool learn);
    void TakeList();
    void ApplyList(const std::vector<ListedController>& listed,
                   std::chrono::steady_clock::time_point askedAt);
    void StartUnit(size_t index);
    void TakeUnitLines(Slot& slot);
    void EndUnit(size_t index);
    void Refresh();
    SlotScreen ScreenOf(size_t index) const;

    GangView& view_;
    GangSettings settings_;
    GangScreen screen_;
    std::vector<Slot> slots_;
    bool running_ = false;
    // When Start was pressed: a list asked before it may show a controller removed since.
    std::chrono::steady_clock::time_point runningSince_{};
    std::unique_ptr<ChildRun> list_;
    bool listLearns_ = false;
    std::chrono::steady_clock::time_point lastListStart_{};
    std::wstring ignored_;
    std::wstring problem_;
};

}  // namespace trelvik
