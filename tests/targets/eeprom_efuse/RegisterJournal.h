// The register traffic of the EFUSE register path as read from the simulator's journal.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "tests/support/SimFixture.h"

namespace trelvik::testing {

inline constexpr uint16_t kIndirectCommand = 0xFE40;
inline constexpr uint16_t kIndirectValue = 0xFE41;
inline constexpr uint16_t kIndirectStrobe = 0xFE42;
inline constexpr uint16_t kProgramming = 0xFD7A;
inline constexpr uint16_t kEfuseCommand = 0xFE7D;
inline constexpr uint16_t kEfuseData = 0xFE7E;

inline std::string Write(uint16_t reg, uint8_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "W %04X=%02X", reg, value);
    return text;
}
inline std::string Read(uint16_t reg) {
    char text[16];
    std::snprintf(text, sizeof text, "R %04X", reg);
    return text;
}

// "W FE41=B8" for a register write, "R FE7D" for a read, in journal order.
inline std::vector<std::string> RegisterCalls(const std::vector<JournalRecord>& journal) {
    std::vector<std::string> calls;
    for (const JournalRecord& record : journal) {
        if (record.name == "VSWriteMem") {
            calls.push_back(Write(static_cast<uint16_t>(record.Number("reg")),
                                  static_cast<uint8_t>(record.Number("value"))));
        } else if (record.name == "VSReadMem") {
            calls.push_back(Read(static_cast<uint16_t>(record.Number("reg"))));
        }
    }
    return calls;
}

// The nine writes of one indirect write.
inline std::vector<std::string> IndirectWrites(uint8_t value) {
    return {
        Write(kIndirectValue, value), Write(kIndirectCommand, 0x02), Write(kIndirectStrobe, 0),
        Write(kIndirectStrobe, 0),    Write(kIndirectStrobe, 1),     Write(kIndirectCommand, 0x0C),
        Write(kIndirectStrobe, 0),    Write(kIndirectStrobe, 0),     Write(kIndirectStrobe, 1)};
}

// Every call that could change a fuse: the library's burn, and any register write other than
// an EFUSE read command.
inline std::vector<std::string> BurnCalls(const std::vector<JournalRecord>& journal) {
    std::vector<std::string> burns;
    for (const JournalRecord& record : journal) {
        if (record.name == "VSWriteEfuse") {
            burns.push_back(record.name);
        } else if (record.name == "VSWriteMem") {
            const auto reg = static_cast<uint16_t>(record.Number("reg"));
            const auto value = static_cast<uint8_t>(record.Number("value"));
            if (reg != kEfuseCommand || (value & 0xE0) != 0x80) {
                burns.push_back(Write(reg, value));
            }
        }
    }
    return burns;
}

}  // namespace trelvik::testing
