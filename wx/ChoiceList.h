// Whether a combo's list is dropped down. A key the open list takes (Enter chooses, Escape
// closes it) must not also act on the dialog around it.
#pragma once

class wxWindow;

namespace trelvik {

bool ChoiceListIsOpen(const wxWindow* control);

}  // namespace trelvik
