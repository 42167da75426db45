#include "sim/RuntimeState.h"

#include <algorithm>
#include <cstdio>
#include <sstream>

#include "sim/Lines.h"

namespace trelvik::sim {

namespace {

// The longest result, "0x" with sixteen digits and the terminator, takes 19 of the 24 characters.
std::string Hex(uint64_t value) {
    char text[24];
    std::snprintf(text, sizeof text, "0x%llX", static_cast<unsigned long long>(value));
    return text;
}

// Reads one line of the state file into `state`; returns the problem, empty when fine.
std::string ApplyLine(const std::vector<std::string_view>& words, RuntimeState& state) {
    auto number = [](std::string_view text, uint64_t maximum) -> std::optional<uint64_t> {
        auto value = ParseNumber(text);
        return value && *value <= maximum ? value : std::nullopt;
    };
    auto controller = [&](std::string_view text) -> ControllerRuntime* {
        auto index = number(text, 1000);
        return index && *index < state.controllers.size() ? &state.controllers[*index] : nullptr;
    };
    const std::string_view kind = words[0];
    if (kind == "call" && words.size() == 3) {
        auto count = number(words[2], UINT64_MAX);
        if (!count) {
            return "bad call count";
        }
        state.calls[std::string(words[1])] = *count;
        return {};
    }
    if (kind == "controller" && words.size() >= 2) {
        auto index = number(words[1], 1000);
        if (!index || *index != state.controllers.size()) {
            return "controllers must be numbered 0, 1, 2, ... in order";
        }
        ControllerRuntime& c = state.controllers.emplace_back();
        c.registers.clear();
        c.order = static_cast<uint32_t>(*index);
        for (size_t i = 2; i < words.size(); ++i) {
            size_t equals = words[i].find('=');
            std::string_view key = words[i].substr(0, equals);
            auto value = equals == std::string_view::npos
                             ? std::nullopt
                             : number(words[i].substr(equals + 1), UINT32_MAX);
            if (!value) {
                return "bad value in '" + std::string(words[i]) + "'";
            }
            const auto v = static_cast<uint32_t>(*value);
            if (key == "present") {
                c.present = v != 0;
            } else if (key == "order") {
                c.order = v;
            } else if (key == "unplugged") {
                c.unplugged = v != 0;
            } else if (key == "epoch") {
                c.epoch = v;
            } else if (key == "failed-opens") {
                c.failedOpens = v;
            } else if (key == "pid" && v <= 0xFFFF) {
                c.productId = static_cast<uint16_t>(v);
            } else if (key == "reset-spent") {
                c.resetSpent = v != 0;
            } else if (key == "write-address") {
                c.writeAddress = v;
            } else if (key == "write-seq") {
                c.writeSequence = v;
            } else if (key == "verify-address") {
                c.verifyAddress = v;
            } else if (key == "verify-seq") {
                c.verifySequence = v;
            } else if (key == "efuse-pending") {
                c.efusePending = v != 0;
            } else if (key == "busy-left") {
                c.busyPollsLeft = v;
            } else {
                return "unknown controller key '" + std::string(key) + "'";
            }
        }
        return {};
    }
    if ((kind == "register" || kind == "indirect") && words.size() == 4) {
        ControllerRuntime* c = controller(words[1]);
        auto address = number(words[2], kind == "register" ? 0xFFFF : 0xFF);
        auto value = number(words[3], 0xFF);
        if (c == nullptr || !address || !value) {
            return "bad " + std::string(kind) + " line";
        }
        if (kind == "register") {
            c->registers[static_cast<uint16_t>(*address)] = static_cast<uint8_t>(*value);
        } else {
            c->indirect[static_cast<uint8_t>(*address)] = static_cast<uint8_t>(*value);
        }
        return {};
    }
    return "unknown line";
}

}  // namespace

std::map<uint16_t, uint8_t> PowerOnRegisters(const ControllerSpec& setup) {
    // Bit 0 of 0xFE3A is what the host clears before a ROM reset, so it starts set.
    std::map<uint16_t, uint8_t> registers = {{0xFE3A, 0x01}, {0xFE40, 0x00}, {0xFE41, 0x00},
                                             {0xFE42, 0x00}, {0xFD7A, 0xFF}, {0xFE7D, 0x00},
                                             {0xFE7E, 0x00}};
    // Runs after the defaults, so a scenario entry replaces the default at its address or adds a
    // new one.
    for (const auto& [address, value] : setup.registers) {
        registers[address] = value;
    }
    return registers;
}

uint32_t NextOrder(const RuntimeState& state) {
    uint32_t next = 0;
    for (const ControllerRuntime& c : state.controllers) {
        next = std::max(next, c.order + 1);
    }
    return next;
}

RuntimeState InitialRuntime(const Scenario& scenario) {
    RuntimeState state;
    for (const ControllerSpec& setup : scenario.controllers) {
        ControllerRuntime& c = state.controllers.emplace_back();
        c.order = static_cast<uint32_t>(state.controllers.size() - 1);
        c.present = setup.presentAtStart;
        c.productId = setup.productId;
        c.registers = PowerOnRegisters(setup);
    }
    return state;
}

std::string FormatRuntime(const RuntimeState& state) {
    std::ostringstream out;
    for (const auto& [entry, count] : state.calls) {
        out << "call " << entry << ' ' << count << '\n';
    }
    for (size_t i = 0; i < state.controllers.size(); ++i) {
        const ControllerRuntime& c = state.controllers[i];
        out << "controller " << i << " present=" << c.present << " order=" << c.order
            << " unplugged=" << c.unplugged << " epoch=" << c.epoch
            << " failed-opens=" << c.failedOpens << " pid=" << Hex(c.productId)
            << " reset-spent=" << c.resetSpent << " write-address=" << Hex(c.writeAddress)
            << " write-seq=" << c.writeSequence << " verify-address=" << Hex(c.verifyAddress)
            << " verify-seq=" << c.verifySequence << " efuse-pending=" << c.efusePending
            << " busy-left=" << c.busyPollsLeft << '\n';
        for (const auto& [address, value] : c.registers) {
            out << "register " << i << ' ' << Hex(address) << ' ' << Hex(value) << '\n';
        }
        for (const auto& [command, value] : c.indirect) {
            out << "indirect " << i << ' ' << Hex(command) << ' ' << Hex(value) << '\n';
        }
    }
    return out.str();
}

RuntimeParse ParseRuntime(std::string_view text, std::string_view fileName) {
    RuntimeParse parse;
    int lineNumber = 0;
    for (std::string_view line : SplitLines(text)) {
        // Counted before blank lines are skipped, so the number in an error matches the file.
        ++lineNumber;
        std::vector<std::string_view> words = SplitWords(line);
        if (words.empty()) {
            continue;
        }
        std::string problem = ApplyLine(words, parse.state);
        if (!problem.empty()) {
            // Drops everything read so far, so a failed parse never hands out a half-filled state.
            // Reading stops at the first problem, reported as "name:3: unknown line".
            parse.state = {};
            parse.error = std::string(fileName) + ":" + std::to_string(lineNumber) + ": " + problem;
            return parse;
        }
    }
    return parse;
}

}  // namespace trelvik::sim
