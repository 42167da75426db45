// The trace log read back as "<scope>:> <message>" lines, thread identifier and line end cut.
#pragma once

#include <string>
#include <vector>

#include "tests/support/TraceLogTesting.h"

namespace trelvik::testing {

inline std::vector<std::string> TraceLines(const ScopedTraceLog& log) {
    std::vector<std::string> lines;
    for (const std::u16string& line : log.Lines()) {
        std::string text;
        for (char16_t unit : line.substr(line.find(u"):") + 2)) {
            if (unit != u'\r' && unit != u'\n') {
                text += static_cast<char>(unit);
            }
        }
        lines.push_back(text);
    }
    return lines;
}

}  // namespace trelvik::testing
