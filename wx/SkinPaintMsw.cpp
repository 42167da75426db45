// MSW: the native button stays underneath for the keyboard, the clicks and screen readers (its
// caption is its accessible name), but its WM_PAINT becomes our paint event and is not passed on,
// so the skin, which covers the whole button and draws the caption itself, is all that shows.
// The caption goes through the device context, not GDI+: GDI+ finds a font only by the name of
// a family it has installed and otherwise draws no text at all, and the button's font, the
// dialog font, goes by a substitute name ("MS Shell Dlg" under wine) that GDI resolves, as it
// does for every other control, and GDI+ does not.
#include <wx/dcclient.h>
#include <wx/graphics.h>

#include <memory>

#include "wx/SkinButton.h"

void trelvik::ConnectSkinPainter(CxSkinButton& button) {
    button.Bind(wxEVT_PAINT, [&button](wxPaintEvent&) {
        wxPaintDC dc(&button);
        {
            std::unique_ptr<wxGraphicsContext> gc(wxGraphicsContext::Create(dc));
            if (gc) {
                button.PaintFace(*gc);
            }
        }  // the context has drawn onto the device context before the caption goes over it
        button.PaintCaption(dc);
    });
    // The skin covers every pixel: erasing first would only flicker.
    button.Bind(wxEVT_ERASE_BACKGROUND, [](wxEraseEvent&) {});
}
