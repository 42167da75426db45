// Windows: another program resizes a window with the system's own call, and finds the system's
// own dialogs by their titles.
#include <windows.h>
#include <wx/toplevel.h>

#include "tests/wx/DisplayWindows.h"

bool trelvik::testing::ResizeFromOutside(wxTopLevelWindow& window, const std::string&,
                                         wxSize size) {
    return SetWindowPos(static_cast<HWND>(window.GetHWND()), nullptr, 0, 0, size.x, size.y,
                        SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE) != 0;
}

std::optional<wxRect> trelvik::testing::SystemWindowRect(const wxString& title) {
    HWND window = FindWindowW(nullptr, title.wc_str());
    RECT area{};
    if (window == nullptr || !IsWindowVisible(window) || !GetWindowRect(window, &area)) {
        return std::nullopt;
    }
    return wxRect(area.left, area.top, area.right - area.left, area.bottom - area.top);
}
