// GTK: a window that is not resizable asks the display for a new size only when its own request
// changes, and a resize from outside left its request as it was: the X window is resized too.
#include <gtk/gtk.h>
#include <wx/toplevel.h>

#include "wx/MinimumSize.h"

void trelvik::ResizeOnDisplay(wxTopLevelWindow& window, wxSize size) {
    window.SetSize(size);
    if (GdkWindow* shown = gtk_widget_get_window(window.GetHandle())) {
        gdk_window_resize(shown, size.x, size.y);
    }
}
