// The window module's entry point: starts the toolkit, runs the main dialog until it ends and shuts
// the toolkit down again before the program's own shutdown.
#include <wx/app.h>
#include <wx/init.h>
#include <wx/log.h>

#include <string>

#include "platform/Paths.h"
#include "platform/Process.h"
#include "platform/Text.h"
#include "ui/WindowEntry.h"
#include "ui/WindowLayout.h"
#include "wx/ToolkitPrompts.h"
#include "wx/TrelvikDlg.h"

namespace {

class WindowApp final : public wxApp {
  public:
    // The program has parsed its command line already; the toolkit gets only the program name.
    bool OnInit() override { return true; }
};

}  // namespace

// Exported by name: by the module's version script on Linux, by the program's WindowModule.def on
// Windows, where the windows are linked into the program.
extern "C" int TrelvikRunOperatorWindow(uint32_t interfaceVersion,
                                        trelvik::TargetTable* targetObject) {
    using trelvik::WindowResult;
    if (interfaceVersion != trelvik::kWindowInterfaceVersion) {
        return static_cast<int>(WindowResult::WrongInterface);
    }
    if (!trelvik::platform::CanShowWindows()) {
        return static_cast<int>(WindowResult::NoDisplay);
    }
    // The toolkit's own complaints go to standard error, beside the program's lines, instead of
    // boxes of their own.
    delete wxLog::SetActiveTarget(new wxLogStderr);
    wxApp::SetInstance(new WindowApp);
    // The toolkit names the application after the program, as the desktop and screen readers
    // show it.
    std::string programPath = trelvik::platform::WideToNative(trelvik::platform::ExecutablePath());
    char* argv[] = {programPath.data(), nullptr};
    int argc = 1;
    bool started = false;
    {
        // The program says in its own line why there is no window.
        wxLogNull quiet;
        started = wxEntryStart(argc, argv);
    }
    if (!started) {
        return static_cast<int>(WindowResult::NoDisplay);
    }
    wxTheApp->CallOnInit();
    trelvik::InstallToolkitPrompts();
    {
        CTrelvikDlg dialog(nullptr, trelvik::BuildTargetInfo::OfThisBuild(), targetObject);
        wxTheApp->SetTopWindow(&dialog);
        dialog.RunUntilEnded();
        wxTheApp->SetTopWindow(nullptr);
    }
    trelvik::RemoveToolkitPrompts();
    wxTheApp->OnExit();
    wxEntryCleanup();
    return static_cast<int>(WindowResult::Closed);
}
