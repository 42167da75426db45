// GTK: a multi-line text control is a GtkTextView, which lays new text out in idle handlers. A
// scroll asked for before that is lost, or taken back when the layout keeps the first line in
// place, so the view scrolls once GTK is idle after laying the text out.
#include <gtk/gtk.h>

#include "wx/BinaryEditCtrl.h"

namespace {

// Below GTK's own layout work (GTK_TEXT_VIEW_PRIORITY_VALIDATE) and its redraws.
constexpr int kAfterLayoutPriority = G_PRIORITY_DEFAULT_IDLE;

GtkTextView* TextViewOf(wxTextCtrl& text) {
    return GTK_TEXT_VIEW(text.GetConnectWidget());
}

}  // namespace

CBinaryEditCtrl::~CBinaryEditCtrl() {
    if (pendingScroll_ != 0) {
        g_source_remove(pendingScroll_);
    }
}

void CBinaryEditCtrl::ShowTopLine() {
    if (pendingScroll_ != 0) {
        return;  // the pending call scrolls to the line asked for last
    }
    pendingScroll_ = g_idle_add_full(
        kAfterLayoutPriority,
        [](gpointer self) -> gboolean {
            static_cast<CBinaryEditCtrl*>(self)->ScrollToTopLineNow();
            return G_SOURCE_REMOVE;
        },
        this, nullptr);
}

void CBinaryEditCtrl::ScrollToTopLineNow() {
    pendingScroll_ = 0;
    GtkTextView* view = TextViewOf(*this);
    GtkTextIter top;
    gtk_text_buffer_get_iter_at_line(gtk_text_view_get_buffer(view), &top, topLine_);
    gtk_text_view_scroll_to_iter(view, &top, 0.0, TRUE, 0.0, 0.0);
}

int CBinaryEditCtrl::FirstVisibleLine() {
    GtkTextView* view = TextViewOf(*this);
    GdkRectangle visible;
    gtk_text_view_get_visible_rect(view, &visible);
    GtkTextIter top;
    gtk_text_view_get_line_at_y(view, &top, visible.y, nullptr);
    return gtk_text_iter_get_line(&top);
}
