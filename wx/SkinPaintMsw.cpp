// MSW: the native button stays underneath for the keyboard, the clicks and screen readers (its
// caption is its accessible name), but its WM_PAINT becomes our paint event and is not passed on,
// so the skin, which covers the whole button and draws the caption itself, is all that shows.
#include <wx/dcclient.h>
#include <wx/graphics.h>

#include <memory>

#include "wx/SkinButton.h"

void ConnectSkinPainter(CxSkinButton& button) {
    button.Bind(wxEVT_PAINT, [&button](wxPaintEvent&) {
        wxPaintDC dc(&button);
        std::unique_ptr<wxGraphicsContext> gc(wxGraphicsContext::Create(dc));
        if (gc) {
            button.PaintSkin(*gc);
        }
    });
    // The skin covers every pixel: erasing first would only flicker.
    button.Bind(wxEVT_ERASE_BACKGROUND, [](wxEraseEvent&) {});
}
