// Names for screen readers and accessibility-based tools. The toolkit names a button after its
// caption, but an edit, a combo or a check box without a caption of its own stays unnamed: it
// takes the name of its label (or of its LUN and slot) from here.
#pragma once

#include <wx/string.h>

class wxWindow;

namespace trelvik {

void SetAccessibleName(wxWindow& control, const wxString& name);

// A label's text as a name: without the colon and blanks that end it ("Serial Number : ").
wxString AccessibleNameOfLabel(const wxString& label);

}  // namespace trelvik
