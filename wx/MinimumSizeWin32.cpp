// Windows: the toolkit's resize is the system's (SetWindowPos), which the display follows.
#include <wx/toplevel.h>

#include "wx/MinimumSize.h"

void trelvik::ResizeOnDisplay(wxTopLevelWindow& window, wxSize size) {
    window.SetSize(size);
}
