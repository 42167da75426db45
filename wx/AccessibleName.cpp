/*
 * Peels trailing blanks and colons off alternately, so "A : :" becomes "A".
 */
#include "wx/AccessibleName.h"

wxString trelvik::AccessibleNameOfLabel(const wxString& label) {
    wxString name = label;
    name.Trim(true);
    while (name.EndsWith(L":")) {
        name.RemoveLast();
        name.Trim(true);
    }
    return name.Trim(false);
}
