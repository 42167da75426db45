// What a unit's child writes, one line at a time, read back: the --json events of
// `trelvik --json --at <location> -P <image>` and its "trelvik: ..." lines on standard error, and
// the lines of `trelvik --list`. Pure functions over text, so a damaged line is just ignored.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace trelvik {

struct UnitProgress {
    int percent = 0;
};

struct UnitOutcome {
    bool passed = false;
    std::wstring outcome;  // passed, failed or stopped, as the production log has it
    std::wstring serial;   // empty when the unit got none
    std::wstring text;     // the result's text ("Update Flash Data Fail!")
    unsigned long long id = 0;
};

// A line the child meant for a person: "trelvik: the controller is unchanged", without the
// program's name.
struct UnitRemark {
    std::wstring text;
};

using UnitLine = std::variant<std::monostate, UnitProgress, UnitOutcome, UnitRemark>;

// One line of the child's output; std::monostate for anything else (the start event, the
// failure's "<id> <text>" line, a line that is no JSON the program writes).
UnitLine ReadUnitLine(std::string_view line);

// A controller as --list names it: its location, and its product identifier ("-" unknown).
struct ListedController {
    std::wstring location;
    std::wstring productId;
};
// The controllers of a --list run's output lines; a line without a location is left out.
std::vector<ListedController> ReadControllerList(const std::vector<std::string>& lines);

}  // namespace trelvik
