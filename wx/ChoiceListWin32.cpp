// Windows: the dialog sees the keys of an open list first (wx's char hook), so it asks the combo.
#include <windows.h>
#include <wx/choice.h>

#include "wx/ChoiceList.h"

bool trelvik::ChoiceListIsOpen(const wxWindow* control) {
    const auto* choice = dynamic_cast<const wxChoice*>(control);
    return choice != nullptr &&
           SendMessageW(static_cast<HWND>(choice->GetHWND()), CB_GETDROPPEDSTATE, 0, 0) != 0;
}
