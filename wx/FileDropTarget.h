// Files dragged from a file manager onto a window. The window and every control in it take the
// drop, so that a file let go over a field is not typed into it as text, and the window's model
// decides what to do with the files once the drag has ended: a box shown while the drag still
// runs would hold the file manager (on Windows the drag waits for the drop to return).
#pragma once

#include <functional>
#include <string>
#include <vector>

class wxWindow;

using DroppedFilesHandler = std::function<void(const std::vector<std::wstring>& paths)>;

namespace trelvik {

// Makes `window` and each of its descendants a target for dropped files; `handler` runs on the
// window's thread after the drop, and not at all once the window is gone.
void AcceptDroppedFiles(wxWindow& window, const DroppedFilesHandler& handler);

}  // namespace trelvik
