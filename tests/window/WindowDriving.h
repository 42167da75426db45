// Driving the windows from a test, a benchmark or the screenshot program: taking their events
// until something holds, clicking, and closing the operator window the way its close box does.
#pragma once

#include <chrono>
#include <functional>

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

// What the display shows of the window's client area, its child windows included.
wxImage PictureOf(wxWindow* window);

// Closes the operator window as its close box does, waits for it to end, destroys it, and
// forgets the message-box handler it was shown with.
void CloseOperatorWindow(CTrelvikDlg* dialog);

}  // namespace trelvik::testing
