/*
 * Builds the texts that GangStationModel puts into slot panels and notices. The functions keep no
 * state and decide nothing: the model picks the function that fits a slot's new state and passes
 * in the result, remarks or locations. Lines within a text are parted by a newline, and slot
 * numbers arrive already counted from 1.
 */
#include "ui/GangTexts.h"

namespace trelvik {

namespace {

// The read-back's own words follow the result's text, each on a line of its own.
std::wstring WithRemarks(std::wstring text, const std::vector<std::wstring>& remarks) {
    for (const std::wstring& remark : remarks) {
        text += L"\n" + remark;
    }
    return text;
}

}  // namespace

std::wstring SlotHeadline(SlotState state, int percent) {
    switch (state) {
        case SlotState::Empty:
            return L"EMPTY";
        case SlotState::Programming:
            return L"PROGRAMMING " + std::to_wstring(percent) + L"%";
        case SlotState::Pass:
            return L"PASS";
        case SlotState::Fail:
            return L"FAIL";
        case SlotState::Remove:
            return L"REMOVE";
    }
    // Reached only by a value outside the enum; without a default case the compiler can warn when
    // a new state has no headline.
    return {};
}

std::wstring SlotWaitingText() {
    return L"Attach a unit.";
}

std::wstring SlotStoppingText() {
    return L"Stopping\u2026";
}

std::wstring PassedSlotText(const std::wstring& serial) {
    return serial + L"\nRemove the unit.";
}

std::wstring FailedSlotText(const UnitOutcome& outcome, const std::vector<std::wstring>& remarks) {
    // With a serial "A7" and the text "Verify failed" the first line is "A7: Verify failed";
    // without a serial the text stands alone. The instruction comes last, after the remarks.
    std::wstring text =
        outcome.serial.empty() ? outcome.text : outcome.serial + L": " + outcome.text;
    return WithRemarks(text, remarks) + L"\nSet the unit aside.";
}

std::wstring StoppedSlotText(const UnitOutcome& outcome, const std::vector<std::wstring>& remarks) {
    // The outcome's own text is not shown, only its serial; what the controller holds now has to
    // come from the remarks.
    std::wstring text = L"Stopped";
    if (!outcome.serial.empty()) {
        text += L" (" + outcome.serial + L")";
    }
    return WithRemarks(text + L".", remarks) + L"\nRemove the unit.";
}

std::wstring NoResultText(const std::vector<std::wstring>& remarks, std::optional<int> status) {
    std::wstring text = L"The unit's program ended without a result";
    // Tested for presence, not for zero: a child that exits with 0 but without a result still
    // shows "(exit status 0)".
    text += status ? L" (exit status " + std::to_wstring(*status) + L")." : L".";
    return WithRemarks(text, remarks) + L"\nSet the unit aside.";
}

std::wstring NotStartedText(const std::wstring& program) {
    return L"The unit's program could not be started: " + program;
}

std::wstring MovedAwayText(int to, const std::wstring& toLocation) {
    // Starts with a newline because EndUnit appends it to the failure text already in the slot.
    return L"\nThe unit left this slot during its unit; a controller came to slot " +
           std::to_wstring(to) + L" (" + toLocation + L") meanwhile: it is not counted as passed.";
}

std::wstring MovedHereText(int from, const std::wstring& fromLocation) {
    return L"This may be the unit of slot " + std::to_wstring(from) + L" (" + fromLocation +
           L"), moved during its unit.\nRemove it, and attach it again to program it.";
}

std::wstring HeldText(int from) {
    return L"Waits for the unit of slot " + std::to_wstring(from) +
           L", which left its slot during its unit.";
}

std::wstring IgnoredText(const std::vector<std::wstring>& locations) {
    // The empty text makes Refresh leave this part out of the notice.
    if (locations.empty()) {
        return {};
    }
    std::wstring list;
    for (const std::wstring& location : locations) {
        list += (list.empty() ? L"" : L", ") + location;
    }
    return (locations.size() == 1 ? L"Ignored: a controller at " : L"Ignored: controllers at ") +
           list + L", which is no slot.";
}

std::wstring NoSlotsText() {
    return L"No slots yet: attach the units where they belong and press Learn slots.";
}

std::wstring NoImageText() {
    return L"No image file: choose it in the Production Station window first.";
}

std::wstring LearnedNothingText() {
    return L"No controller is attached: the slots stay as they were.";
}

std::wstring LearnNeedsLocationsText(int unknown) {
    return std::to_wstring(unknown) +
           L" attached controller(s) tell no location: the slots stay as they were.";
}

}  // namespace trelvik
