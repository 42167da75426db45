// The window's system menu, which only Windows has: the about entry goes there as well as into
// the context menu.
#pragma once

#include <wx/defs.h>

#include <string>

class wxTopLevelWindow;

namespace trelvik {

// Appends a separator and `entry` with the command `command` to the window's system menu.
void AppendToSystemMenu(wxTopLevelWindow& window, const std::wstring& entry, int command);

// The command of a WM_SYSCOMMAND message, the system's low four bits masked off; -1 for any
// other message.
int SystemMenuCommand(WXUINT message, WXWPARAM wParam);

}  // namespace trelvik
