// The operator window on the virtual display, bound to the simulated card reader, with the
// message boxes and the file dialog answered by the test and the fixed waits skipped.
#pragma once

#include <gtest/gtest.h>
#include <wx/weakref.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "targets/DevTypeInfo.h"
#include "tests/support/OperatorFixture.h"
#include "ui/OperatorPrompts.h"
#include "ui/WindowLayout.h"
#include "wx/TrelvikDlg.h"

class wxButton;
class wxChoice;
class wxNotebook;
class wxTextCtrl;

namespace trelvik::testing {

class WindowFixture : public OperatorFixture {
  protected:
    void TearDown() override;

    // Shows the window and takes its events until the worker is ready (or failed).
    void OpenWindow(const BuildTargetInfo& target);
    // A fresh fixture with this scenario and the window of FLASH on USB, opened on it.
    void Open(std::string_view scenario = kOneController) {
        StartFixture(scenario, kTargetFlashUsb);
        OpenWindow(kFlashUsb);
    }
    // Runs the window's events until the condition holds; false at the deadline.
    bool PumpUntil(const std::function<bool()>& done,
                   std::chrono::milliseconds limit = std::chrono::seconds(20));
    // Clicks the button and waits until its request has ended and the window is idle again.
    void RunToEnd(int button);
    // Clicks an enabled button of the operator window with the pointer; a disabled or hidden one
    // fails the test, as nobody can click it.
    void Click(int id);
    // The same for any control of any window of the program.
    void ClickControl(wxWindow* control);
    // Clicks into the edit, selects its text with the keyboard and types `text` over it.
    void TypeInto(wxTextCtrl* edit, const wxString& text);
    // Opens the combo with a click and chooses its entry `index` with the arrow keys and Enter.
    void ChooseWithKeys(wxChoice* choice, int index);
    // Clicks the tab of page `page`.
    void ClickTab(wxNotebook* sheet, size_t page);
    // Asks the window to close as its close box does, and takes events until it ended.
    void CloseAndWait();
    // Destroys the window and takes events until it is gone.
    void DestroyWindow();

    wxWindow* Control(int id) const;
    wxTextCtrl* Edit(int id) const;
    wxButton* Button(int id) const;
    std::wstring Text(int id) const;

    CTrelvikDlg* dialog_ = nullptr;
    wxWeakRef<wxWindow> dialogRef_;
};

}  // namespace trelvik::testing
