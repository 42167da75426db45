/*
 * Types keys into a popup menu from a timer, which still fires while the menu's own loop runs: the
 * first open event starts it, its first tick calls `keys_`, and the first tick after a close stops
 * it.
 */
#include "tests/wx/MenuKeys.h"

#include <gtest/gtest.h>
#include <wx/menu.h>
#include <wx/uiaction.h>
#include <wx/window.h>

namespace trelvik::testing {

namespace {
constexpr int kTick = 300;  // ms
constexpr int kTicksBeforeEscape = 50;
}  // namespace

MenuKeys::MenuKeys(wxWindow& window, std::function<void()> keys)
    : window_(window), keys_(std::move(keys)) {
    timer_.Bind(wxEVT_TIMER, [this](wxTimerEvent&) {
        if (!open_) {
            timer_.Stop();
            return;
        }
        ++ticks_;
        // Tick 1 comes 300 ms after opening; Escape waits for tick 51, about 15.3 s.
        if (ticks_ == 1) {
            keys_();
        } else if (ticks_ > kTicksBeforeEscape) {
            ADD_FAILURE() << "the menu took no key";
            timer_.Stop();
            wxUIActionSimulator().Char(WXK_ESCAPE);
        }
    });
    window_.Bind(wxEVT_MENU_OPEN, &MenuKeys::OnOpen, this);
    window_.Bind(wxEVT_MENU_CLOSE, &MenuKeys::OnClose, this);
}

MenuKeys::~MenuKeys() {
    timer_.Stop();
    // The window must outlive this object, whose handlers are bound to `this`.
    window_.Unbind(wxEVT_MENU_OPEN, &MenuKeys::OnOpen, this);
    window_.Unbind(wxEVT_MENU_CLOSE, &MenuKeys::OnClose, this);
}

void MenuKeys::OnOpen(wxMenuEvent& event) {
    event.Skip();
    // Later menus are only counted, so the keys are never typed twice.
    if (opened_++ == 0) {
        open_ = true;
        ticks_ = 0;
        timer_.Start(kTick);
    }
}

void MenuKeys::OnClose(wxMenuEvent& event) {
    event.Skip();
    open_ = false;
}

}  // namespace trelvik::testing
