// Windows: the name is a dynamic annotation of the control's own accessible object, the system's
// way to name a control without replacing its accessibility. Edits and combos would otherwise
// borrow the text of whatever label precedes them, and check boxes without a caption have none.
#include <initguid.h>
#include <oleacc.h>
#include <windows.h>

#include <wx/window.h>

#include "wx/AccessibleName.h"

void trelvik::SetAccessibleName(wxWindow& control, const wxString& name) {
    IAccPropServices* services = nullptr;
    if (FAILED(CoCreateInstance(CLSID_AccPropServices, nullptr, CLSCTX_INPROC_SERVER,
                                IID_IAccPropServices, reinterpret_cast<void**>(&services)))) {
        return;  // no annotation service: the control keeps the name the system gives it
    }
    const std::wstring text = name.ToStdWstring();
    // A refusal leaves the system's own name, which is no worse than before.
    services->SetHwndPropStr(static_cast<HWND>(control.GetHWND()), static_cast<DWORD>(OBJID_CLIENT),
                             CHILDID_SELF, PROPID_ACC_NAME, text.c_str());
    services->Release();
}
