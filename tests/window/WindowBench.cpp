/*
 * Runs the operator window for tests, answering its message boxes and file dialogs from fields the
 * test sets and keeping the boxes in boxes_. A test calls StartBench, then OpenWindow, and drives
 * controls by identifier; waits run the event loop until a condition holds. TearDown destroys the
 * window before the objects and handlers it may use, then expects the global window and thread
 * pointers to be null.
 */
#include "tests/window/WindowBench.h"

#include <wx/app.h>
#include <wx/button.h>
#include <wx/textctrl.h>

#include <filesystem>

#include "core/Notify.h"
#include "platform/Platform.h"
#include "tests/window/WindowDriving.h"
#include "ui/ControlIds.h"
#include "ui/KxThread.h"

namespace trelvik::testing {

void WindowBench::SetUp() {
    SetMessageBoxHandler([this](const MessageBoxRequest& request) {
        boxes_.push_back({request.text, request.caption, request.icon, request.buttons});
        return request.buttons == BoxButtons::YesNo ? questionAnswer_ : BoxAnswer::Ok;
    });
    SetOpenFileHandler([this](const OpenFileRequest&) { return chosenFile_; });
    SetSaveFileHandler([this](const SaveFileRequest&) { return chosenFile_; });
    g_dwErrorCode = 0;
}

void WindowBench::TearDown() {
    DestroyWindow();
    g_pDevTypeInfo.reset();
    // The handlers capture this fixture, so they must go before it does, but only after
    // DestroyWindow has stopped taking events.
    SetMessageBoxHandler(nullptr);
    SetOpenFileHandler(nullptr);
    SetSaveFileHandler(nullptr);
    platform::SetExecutableFolderForTesting(std::nullopt);
    EXPECT_EQ(g_pMainDlg, nullptr);
    EXPECT_EQ(g_pKxThread, nullptr);
    EXPECT_EQ(g_pDetailDlg, nullptr);
    g_dwErrorCode = 0;
}

void WindowBench::StartBench(std::string_view scenario, uint32_t targetCode, bool withLibrary) {
    sim_.emplace(scenario);
    // copy_file throws when its target exists, so one test can ask for the library only once.
    if (withLibrary) {
        // A copy: a link needs rights of its own on Windows.
        std::filesystem::copy_file(SimFixture::LibraryPath(),
                                   programFolder_.path() / SimFixture::LibraryFileName());
    }
    platform::SetExecutableFolderForTesting(programFolder_.WideFolder());
    g_pDevTypeInfo = MakeDevTypeInfo(targetCode);
    ASSERT_NE(g_pDevTypeInfo, nullptr);
}

void WindowBench::OpenWindow(const BuildTargetInfo& target) {
    dialog_ = new CTrelvikDlg(nullptr, target);
    dialogRef_ = dialog_;
    dialog_->Show();
    const std::wstring templateTitle = dialog_->GetTitle().ToStdWstring();
    // An unchanged title means the worker is still starting. A box also ends the wait, so boxes_
    // must be empty on entry.
    ASSERT_TRUE(PumpUntil([&] {
        return dialog_->GetTitle().ToStdWstring() != templateTitle || !boxes_.empty();
    })) << "the worker neither became ready nor failed";
}

bool WindowBench::PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    return PumpEventsUntil(done, limit);
}

void WindowBench::Click(int id) {
    wxWindow* button = Control(id);
    ASSERT_NE(button, nullptr) << "no control " << id;
    // The event below goes straight to the button's handlers, whatever its state, so visibility
    // and enabling are checked first.
    ASSERT_TRUE(button->IsShown()) << "control " << id << " is hidden";
    ASSERT_TRUE(button->IsEnabled()) << "control " << id << " is disabled";
    wxCommandEvent click(wxEVT_BUTTON, id);
    click.SetEventObject(button);
    button->ProcessWindowEvent(click);
}

void WindowBench::CloseAndWait() {
    wxCloseEvent close(wxEVT_CLOSE_WINDOW, dialog_->GetId());
    close.SetEventObject(dialog_);
    close.SetCanVeto(true);
    dialog_->ProcessWindowEvent(close);
    ASSERT_TRUE(PumpUntil([&] { return dialog_->Ended(); })) << "the window never ended";
}

void WindowBench::DestroyWindow() {
    // Destroy only queues the deletion of a top-level window; the weak reference turns null once
    // it has happened. A repeated call does nothing.
    if (dialogRef_) {
        dialog_->Destroy();
        EXPECT_TRUE(PumpUntil([&] { return !dialogRef_; }));
    }
    dialog_ = nullptr;
}

wxWindow* WindowBench::Control(int id) const {
    return dialog_->FindWindow(id);
}

wxTextCtrl* WindowBench::Edit(int id) const {
    return dynamic_cast<wxTextCtrl*>(Control(id));
}

wxButton* WindowBench::Button(int id) const {
    return dynamic_cast<wxButton*>(Control(id));
}

std::wstring WindowBench::Text(int id) const {
    if (wxTextCtrl* edit = Edit(id)) {
        return edit->GetValue().ToStdWstring();
    }
    wxWindow* control = Control(id);
    return control != nullptr ? control->GetLabel().ToStdWstring() : L"<missing>";
}

bool WindowBench::ResultBoxShownSince(size_t from) const {
    // With `from` taken as boxes_.size() before an action, earlier boxes are skipped; Yes/No
    // questions never count.
    for (size_t i = from; i < boxes_.size(); ++i) {
        if (boxes_[i].buttons == BoxButtons::Ok) {
            return true;
        }
    }
    return false;
}

}  // namespace trelvik::testing
