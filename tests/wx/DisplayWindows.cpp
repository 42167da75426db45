#include "tests/wx/DisplayWindows.h"

#include <chrono>
#include <sstream>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/Files.h"
#include "platform/Process.h"
#include "platform/Text.h"
#include "tests/support/TempFolder.h"

namespace trelvik::testing {

namespace {

#ifdef _WIN32

// The argument as one word of a POSIX shell.
std::string ShellWord(const std::wstring& argument) {
    std::string word = "'";
    for (char c : platform::WideToNative(argument)) {
        word += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return word + "'";
}

// Under wine a Windows program cannot start a Unix one itself, and wine's "start /unix", which
// can, does not wait for it: a shell runs xdotool and leaves what it printed and its status in
// the Unix /tmp, which wine shows as Z:\tmp, the status last, once the output is whole.
std::optional<std::string> RunXdotool(const std::vector<std::wstring>& arguments) {
    static int runs = 0;
    const std::string name = "/tmp/trelvik-xdotool-" + std::to_string(platform::CurrentThreadId()) +
                             "-" + std::to_string(++runs);
    std::string script = "/usr/bin/xdotool";
    for (const std::wstring& argument : arguments) {
        script += " " + ShellWord(argument);
    }
    script += " >" + name + ".out 2>&1; echo $? >" + name + ".tmp; mv " + name + ".tmp " + name +
              ".status";
    const TempFolder folder;
    if (!platform::RunAndWaitForStatus(
            {L"start.exe", L"/unix", L"/bin/sh", L"-c", platform::NativeToWide(script)},
            folder.WidePath("err.txt"), std::chrono::seconds(20))) {
        return std::nullopt;
    }
    const std::wstring seen = L"Z:" + platform::NativeToWide(name);
    std::optional<std::string> status;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!(status = platform::ReadWholeFile(seen + L".status")) &&
           std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    std::optional<std::string> output = platform::ReadWholeFile(seen + L".out");
    platform::RemoveFile(seen + L".status");
    platform::RemoveFile(seen + L".out");
    if (!status || status->substr(0, 1) != "0") {
        return std::nullopt;
    }
    return output.value_or(std::string());
}

#else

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

#endif

// The title as an extended regular expression that matches it and nothing else. Special
// characters stand in brackets rather than behind a backslash, which the Windows command line
// under wine would take as its own.
std::wstring ExactTitlePattern(const wxString& title) {
    constexpr std::wstring_view kSpecial = L"$.|?*+()[{}";
    std::wstring pattern = L"^";
    for (wchar_t c : title.ToStdWstring()) {
        if (c == L']') {
            pattern += L"[]]";
        } else if (c == L'^' || c == L'\\') {
            pattern += std::wstring(L"\\") + c;
        } else if (kSpecial.find(c) != std::wstring_view::npos) {
            pattern += std::wstring(L"[") + c + L"]";
        } else {
            pattern += c;
        }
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

#ifndef _WIN32
std::optional<wxRect> SystemWindowRect(const wxString&) {
    return std::nullopt;
}

bool ResizeFromOutside(wxTopLevelWindow&, const std::string& windowId, wxSize size) {
    return RunXdotool({L"windowsize", platform::NativeToWide(windowId), std::to_wstring(size.x),
                       std::to_wstring(size.y)})
        .has_value();
}
#endif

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
