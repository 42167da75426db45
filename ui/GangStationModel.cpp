/*
 * Runs one child process per slot and decides, from the children's output and a repeated list of
 * attached controllers, what each slot shows and when its next unit starts. OnTimer drives it: it
 * takes the units' lines, ends finished units, then applies a finished list, which is where units
 * are started. A slot normally goes from Empty through Programming to Pass, Fail or Remove, and
 * back to Empty once the lists no longer show its controller. The handlers change the slots and
 * notices, and Refresh turns these into the screen the view gets. Nothing is locked, so the
 * handlers belong on one thread.
 */
#include "ui/GangStationModel.h"

#include <algorithm>

#include "core/Configuration.h"
#include "core/StringTable.h"
#include "platform/Text.h"
#include "production/ProductionLog.h"
#include "production/SerialScheme.h"
#include "ui/GangTexts.h"
#include "ui/RememberedPath.h"

namespace trelvik {

namespace {

using namespace std::chrono_literals;

constexpr std::string_view kStationSection = "Trelvik Station";
constexpr std::string_view kSlotsKey = "Slots";
constexpr std::string_view kSoundsKey = "Sounds";
// A unit asked to stop ends after its current transfer and its read-back; on closing the window
// each gets this long before it is ended without its record.
constexpr auto kStopLimit = 60s;
constexpr int kAbsentListsForRemoval = 2;

std::wstring Trimmed(const std::wstring& text) {
    const size_t first = text.find_first_not_of(L" \t");
    if (first == std::wstring::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(L" \t") - first + 1);
}

}  // namespace

// Cuts at each comma and takes the text's end as a last comma: "1-1, 1-2," gives the pieces "1-1",
// " 1-2" and "", of which two are kept. Duplicates stay in.
std::vector<std::wstring> ParseSlots(const std::wstring& text) {
    std::vector<std::wstring> slots;
    size_t start = 0;
    while (start <= text.size()) {
        // Without a further comma, find gives npos and min makes it the text's size; start then
        // becomes size + 1, which ends the loop.
        const size_t comma = std::min(text.find(L',', start), text.size());
        if (std::wstring slot = Trimmed(text.substr(start, comma - start)); !slot.empty()) {
            slots.push_back(std::move(slot));
        }
        start = comma + 1;
    }
    return slots;
}

std::wstring JoinSlots(const std::vector<std::wstring>& slots) {
    std::wstring text;
    for (const std::wstring& slot : slots) {
        text += (text.empty() ? L"" : L",") + slot;
    }
    return text;
}

GangSettings ReadGangSettings(std::wstring program) {
    GangSettings settings;
    settings.program = std::move(program);
    // Without an ini file the defaults stand: no slots, no image, sounds on. OnOpen and OnStart
    // answer the first two with a notice.
    if (g_pIniFile) {
        const std::string station(kStationSection);
        settings.slots =
            ParseSlots(platform::AnsiToWide(g_pIniFile->GetEntry(station, kSlotsKey, "")));
        settings.sounds = g_pIniFile->GetEntryInt(station, kSoundsKey, 1) != 0;
        const std::string production(kProductionSection);
        settings.imagePath =
            DecodeRememberedPath(g_pIniFile->GetEntry(production, kStationImageFileKey, ""),
                                 g_pIniFile->GetEntry(production, kStationImageFileEscapedKey, ""));
    }
    return settings;
}

GangStationModel::GangStationModel(GangView& view, GangSettings settings)
    : view_(view), settings_(std::move(settings)) {
    MakeSlots();
}

GangStationModel::~GangStationModel() {
    list_.reset();
    // All units are asked before the first is waited for, so that they finish side by side and not
    // one after the other.
    for (Slot& slot : slots_) {
        if (slot.unit && !slot.unit->Ended()) {
            slot.unit->AskToStop();
        }
    }
    // Each stopped unit writes its record before it ends; ChildRun ends what is left.
    for (Slot& slot : slots_) {
        if (slot.unit) {
            slot.unit->WaitForEnd(kStopLimit);
        }
    }
}

void GangStationModel::MakeSlots() {
    slots_.clear();
    for (const std::wstring& location : settings_.slots) {
        Slot slot;
        slot.location = location;
        slot.detail = SlotWaitingText();
        slots_.push_back(std::move(slot));
    }
}

// A unit counts as running until EndUnit drops it, even if its process has already ended. Its
// result is therefore always taken in before Start or Learn is enabled again.
bool GangStationModel::UnitsRunning() const {
    return std::any_of(slots_.begin(), slots_.end(),
                       [](const Slot& slot) { return slot.unit != nullptr; });
}

void GangStationModel::Sound(GangSound sound) {
    if (settings_.sounds) {
        view_.PlaySound(sound);
    }
}

bool GangStationModel::Busy() const {
    return list_ != nullptr || std::any_of(slots_.begin(), slots_.end(),
                                           [](const Slot& slot) { return slot.unit != nullptr; });
}

void GangStationModel::OnOpen() {
    screen_.imagePath = settings_.imagePath;
    problem_ = slots_.empty() ? NoSlotsText() : std::wstring();
    Refresh();
}

void GangStationModel::OnStart() {
    if (running_ || slots_.empty()) {
        return;
    }
    if (settings_.imagePath.empty()) {
        problem_ = NoImageText();
        Refresh();
        return;
    }
    // These are set before StartList, which may overrule them: if the list child does not start,
    // it writes problem_ and puts running_ back to false. A list already in flight is older than
    // runningSince_, so units then start at the next list's answer.
    problem_.clear();
    running_ = true;
    runningSince_ = std::chrono::steady_clock::now();
    // The controllers attached now start at the list's answer.
    StartList(false);
    Refresh();
}

void GangStationModel::OnStop() {
    if (!running_) {
        return;
    }
    running_ = false;
    // The units are only asked here; they stay in their slots until OnTimer sees them end.
    // Dropping the holds lets EndUnit treat a stopped unit as stopped and not as moved.
    for (Slot& slot : slots_) {
        slot.heldFor.reset();
        if (slot.unit && !slot.stopAsked) {
            slot.stopAsked = true;
            slot.unit->AskToStop();
            slot.detail = SlotStoppingText();
        }
    }
    Refresh();
}

void GangStationModel::OnLearnSlots() {
    if (running_ || UnitsRunning()) {
        return;
    }
    StartList(true);
    Refresh();
}

// One list child runs at a time. A request made meanwhile starts nothing and only adds its learn
// flag to the list in flight, so a plain poll cannot cancel a learn.
void GangStationModel::StartList(bool learn) {
    if (list_) {
        // The list in flight answers; a learn waits for the next one.
        listLearns_ = listLearns_ || learn;
        return;
    }
    listLearns_ = learn;
    // Stamped before the child is known to run, so that a failed start is also tried again only
    // after the poll interval.
    lastListStart_ = std::chrono::steady_clock::now();
    list_ = std::make_unique<ChildRun>(std::vector<std::wstring>{settings_.program, L"--list"},
                                       platform::ChildOptions{});
    if (!list_->Started()) {
        list_.reset();
        problem_ = NotStartedText(settings_.program);
        running_ = false;
    }
}

void GangStationModel::OnTimer() {
    for (size_t i = 0; i < slots_.size(); ++i) {
        Slot& slot = slots_[i];
        if (!slot.unit) {
            continue;
        }
        // Asked before the lines are taken. In the other order a child could write its result and
        // end between the two calls, and EndUnit would report a unit without a result.
        const bool ended = slot.unit->Ended();
        TakeUnitLines(slot);
        if (ended) {
            EndUnit(i);
        }
    }
    if (list_ && list_->Ended()) {
        TakeList();
    }
    // Measured from the last list's start, and never while one is in flight: at 300 ms, a list
    // that takes 500 ms is followed by the next in the tick that takes its answer. Polling goes on
    // when the station is stopped, so finished slots still notice that their unit was removed.
    if (!list_ && std::chrono::steady_clock::now() - lastListStart_ >= settings_.pollInterval) {
        StartList(false);
    }
    Refresh();
}

void GangStationModel::TakeUnitLines(Slot& slot) {
    // The last progress and the last outcome win, while remarks add up in order. Lines of another
    // kind are passed over.
    for (const std::string& line : slot.unit->TakeLines()) {
        const UnitLine read = ReadUnitLine(line);
        if (const auto* progress = std::get_if<UnitProgress>(&read)) {
            slot.percent = progress->percent;
        } else if (const auto* outcome = std::get_if<UnitOutcome>(&read)) {
            slot.outcome = *outcome;
        } else if (const auto* remark = std::get_if<UnitRemark>(&read)) {
            slot.remarks.push_back(remark->text);
        }
    }
}

void GangStationModel::EndUnit(size_t index) {
    Slot& slot = slots_[index];
    // Read before the reset, which destroys the child that knows it.
    const std::optional<int> status = slot.unit->ExitStatus();
    slot.unit.reset();
    slot.endedAt = std::chrono::steady_clock::now();
    // A controller that came to another slot while this unit was away from its own.
    std::optional<size_t> movedTo;
    // Every slot held for this unit is released, whatever the result, or it would wait forever. It
    // is taken for a move only if the unit did not pass; after a pass the other controller is a
    // new unit and starts at a later list.
    for (size_t other = 0; other < slots_.size(); ++other) {
        if (slots_[other].heldFor == index) {
            slots_[other].heldFor.reset();
            if (slot.leftDuringUnit && !(slot.outcome && slot.outcome->passed)) {
                movedTo = other;
            }
        }
    }
    if (slot.outcome && slot.outcome->id == ids::kNoControllerAtLocation &&
        slot.outcome->serial.empty() && !movedTo) {
        // Gone before its unit could open it: nothing was touched and no serial was used, so
        // there was no unit; the slot waits for the next one.
        slot.state = SlotState::Empty;
        slot.detail = SlotWaitingText();
    } else if (!slot.outcome) {
        slot.state = SlotState::Fail;
        slot.detail = NoResultText(slot.remarks, status);
        ++screen_.failed;
        Sound(GangSound::Fail);
    } else if (slot.outcome->passed) {
        slot.state = SlotState::Pass;
        slot.detail = PassedSlotText(slot.outcome->serial);
        ++screen_.passed;
        Sound(GangSound::Pass);
    } else if (slot.outcome->outcome == outcome::kStopped && !movedTo) {
        // Stopped by the operator: neither passed nor failed.
        slot.state = SlotState::Remove;
        slot.detail = StoppedSlotText(*slot.outcome, slot.remarks);
    } else {
        slot.state = SlotState::Fail;
        slot.detail = FailedSlotText(*slot.outcome, slot.remarks);
        ++screen_.failed;
        Sound(GangSound::Fail);
    }
    // A moved unit has already been counted as failed above, since both the stopped and the
    // untouched case are ruled out by movedTo. The slot it may have come to asks for removal
    // instead of starting, because programming it there at once could count one unit twice.
    // Sharing endedAt makes lists asked before this moment say nothing about its removal.
    if (movedTo) {
        Slot& other = slots_[*movedTo];
        slot.state = SlotState::Fail;
        slot.detail += MovedAwayText(static_cast<int>(*movedTo) + 1, other.location);
        other.state = SlotState::Remove;
        other.detail = MovedHereText(static_cast<int>(index) + 1, slot.location);
        other.endedAt = slot.endedAt;
    }
    slot.stopAsked = false;
    slot.leftDuringUnit = false;
}

void GangStationModel::TakeList() {
    // Everything needed from the child is copied out before it is destroyed. Clearing list_ here,
    // ahead of the early returns, is what lets OnTimer poll again.
    const std::optional<int> status = list_->ExitStatus();
    const std::vector<std::string> lines = list_->TakeLines();
    const std::chrono::steady_clock::time_point askedAt = list_->StartTime();
    const bool learn = listLearns_;
    list_.reset();
    listLearns_ = false;
    // An empty status also differs from 0, so a child without an exit status is passed over like a
    // failed one.
    if (status != 0) {
        // No answer this time (the library could not be loaded, ...): the next poll asks again.
        return;
    }
    std::vector<ListedController> listed = ReadControllerList(lines);
    if (learn) {
        if (listed.empty()) {
            const int unknown = static_cast<int>(lines.size());
            problem_ = unknown > 0 ? LearnNeedsLocationsText(unknown) : LearnedNothingText();
            return;
        }
        settings_.slots.clear();
        // Locations keep the order of the list, each once: two slots with the same location would
        // both start a unit on one controller.
        for (const ListedController& controller : listed) {
            if (std::find(settings_.slots.begin(), settings_.slots.end(), controller.location) ==
                settings_.slots.end()) {
                settings_.slots.push_back(controller.location);
            }
        }
        if (g_pIniFile) {
            // Kept with the rest of config.ini at exit; the children never read it.
            g_pIniFile->SetEntry(kStationSection, kSlotsKey,
                                 platform::WideToAnsi(JoinSlots(settings_.slots)), true);
        }
        problem_.clear();
        // No unit can be lost here: a learn is accepted only while none runs, and units start only
        // from a list's answer, of which this is the next.
        MakeSlots();
    }
    ApplyList(listed, askedAt);
}

void GangStationModel::ApplyList(const std::vector<ListedController>& listed,
                                 std::chrono::steady_clock::time_point askedAt) {
    std::set<std::wstring> present;
    std::vector<std::wstring> ignored;
    for (const ListedController& controller : listed) {
        present.insert(controller.location);
        if (std::find(settings_.slots.begin(), settings_.slots.end(), controller.location) ==
            settings_.slots.end()) {
            ignored.push_back(controller.location);
        }
    }
    ignored_ = IgnoredText(ignored);
    // The units away from their slots now.
    std::vector<size_t> away;
    // A pass of its own, since the starts below need the complete answer: if the unit of slot 3 is
    // away and a controller has come to slot 1, a single pass would start slot 1 before it looked
    // at slot 3.
    for (size_t i = 0; i < slots_.size(); ++i) {
        Slot& slot = slots_[i];
        const bool here = present.contains(slot.location);
        if (slot.unit && !here) {
            // Also seen during the unit's own resets; only with a controller arriving elsewhere
            // meanwhile, and the unit failing, is it taken for a move.
            slot.leftDuringUnit = true;
            away.push_back(i);
        }
    }
    for (size_t i = 0; i < slots_.size(); ++i) {
        Slot& slot = slots_[i];
        const bool here = present.contains(slot.location);
        switch (slot.state) {
            case SlotState::Empty:
                if (!here) {
                    slot.heldFor.reset();
                    slot.detail = SlotWaitingText();
                } else if (!slot.heldFor && !away.empty()) {
                    // Several units may be away; the first stands for them. The hold lasts until
                    // that unit ends, Stop is pressed or this controller leaves, even if the away
                    // unit comes back.
                    slot.heldFor = away.front();
                    slot.detail = HeldText(static_cast<int>(away.front()) + 1);
                } else if (!slot.heldFor && running_ && askedAt >= runningSince_) {
                    StartUnit(i);
                }
                break;
            case SlotState::Pass:
            case SlotState::Fail:
            case SlotState::Remove:
                // Only lists asked after the unit's end tell that it was removed, and two in a
                // row: a controller just reset is off the bus until it enumerates again.
                slot.absentLists = here || askedAt <= slot.endedAt ? 0 : slot.absentLists + 1;
                if (slot.absentLists >= kAbsentListsForRemoval) {
                    slot.state = SlotState::Empty;
                    slot.detail = SlotWaitingText();
                    slot.absentLists = 0;
                }
                break;
            case SlotState::Programming:
                // Only EndUnit leaves this state; a controller missing from a list does not end
                // its unit.
                break;
        }
    }
}

void GangStationModel::StartUnit(size_t index) {
    Slot& slot = slots_[index];
    // The error stream is joined to the output, so TakeUnitLines gets both.
    slot.unit = std::make_unique<ChildRun>(
        std::vector<std::wstring>{settings_.program, L"--json", L"--at", slot.location, L"-P",
                                  settings_.imagePath},
        platform::ChildOptions{.errorIntoOutput = true});
    slot.outcome.reset();
    slot.remarks.clear();
    slot.percent = 0;
    slot.stopAsked = false;
    slot.leftDuringUnit = false;
    // Shown as FAIL but not counted and without a sound, as no unit was programmed. The slot is
    // tried again after its controller was removed, counted from endedAt.
    if (!slot.unit->Started()) {
        slot.unit.reset();
        slot.state = SlotState::Fail;
        slot.detail = NotStartedText(settings_.program);
        slot.endedAt = std::chrono::steady_clock::now();
        return;
    }
    slot.state = SlotState::Programming;
    slot.detail.clear();
}

SlotScreen GangStationModel::ScreenOf(size_t index) const {
    const Slot& slot = slots_[index];
    SlotScreen screen;
    screen.number = static_cast<int>(index) + 1;
    screen.location = slot.location;
    screen.state = slot.state;
    screen.percent = slot.percent;
    screen.headline = SlotHeadline(slot.state, slot.percent);
    screen.detail = slot.detail;
    switch (slot.state) {
        case SlotState::Empty:
            screen.tone = PanelTone::Neutral;
            break;
        case SlotState::Programming:
            screen.tone = PanelTone::Busy;
            break;
        case SlotState::Pass:
            screen.tone = PanelTone::Pass;
            break;
        case SlotState::Fail:
            screen.tone = PanelTone::Fail;
            break;
        case SlotState::Remove:
            screen.tone = PanelTone::Warning;
            break;
    }
    return screen;
}

// Slots, notice and buttons are rebuilt each time, while the passed and failed counts and the
// image path live in screen_ itself and must not be cleared here.
void GangStationModel::Refresh() {
    screen_.slots.clear();
    for (size_t i = 0; i < slots_.size(); ++i) {
        screen_.slots.push_back(ScreenOf(i));
    }
    screen_.notice = problem_;
    if (!ignored_.empty()) {
        screen_.notice += (screen_.notice.empty() ? L"" : L"\n") + ignored_;
    }
    const bool unitsRunning = UnitsRunning();
    // After Stop, Start stays disabled until the last unit has ended. A missing image does not
    // disable it; OnStart answers that with a notice.
    screen_.startEnabled = !running_ && !slots_.empty() && !unitsRunning;
    screen_.stopEnabled = running_;
    screen_.learnEnabled = !running_ && !unitsRunning;
    view_.ShowGang(screen_);
}

}  // namespace trelvik
