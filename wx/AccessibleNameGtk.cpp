// GTK: the name goes straight onto the widget's ATK object, which the accessibility bus reads.
// A control may be a frame around the widget that takes the input (a multi-line text is a
// scrolled window around a text view): both carry the name.
#include <gtk/gtk.h>
#include <wx/window.h>

#include "wx/AccessibleName.h"

void trelvik::SetAccessibleName(wxWindow& control, const wxString& name) {
    for (GtkWidget* widget : {control.GetHandle(), control.GetConnectWidget()}) {
        if (widget != nullptr) {
            atk_object_set_name(gtk_widget_get_accessible(widget), name.utf8_str());
        }
    }
}
