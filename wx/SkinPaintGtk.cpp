// GTK: the button's own drawing runs first (its background, focus ring and caption, which keep
// it a real button for the keyboard and screen readers); the skin is painted over all of it.
#include <glib-object.h>
#include <wx/graphics.h>

#include <memory>

#include "wx/SkinButton.h"

namespace {

gboolean PaintAfterToolkit(GtkWidget*, void* cairoContext, gpointer button) {
    std::unique_ptr<wxGraphicsContext> gc(
        wxGraphicsRenderer::GetCairoRenderer()->CreateContextFromNativeContext(cairoContext));
    if (gc) {
        static_cast<CxSkinButton*>(button)->PaintSkin(*gc);
    }
    return FALSE;
}

}  // namespace

void trelvik::ConnectSkinPainter(CxSkinButton& button) {
    g_signal_connect_after(button.GetHandle(), "draw", G_CALLBACK(&PaintAfterToolkit), &button);
}
