// The windows under a window manager, as X sees them: the test displays run none, so a test that
// needs one starts twm on its own display. GTK on X11 only.
#pragma once

#include <wx/gdicmn.h>

#include <filesystem>
#include <optional>
#include <vector>

class wxWindow;

namespace trelvik::testing {

using XWindowId = unsigned long;

// twm on this process's display while the object lives, with a configuration that places new
// windows itself (its default asks the person to place each one with the pointer) and uses the
// one font every X server has.
class Twm {
  public:
    // Writes the configuration into `folder` and starts twm; Running() says whether it did.
    explicit Twm(const std::filesystem::path& folder);
    ~Twm();
    Twm(const Twm&) = delete;
    Twm& operator=(const Twm&) = delete;
    // True while the twm started here runs.
    bool Running() const;

  private:
    int pid_ = -1;
};

// The X window of a shown top-level window of the program.
XWindowId XWindowOf(wxWindow* window);
// The X window of the toolkit's message box that is up now (GTK's own dialog, no window of
// ours); none when no box is mapped.
std::optional<XWindowId> ShownMessageBox();
// Answers that box as its first button does, without input: how a test ends a box that its keys
// never reached, instead of waiting for ever.
void AnswerShownMessageBox();
// The window the WM_TRANSIENT_FOR property of `window` names; none without the property.
std::optional<XWindowId> TransientForOf(XWindowId window);
// The root's child that holds `window`: the manager's frame around it, or the window itself
// while nothing manages it.
XWindowId FrameOf(XWindowId window);
// The root's children, bottom to top, as the server stacks them.
std::vector<XWindowId> StackingOrder();
// Where `window` is on the screen.
wxRect ScreenRectOf(XWindowId window);

}  // namespace trelvik::testing
