// What changes while the bench runs, apart from the memories: whether each controller is on the
// bus, its registers and transfer cursors, and how often each entry point has been called.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "sim/Scenario.h"

namespace trelvik::sim {

struct ControllerRuntime {
    bool present = true;
    // Where it stands in the host's enumeration: the present controllers are counted in
    // ascending order, and one that comes onto the bus goes behind all others.
    uint32_t order = 0;
    bool unplugged = false;    // taken off the bus by hand: only a plug-in brings it back
    uint32_t epoch = 0;        // bumped whenever the controller leaves the bus
    uint32_t failedOpens = 0;  // opens that missed it since it left
    uint16_t productId = 0;    // the identity it shows now
    bool resetSpent = false;   // "reset-at-open=once" has been honoured
    uint32_t writeAddress = 0;
    uint32_t writeSequence = 0;
    uint32_t verifyAddress = 0;
    uint32_t verifySequence = 0;
    std::map<uint16_t, uint8_t> registers;
    bool efusePending = false;  // 0xFE7D holds a command that has not finished yet
    uint32_t busyPollsLeft = 0;
    std::map<uint8_t, uint8_t> indirect;  // values latched by the 0xFE40-0xFE42 indirect write

    bool operator==(const ControllerRuntime&) const = default;
};

struct RuntimeState {
    std::map<std::string, uint64_t, std::less<>> calls;  // per entry point, and "*" for all
    std::vector<ControllerRuntime> controllers;

    bool operator==(const RuntimeState&) const = default;
};

// Power-on state of the scenario's controllers.
RuntimeState InitialRuntime(const Scenario& scenario);
// The order a controller that comes onto the bus now takes: behind every other one.
uint32_t NextOrder(const RuntimeState& state);
// Registers as they read after power-on or a reset.
std::map<uint16_t, uint8_t> PowerOnRegisters(const ControllerSpec& setup);

std::string FormatRuntime(const RuntimeState& state);

struct RuntimeParse {
    RuntimeState state;
    std::string error;  // "<file>:<line>: <problem>", empty on success
};
RuntimeParse ParseRuntime(std::string_view text, std::string_view fileName);

}  // namespace trelvik::sim
