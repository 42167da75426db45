// The gang station's own words: the slots' panels, the notices and what the operator does next.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "ui/GangStationModel.h"
#include "ui/UnitEvents.h"

namespace trelvik {

std::wstring SlotHeadline(SlotState state, int percent);
std::wstring SlotWaitingText();
std::wstring SlotStoppingText();
// A unit that failed: its result's text, then what the read-back and the program said.
std::wstring FailedSlotText(const UnitOutcome& outcome, const std::vector<std::wstring>& remarks);
// A unit the operator stopped: what the controller holds now.
std::wstring StoppedSlotText(const UnitOutcome& outcome, const std::vector<std::wstring>& remarks);
std::wstring PassedSlotText(const std::wstring& serial);
// A child that ended without a result event: it crashed or was killed.
std::wstring NoResultText(const std::vector<std::wstring>& remarks, std::optional<int> status);
std::wstring NotStartedText(const std::wstring& program);
// The unit of slot `from` left it during its unit, and a controller came to slot `to`.
std::wstring MovedAwayText(int to, const std::wstring& toLocation);
std::wstring MovedHereText(int from, const std::wstring& fromLocation);
std::wstring HeldText(int from);
// Controllers attached at no slot.
std::wstring IgnoredText(const std::vector<std::wstring>& locations);
std::wstring NoSlotsText();
std::wstring NoImageText();
std::wstring LearnedNothingText();
std::wstring LearnNeedsLocationsText(int unknown);

}  // namespace trelvik
