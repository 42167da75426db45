// A top-level window that never becomes smaller than its minimum size, however it is resized.
// The toolkit only asks the window manager to keep to the minimum: a display without one (an X
// display on its own, wine on one) or a tool that resizes the window directly takes it smaller,
// and then cuts buttons off.
#pragma once

#include <wx/gdicmn.h>

class wxTopLevelWindow;

namespace trelvik {

// Grows `window` back to its minimum size (wxWindow::GetMinSize) whenever it is resized below
// it. The minimum is read at each resize, so a layout that sets it later still counts.
void KeepMinimumSize(wxTopLevelWindow& window);

// Gives the window that size, on the display too (one file per host).
void ResizeOnDisplay(wxTopLevelWindow& window, wxSize size);

}  // namespace trelvik
