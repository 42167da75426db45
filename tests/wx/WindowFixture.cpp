#include "tests/wx/WindowFixture.h"

#include <wx/app.h>
#include <wx/button.h>
#include <wx/choice.h>
#include <wx/notebook.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <filesystem>

#include "core/Reports.h"
#include "operations/KxThread.h"
#include "tests/wx/WindowDriving.h"
#include "ui/ControlIds.h"

namespace trelvik::testing {

void WindowFixture::TearDown() {
    // The window goes first, while the base fixture it was opened on is still set up.
    DestroyWindow();
    EXPECT_EQ(g_pDetailDlg, nullptr);
    OperatorFixture::TearDown();
}

void WindowFixture::OpenWindow(const BuildTargetInfo& target) {
    dialog_ = new CTrelvikDlg(nullptr, target, g_pDevTypeInfo.get());
    // The weak reference clears itself when the window is deleted, which is how `DestroyWindow`
    // sees that it is gone.
    dialogRef_ = dialog_;
    dialog_->ShowOperatorWindow();
    // Readiness shows as a change from this title and failure as a message box, so the title is
    // taken before events are pumped.
    const std::wstring templateTitle = dialog_->GetTitle().ToStdWstring();
    ASSERT_TRUE(PumpUntil([&] {
        return dialog_->GetTitle().ToStdWstring() != templateTitle || !boxes_.empty();
    })) << "the worker neither became ready nor failed";
}

bool WindowFixture::PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    return PumpEventsUntil(done, limit);
}

void WindowFixture::Click(int id) {
    wxWindow* button = Control(id);
    ASSERT_NE(button, nullptr) << "no control " << id;
    ClickControl(button);
}

void WindowFixture::RunToEnd(int button) {
    // Counted before the click, so that a result box from an earlier request does not end the
    // wait.
    const size_t boxes = boxes_.size();
    Click(button);
    ASSERT_TRUE(PumpUntil([&] {
        return ResultBoxShownSince(boxes) && !dialog_->Model().RequestInFlight();
    })) << "no result after a click on "
        << button;
    // The image report reaches the detail dialog behind the result.
    SettleInput();
}

void WindowFixture::ClickControl(wxWindow* control) {
    ASSERT_NE(control, nullptr);
    // A simulated click lands on whatever lies at that point, so a hidden or disabled control is
    // reported here rather than as a missing effect later.
    ASSERT_TRUE(control->IsShownOnScreen()) << "control " << control->GetId() << " is not shown";
    ASSERT_TRUE(control->IsEnabled()) << "control " << control->GetId() << " is disabled";
    ASSERT_TRUE(RealClick(control)) << "the pointer never reached control " << control->GetId();
}

void WindowFixture::TypeInto(wxTextCtrl* edit, const wxString& text) {
    SettleInput();
    ClickControl(edit);
    ASSERT_TRUE(PumpUntil([&] { return edit->HasFocus(); }, std::chrono::seconds(5)))
        << "a click into control " << edit->GetId() << " gave it no keyboard focus";
    // Home and then Shift+End select the line, and the first typed character replaces it. An empty
    // `text` types nothing, so the old content stays.
    RealKey(WXK_HOME);
    RealKey(WXK_END, wxMOD_SHIFT);
    RealType(text);
}

void WindowFixture::ChooseWithKeys(wxChoice* choice, int index) {
    ASSERT_NE(choice, nullptr);
    // No selection is reported as -1 and counted as entry 0. Going from entry 1 to 3 then takes
    // two Down keys, from 3 to 1 two Up keys, and an unchanged index just Enter.
    const int from = std::max(choice->GetSelection(), 0);
    ClickControl(choice);
    // The list opens on the current entry.
    SettleInput();
    for (int step = from; step < index; ++step) {
        RealKey(WXK_DOWN);
    }
    for (int step = from; step > index; --step) {
        RealKey(WXK_UP);
    }
    RealKey(WXK_RETURN);
    ASSERT_TRUE(PumpUntil([&] { return choice->GetSelection() == index; }, std::chrono::seconds(5)))
        << "control " << choice->GetId() << " shows entry " << choice->GetSelection();
}

void WindowFixture::ClickTab(wxNotebook* sheet, size_t page) {
    ASSERT_NE(sheet, nullptr);
    ASSERT_LT(page, sheet->GetPageCount());
    // The tabs lie in a strip along the top, above the page shown; look along it for the one
    // asked for.
    const int strip = std::max(sheet->GetCurrentPage()->GetPosition().y, 24);
    // The scan probes every fourth pixel across and every third down. The strip counts as at least
    // 24 pixels high, which gives rows 2, 5 and so on up to 23.
    for (int y = 2; y < strip; y += 3) {
        for (int x = 2; x < sheet->GetClientSize().x; x += 4) {
            if (sheet->HitTest(wxPoint(x, y)) == static_cast<int>(page)) {
                // The first hit lies near the tab's upper left edge, so the click goes a little
                // further in: a hit at (42, 5) is clicked at (46, 7).
                ASSERT_TRUE(RealClick(sheet, wxPoint(x + 4, y + 2)));
                ASSERT_TRUE(
                    PumpUntil([&] { return sheet->GetSelection() == static_cast<int>(page); },
                              std::chrono::seconds(5)))
                    << "a click on tab " << page << " left page " << sheet->GetSelection();
                return;
            }
        }
    }
    FAIL() << "no tab " << page << " found on the sheet";
}

void WindowFixture::CloseAndWait() {
    // Edits never written are given up: a test of that question answers it itself.
    questionAnswer_ = BoxAnswer::Yes;
    wxCloseEvent close(wxEVT_CLOSE_WINDOW, dialog_->GetId());
    close.SetEventObject(dialog_);
    close.SetCanVeto(true);
    // The close handler runs inside this call, but the window may end later, hence the wait on
    // `Ended()`.
    dialog_->ProcessWindowEvent(close);
    ASSERT_TRUE(PumpUntil([&] { return dialog_->Ended(); })) << "the window never ended";
}

void WindowFixture::DestroyWindow() {
    // The reference is empty when no window was opened or it is already gone, which makes a second
    // call harmless.
    if (dialogRef_) {
        dialog_->Destroy();
        EXPECT_TRUE(PumpUntil([&] { return !dialogRef_; }));
    }
    dialog_ = nullptr;
}

wxWindow* WindowFixture::Control(int id) const {
    return dialog_->FindWindow(id);
}

wxTextCtrl* WindowFixture::Edit(int id) const {
    // The result is null both for a missing control and for one of another type; `Button` works
    // the same way.
    return dynamic_cast<wxTextCtrl*>(Control(id));
}

wxButton* WindowFixture::Button(int id) const {
    return dynamic_cast<wxButton*>(Control(id));
}

std::wstring WindowFixture::Text(int id) const {
    // An edit gives its content, any other control its label. A missing one gives a marker text,
    // so a comparison fails readably instead of crashing.
    if (wxTextCtrl* edit = Edit(id)) {
        return edit->GetValue().ToStdWstring();
    }
    wxWindow* control = Control(id);
    return control != nullptr ? control->GetLabel().ToStdWstring() : L"<missing>";
}

}  // namespace trelvik::testing
