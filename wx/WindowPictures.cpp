/*
 * Looks up PNG bytes by id and decodes them into a bitmap; icons are made from that same bitmap.
 */
#include "wx/WindowPictures.h"

#include <wx/image.h>
#include <wx/mstream.h>

#include "resources/WindowResources.h"

wxBitmap trelvik::LoadWindowBitmap(int id) {
    const std::span<const uint8_t> png = trelvik::FindWindowResource(static_cast<uint32_t>(id));
    if (png.empty()) {
        return wxNullBitmap;
    }
    // Decoding needs this handler; wxImage keeps and later deletes it, so it is added just once.
    if (wxImage::FindHandler(wxBITMAP_TYPE_PNG) == nullptr) {
        wxImage::AddHandler(new wxPNGHandler);
    }
    wxMemoryInputStream stream(png.data(), png.size());
    wxImage image(stream, wxBITMAP_TYPE_PNG);
    return image.IsOk() ? wxBitmap(image) : wxNullBitmap;
}

wxIcon trelvik::LoadWindowIcon(int id) {
    wxIcon icon;
    if (const wxBitmap bitmap = LoadWindowBitmap(id); bitmap.IsOk()) {
        icon.CopyFromBitmap(bitmap);
    }
    // Still the empty icon when the bitmap was missing or undecodable.
    return icon;
}
