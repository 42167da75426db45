// Driving the windows from a test, a benchmark or the screenshot program: taking their events
// until something holds, clicking, and closing the operator window the way its close box does.
#pragma once

#include <chrono>
#include <functional>
#include <optional>

#include <wx/gdicmn.h>
#include <wx/mousestate.h>
#include <wx/string.h>

class wxImage;
class wxWindow;
class CTrelvikDlg;

namespace trelvik::testing {

// Takes the window's events until `done` holds (checked after each round) or the limit passes;
// false at the limit. A `done` that never holds simply lets the windows settle for `limit`.
bool PumpEventsUntil(const std::function<bool()>& done,
                     std::chrono::milliseconds limit = std::chrono::seconds(5));

// Sends the button-click event of the control `id` below `parent`, as a click would.
void ClickButton(wxWindow* parent, int id);

// Real input, through the display server as a person's (XTest on GTK, SendInput on Windows), so
// that the toolkit's grabs, focus and default buttons all apply; posted events skip exactly those.
// Moves the pointer onto `control` (its centre, or `at` in its client coordinates) and clicks
// a button (wxMOUSE_BTN_*, the left one unless told) there. False when the pointer never got
// there.
bool RealClick(wxWindow* control, std::optional<wxPoint> at = std::nullopt,
               int button = wxMOUSE_BTN_LEFT);
// Moves the pointer to a point of the screen; false when it never got there.
bool RealMouseMove(wxPoint screen);
// Types the text, key by key, into whatever has the keyboard.
void RealType(const wxString& text);
// Presses and releases one key (a wxKeyCode), with modifiers (wxMOD_*).
void RealKey(int keyCode, int modifiers = 0);
// Takes events for a moment, so that input already given has reached its window.
void SettleInput();
// A modal dialog of this title may open while the object lives (others are refused at once):
// a test that drives one with real input says so first.
class ExpectedModalDialog {
  public:
    explicit ExpectedModalDialog(wxString title);
    ~ExpectedModalDialog();
    ExpectedModalDialog(const ExpectedModalDialog&) = delete;
    ExpectedModalDialog& operator=(const ExpectedModalDialog&) = delete;
};
// True when a dialog of this title is expected.
bool IsExpectedModalDialog(const wxString& title);

// The work area (the display less its panels) of the display that shows the window: a test that
// needs room sizes its demand from it rather than assuming a display size.
wxRect WorkAreaOf(wxWindow* window);

// What the display shows of the window's client area, its child windows included.
wxImage PictureOf(wxWindow* window);

// Closes the operator window as its close box does, waits for it to end, destroys it, and
// forgets the message-box handler it was shown with.
void CloseOperatorWindow(CTrelvikDlg* dialog);

}  // namespace trelvik::testing
