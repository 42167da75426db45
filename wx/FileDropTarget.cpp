#include "wx/FileDropTarget.h"

#include <wx/dnd.h>
#include <wx/weakref.h>
#include <wx/window.h>

#include "ui/DroppedFiles.h"

namespace {

class FileDropTarget final : public wxFileDropTarget {
  public:
    FileDropTarget(wxWindow& owner, DroppedFilesHandler handler)
        : owner_(&owner), handler_(std::move(handler)) {}

    bool OnDropFiles(wxCoord, wxCoord, const wxArrayString& names) override {
        std::vector<std::wstring> paths;
        for (const wxString& name : names) {
            paths.push_back(name.ToStdWstring());
        }
        if (wxWindow* owner = owner_.get()) {
            // Queued to the window, which drops the call should it be destroyed first.
            owner->CallAfter([handler = handler_, paths] { handler(paths); });
        }
        // The file manager learns whether the drop was taken; the model says why when not.
        return trelvik::ChooseDroppedFile(paths).path.has_value();
    }

  private:
    wxWeakRef<wxWindow> owner_;
    DroppedFilesHandler handler_;
};

void AcceptOn(wxWindow& owner, wxWindow& window, const DroppedFilesHandler& handler) {
    // The window owns its target.
    window.SetDropTarget(new FileDropTarget(owner, handler));
    for (wxWindow* child : window.GetChildren()) {
        // Another top-level window (a dialog owned by this one) takes its own drops.
        if (!child->IsTopLevel()) {
            AcceptOn(owner, *child, handler);
        }
    }
}

}  // namespace

void trelvik::AcceptDroppedFiles(wxWindow& window, const DroppedFilesHandler& handler) {
    AcceptOn(window, window, handler);
}
