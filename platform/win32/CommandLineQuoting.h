// A program's arguments as one Windows command line, written so that the C runtime's splitter
// reads them back as they were; shared by the win32 host files only.
#pragma once

#include <string>
#include <vector>

namespace trelvik::platform::win32 {

// One argument: quoted when it holds a blank, a tab or a quote (or is empty), with the
// backslashes before a quote doubled.
inline void AppendQuoted(std::wstring& line, const std::wstring& argument) {
    if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
        line += argument;
        return;
    }
    line += L'"';
    size_t backslashes = 0;
    for (wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        line.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        backslashes = 0;
        line += c;
    }
    line.append(backslashes * 2, L'\\');
    line += L'"';
}

inline std::wstring JoinArguments(const std::vector<std::wstring>& argv) {
    std::wstring line;
    for (const std::wstring& argument : argv) {
        if (!line.empty()) {
            line += L' ';
        }
        AppendQuoted(line, argument);
    }
    return line;
}

}  // namespace trelvik::platform::win32
