// MSW: the system menu is the window's own menu handle, changed in place.
#include <windows.h>
#include <wx/toplevel.h>

#include "wx/SystemMenu.h"

void trelvik::AppendToSystemMenu(wxTopLevelWindow& window, const std::wstring& entry, int command) {
    HMENU menu = GetSystemMenu(static_cast<HWND>(window.GetHWND()), FALSE);
    if (menu == nullptr) {
        return;  // a window without a system menu has nowhere to show the entry
    }
    AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    AppendMenuW(menu, MF_STRING, static_cast<UINT_PTR>(command), entry.c_str());
}

int trelvik::SystemMenuCommand(WXUINT message, WXWPARAM wParam) {
    // The system keeps the low four bits of the command for itself.
    return message == WM_SYSCOMMAND ? static_cast<int>(wParam & 0xFFF0) : -1;
}
