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
#include "tests/support/RecordingSleeper.h"
#include "tests/support/SimFixture.h"
#include "tests/support/TempFolder.h"
#include "ui/OperatorPrompts.h"
#include "ui/WindowLayout.h"
#include "wx/TrelvikDlg.h"

class wxButton;
class wxChoice;
class wxNotebook;
class wxTextCtrl;

namespace trelvik::testing {

struct ShownBox {
    std::wstring text;
    std::wstring caption;
    BoxIcon icon;
    BoxButtons buttons;
};

class WindowBench : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    // A fresh simulator with this scenario and the target object of the code; the library
    // beside the "program" unless withLibrary is false.
    void StartBench(std::string_view scenario, uint32_t targetCode, bool withLibrary = true);
    // Shows the window and takes its events until the worker is ready (or failed).
    void OpenWindow(const BuildTargetInfo& target);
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
    // True once a result box (OK only) was shown after the first `from` boxes.
    bool ResultBoxShownSince(size_t from) const;

    std::optional<SimFixture> sim_;
    TempFolder programFolder_;
    RecordingSleeper sleeper_;
    CTrelvikDlg* dialog_ = nullptr;
    wxWeakRef<wxWindow> dialogRef_;
    std::vector<ShownBox> boxes_;
    BoxAnswer questionAnswer_ = BoxAnswer::No;
    std::optional<std::wstring> chosenFile_;
};

inline constexpr BuildTargetInfo kFlashUsb{1, 0, 4, 0};
inline constexpr BuildTargetInfo kEfuseUsb{0, 0, 2, 0};

}  // namespace trelvik::testing
