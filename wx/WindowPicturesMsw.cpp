// MSW: the pictures are the program's own resources (resources/window/window.rc.in), an ICON or
// a BITMAP of the same number, loaded the system's way.
#include <wx/log.h>
#include <wx/string.h>

#include "wx/WindowPictures.h"

namespace {

// The system's name for a numbered resource.
wxString ResourceName(int id) {
    return wxString::Format("#%d", id);
}

}  // namespace

wxIcon trelvik::LoadWindowIcon(int id) {
    // The size the window's title and the about box show.
    constexpr int kIconSize = 32;
    // A missing picture is an answer here, not an error for the operator.
    wxLogNull quiet;
    wxIcon icon(ResourceName(id), wxBITMAP_TYPE_ICO_RESOURCE, kIconSize, kIconSize);
    return icon.IsOk() ? icon : wxIcon();
}

wxBitmap trelvik::LoadWindowBitmap(int id) {
    {
        wxLogNull quiet;
        wxBitmap bitmap(ResourceName(id), wxBITMAP_TYPE_BMP_RESOURCE);
        if (bitmap.IsOk()) {
            return bitmap;
        }
    }
    // The about box shows icon 128 as a picture.
    wxBitmap bitmap;
    if (const wxIcon icon = LoadWindowIcon(id); icon.IsOk()) {
        bitmap.CopyFromIcon(icon);
    }
    return bitmap.IsOk() ? bitmap : wxNullBitmap;
}
