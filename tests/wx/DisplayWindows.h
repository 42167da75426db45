// Top-level windows as the display server holds them, reached with xdotool from outside the
// toolkit: what a window manager, or a person dragging a border, does to a window. Under wine
// the program's windows are X windows too.
#pragma once

#include <wx/gdicmn.h>
#include <wx/string.h>

class wxTopLevelWindow;

#include <optional>
#include <string>

namespace trelvik::testing {

// The display server's handle of the visible window with exactly this title (its X window's
// id), found as a tool outside the program finds it; nothing when not exactly one has it.
std::optional<std::string> DisplayWindowId(const wxString& title);
// Resizes the window from outside the toolkit, as a window manager or another program does;
// false when that could not be asked. On X (Linux) through the display server: xdotool
// windowsize on its X window. Under wine that never reaches the program, whose window then
// shows cut off on the display while the system still has it whole (wine passes an X window's
// new size on to a window it leaves to no window manager, as the test prefix has them, not at
// all): there through the system's own call (SetWindowPos), as another Windows program resizes
// it.
bool ResizeFromOutside(wxTopLevelWindow& window, const std::string& windowId, wxSize size);
// Where the system shows a top-level window of this title that the toolkit does not know as a
// window of its own (the system's file dialog on Windows); nothing when there is none, and on
// hosts whose dialogs are the toolkit's.
std::optional<wxRect> SystemWindowRect(const wxString& title);
// The window's size as the display server has it; nothing when xdotool cannot tell.
std::optional<wxSize> DisplayWindowSize(const std::string& windowId);

}  // namespace trelvik::testing
