// Splitting the simulator's text files. The scenario, the runtime state, the journal and the
// driver tool's record of runs all hold one item per line; the first two separate words by
// blanks. Header-only, so the test fixture reads the files the way the simulator writes them.
#pragma once

#include <string_view>
#include <vector>

namespace trelvik::sim {

// The lines of a text, without their '\n'. A final '\n' ends the last line rather than starting
// an empty one, so lines[i] is line number i + 1.
inline std::vector<std::string_view> SplitLines(std::string_view text) {
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const size_t end = text.find('\n');
        lines.push_back(text.substr(0, end));
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    }
    return lines;
}

// The words of a line: the runs of characters other than blank, tab and carriage return (a file
// edited on Windows keeps its "\r\n").
inline std::vector<std::string_view> SplitWords(std::string_view line) {
    constexpr std::string_view kSeparators = " \t\r";
    std::vector<std::string_view> words;
    size_t pos = 0;
    while ((pos = line.find_first_not_of(kSeparators, pos)) != std::string_view::npos) {
        const size_t end = line.find_first_of(kSeparators, pos);
        words.push_back(line.substr(pos, end - pos));
        pos = end;
    }
    return words;
}

}  // namespace trelvik::sim
