#include "tests/wx/WindowDriving.h"

#include <wx/app.h>
#include <wx/bitmap.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/dcscreen.h>
#include <wx/display.h>
#include <wx/event.h>
#include <wx/image.h>
#include <wx/toplevel.h>
#include <wx/uiaction.h>
#include <wx/utils.h>
#include <wx/window.h>

#include <algorithm>
#include <thread>
#include <vector>

#include "ui/OperatorPrompts.h"
#include "wx/TrelvikDlg.h"

namespace trelvik::testing {

bool PumpEventsUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        // The condition is checked before the deadline, so it is tested at least once even with a
        // zero limit, and a success in the last round still counts.
        wxTheApp->ProcessPendingEvents();
        if (done()) {
            return true;
        }
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        // With `true`, a call made from inside another yield returns quietly instead of asserting.
        wxTheApp->Yield(true);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

void ClickButton(wxWindow* parent, int id) {
    // The control must exist below `parent`, as the result is used directly. The handler has run
    // by the time this function returns, and no pumping is needed.
    wxWindow* button = parent->FindWindow(id);
    wxCommandEvent click(wxEVT_BUTTON, id);
    click.SetEventObject(button);
    button->ProcessWindowEvent(click);
}

bool RealMouseMove(wxPoint screen) {
    wxUIActionSimulator input;
    input.MouseMove(screen);
    return PumpEventsUntil([&] { return wxGetMousePosition() == screen; }, std::chrono::seconds(2));
}

bool RealClick(wxWindow* control, std::optional<wxPoint> at, int button) {
    const wxSize size = control->GetClientSize();
    // Without `at`, an 80x24 control is clicked at (40, 12) of its client area.
    const wxPoint point = control->ClientToScreen(at.value_or(wxPoint(size.x / 2, size.y / 2)));
    if (!RealMouseMove(point)) {
        return false;
    }
    // What a window manager does when a person clicks into a window that does not have the
    // keyboard: it gives it the keyboard, before the program sees the click. The test displays
    // run no window manager.
    auto* top = dynamic_cast<wxTopLevelWindow*>(wxGetTopLevelParent(control));
    if (top != nullptr && !top->IsActive()) {
        top->Raise();
        // The outcome is not checked: after two seconds the click is made even if the window is
        // still inactive.
        PumpEventsUntil([&] { return top->IsActive(); }, std::chrono::seconds(2));
    }
    SettleInput();
    wxUIActionSimulator input;
    input.MouseClick(button);
    SettleInput();
    return true;
}

void RealType(const wxString& text) {
    wxUIActionSimulator input;
    input.Text(text.utf8_str());
    SettleInput();
}

void RealKey(int keyCode, int modifiers) {
    wxUIActionSimulator input;
    input.Char(keyCode, modifiers);
    SettleInput();
}

namespace {
std::vector<wxString>& ExpectedTitles() {
    static std::vector<wxString> titles;
    return titles;
}
}  // namespace

ExpectedModalDialog::ExpectedModalDialog(wxString title) {
    ExpectedTitles().push_back(std::move(title));
}

ExpectedModalDialog::~ExpectedModalDialog() {
    // This removes the newest title, whichever object added it, so these objects must end in
    // reverse order of creation, as nested locals do.
    ExpectedTitles().pop_back();
}

bool IsExpectedModalDialog(const wxString& title) {
    const std::vector<wxString>& titles = ExpectedTitles();
    return std::find(titles.begin(), titles.end(), title) != titles.end();
}

void SettleInput() {
    PumpEventsUntil([] { return false; }, std::chrono::milliseconds(60));
}

wxRect WorkAreaOf(wxWindow* window) {
    const int display = wxDisplay::GetFromWindow(window);
    return wxDisplay(display == wxNOT_FOUND ? 0U : static_cast<unsigned>(display)).GetClientArea();
}

wxImage PictureOf(wxWindow* window) {
    const wxSize size = window->GetClientSize();
    wxBitmap picture(size);
    {
        // The inner block ends the drawing context before the conversion below, because a bitmap
        // should not be read while still selected into one.
        wxMemoryDC memory(picture);
#ifdef __WXMSW__
        // A window's own DC there leaves out its child windows: the screen holds them all.
        wxScreenDC screen;
        const wxPoint origin = window->ClientToScreen(wxPoint(0, 0));
        memory.Blit(0, 0, size.x, size.y, &screen, origin.x, origin.y);
#else
        wxClientDC screen(window);
        memory.Blit(0, 0, size.x, size.y, &screen, 0, 0);
#endif
    }
    return picture.ConvertToImage();
}

void CloseOperatorWindow(CTrelvikDlg* dialog) {
    wxCloseEvent close(wxEVT_CLOSE_WINDOW, dialog->GetId());
    close.SetCanVeto(true);
    dialog->ProcessWindowEvent(close);
    PumpEventsUntil([&] { return dialog->Ended(); }, std::chrono::seconds(20));
    dialog->Destroy();
    // wxWidgets only schedules the deletion of a top-level window; this round carries it out. The
    // message-box handler is cleared last, so boxes raised while closing still find it.
    wxTheApp->ProcessPendingEvents();
    SetMessageBoxHandler(nullptr);
}

}  // namespace trelvik::testing
