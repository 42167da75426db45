#include "tests/wx/DisplayWindows.h"

#include <chrono>
#include <sstream>
#include <string_view>
#include <vector>

#include "platform/Files.h"
#include "platform/Process.h"
#include "platform/Text.h"
#include "tests/support/TempFolder.h"

namespace trelvik::testing {

namespace {

// Runs xdotool with these arguments: its standard output, or nothing when it failed.
std::optional<std::string> RunXdotool(const std::vector<std::wstring>& arguments) {
    const TempFolder folder;
    std::vector<std::wstring> argv = {L"/usr/bin/xdotool"};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    const std::wstring output = folder.WidePath("out.txt");
    const std::optional<int> status = platform::RunAndWaitForStatus(
        argv, folder.WidePath("err.txt"), std::chrono::seconds(20), output);
    if (status != 0) {
        return std::nullopt;
    }
    return platform::ReadWholeFile(output).value_or(std::string());
}

// The title as an extended regular expression that matches it and nothing else.
std::wstring ExactTitlePattern(const wxString& title) {
    constexpr std::wstring_view kSpecial = L"\\^$.|?*+()[]{}";
    std::wstring pattern = L"^";
    for (wchar_t c : title.ToStdWstring()) {
        if (kSpecial.find(c) != std::wstring_view::npos) {
            pattern += L'\\';
        }
        pattern += c;
    }
    return pattern + L"$";
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        if (!line.empty()) {
            lines.push_back(line);
        }
    }
    return lines;
}

}  // namespace

std::optional<std::string> DisplayWindowId(const wxString& title) {
    const std::optional<std::string> found =
        RunXdotool({L"search", L"--onlyvisible", L"--name", ExactTitlePattern(title)});
    if (!found) {
        return std::nullopt;
    }
    const std::vector<std::string> ids = Lines(*found);
    if (ids.size() != 1) {
        return std::nullopt;
    }
    return ids[0];
}

bool ResizeThroughDisplay(const std::string& windowId, wxSize size) {
    return RunXdotool({L"windowsize", platform::NativeToWide(windowId), std::to_wstring(size.x),
                       std::to_wstring(size.y)})
        .has_value();
}

std::optional<wxSize> DisplayWindowSize(const std::string& windowId) {
    const std::optional<std::string> shell =
        RunXdotool({L"getwindowgeometry", L"--shell", platform::NativeToWide(windowId)});
    if (!shell) {
        return std::nullopt;
    }
    std::optional<int> width;
    std::optional<int> height;
    for (const std::string& line : Lines(*shell)) {
        if (line.starts_with("WIDTH=")) {
            width = std::stoi(line.substr(6));
        } else if (line.starts_with("HEIGHT=")) {
            height = std::stoi(line.substr(7));
        }
    }
    if (!width || !height) {
        return std::nullopt;
    }
    return wxSize(*width, *height);
}

}  // namespace trelvik::testing
