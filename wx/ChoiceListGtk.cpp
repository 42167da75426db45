// GTK: an open list is a menu with a grab of its own; no key reaches the dialog meanwhile.
#include "wx/ChoiceList.h"

bool trelvik::ChoiceListIsOpen(const wxWindow*) {
    return false;
}
