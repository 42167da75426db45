// The entry point of the window tests: the toolkit started on the display, asserts and log
// messages turned into test failures and standard-error lines, and any modal dialog that a test
// did not expect refused at once instead of waiting for a click that never comes.
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/dialog.h>
#include <wx/evtloop.h>
#include <wx/init.h>
#include <wx/log.h>
#include <wx/modalhook.h>

#include <cstdio>

#include "tests/wx/RealQuestions.h"
#include "tests/wx/WindowDriving.h"

namespace {

// Set by a test that answers a box on the display with real input.
bool g_modalDialogsAllowed = false;

class TestApp final : public wxApp {
  public:
    // The base class rejects the test framework's options.
    bool OnInit() override { return true; }
};

class UnexpectedModalHook final : public wxModalDialogHook {
  protected:
    int Enter(wxDialog* dialog) override {
        if (g_modalDialogsAllowed || trelvik::testing::IsExpectedModalDialog(dialog->GetTitle())) {
            return wxID_NONE;  // a test drives it
        }
        ADD_FAILURE() << "an unexpected modal dialog: " << dialog->GetTitle().ToStdString();
        return wxID_CANCEL;
    }
    void Exit(wxDialog*) override {}
};

void FailOnAssert(const wxString& file, int line, const wxString& function, const wxString& cond,
                  const wxString& message) {
    ADD_FAILURE_AT(file.c_str().AsChar(), line)
        << "toolkit assertion in " << function.ToStdString() << ": " << cond.ToStdString() << " "
        << message.ToStdString();
}

}  // namespace

void trelvik::testing::AllowModalDialogs(bool allow) {
    g_modalDialogsAllowed = allow;
}

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    wxApp::SetInstance(new TestApp);
    if (!wxEntryStart(argc, argv)) {
        std::fprintf(stderr, "The window tests need a display (run them under xvfb-run).\n");
        return 1;
    }
    wxSetAssertHandler(&FailOnAssert);
    delete wxLog::SetActiveTarget(new wxLogStderr);
    wxTheApp->CallOnInit();
    UnexpectedModalHook hook;
    hook.Register();
    // The tests pump events themselves; an active loop lets those pumps dispatch the system's
    // input messages too, which wxMSW leaves queued when no loop runs.
    wxGUIEventLoop loop;
    int result = 0;
    {
        wxEventLoopActivator activate(&loop);
        result = RUN_ALL_TESTS();
    }
    hook.Unregister();
    wxTheApp->OnExit();
    wxEntryCleanup();
    return result;
}
