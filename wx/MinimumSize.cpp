#include "wx/MinimumSize.h"

#include <wx/toplevel.h>

#include <algorithm>

namespace trelvik {

void KeepMinimumSize(wxTopLevelWindow& window) {
    window.Bind(wxEVT_SIZE, [&window](wxSizeEvent& event) {
        event.Skip();
        const wxSize least = window.GetMinSize();
        const wxSize size = event.GetSize();
        if (size.x >= least.x && size.y >= least.y) {
            return;
        }
        // After the event: a resize from inside the size event that reported the resize is not
        // taken on every host. A window destroyed meanwhile takes its pending calls with it.
        window.CallAfter([&window] {
            const wxSize now = window.GetSize();
            const wxSize minimum = window.GetMinSize();
            if (now.x < minimum.x || now.y < minimum.y) {
                ResizeOnDisplay(window,
                                wxSize(std::max(now.x, minimum.x), std::max(now.y, minimum.y)));
            }
        });
    });
}

}  // namespace trelvik
