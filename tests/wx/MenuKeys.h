// Chooses an entry of a window's popup menu with real keys, as the operator does. The menu runs
// a loop of its own: should the keys miss it (a slow display), it is closed with Escape after
// 15 s and the test fails, instead of the menu waiting for ever.
#pragma once

#include <wx/timer.h>

#include <functional>

class wxWindow;
class wxMenuEvent;

namespace trelvik::testing {

class MenuKeys {
  public:
    // `keys` are typed once, 300 ms after the first menu of `window` opened.
    MenuKeys(wxWindow& window, std::function<void()> keys);
    ~MenuKeys();
    MenuKeys(const MenuKeys&) = delete;
    MenuKeys& operator=(const MenuKeys&) = delete;

    int MenusOpened() const { return opened_; }

  private:
    void OnOpen(wxMenuEvent& event);
    void OnClose(wxMenuEvent& event);

    wxWindow& window_;
    std::function<void()> keys_;
    wxTimer timer_;
    int opened_ = 0;
    int ticks_ = 0;
    bool open_ = false;
};

}  // namespace trelvik::testing
