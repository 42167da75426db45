// Top-level windows as the display server holds them, reached with xdotool from outside the
// toolkit: what a window manager, or a person dragging a border, does to a window. Under wine
// the program's windows are X windows too.
#pragma once

#include <wx/gdicmn.h>
#include <wx/string.h>

#include <optional>
#include <string>

namespace trelvik::testing {

// The display server's handle of the visible window with exactly this title (its X window's
// id), found as a tool outside the program finds it; nothing when not exactly one has it.
std::optional<std::string> DisplayWindowId(const wxString& title);
// Resizes that window through the display server (xdotool windowsize), with no call of the
// toolkit; false when xdotool failed.
bool ResizeThroughDisplay(const std::string& windowId, wxSize size);
// The window's size as the display server has it; nothing when xdotool cannot tell.
std::optional<wxSize> DisplayWindowSize(const std::string& windowId);

}  // namespace trelvik::testing
