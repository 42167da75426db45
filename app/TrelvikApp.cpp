#include "app/TrelvikApp.h"

#include "core/Configuration.h"
#include "core/FileFolders.h"
#include "core/Reports.h"
#include "core/StringTable.h"
#include "core/TraceLog.h"
#include "platform/Library.h"
#include "platform/Process.h"
#include "production/ConfigurationSave.h"
#include "targets/TargetObject.h"
#include "ui/WindowEntry.h"

namespace {

// The toolkit registers itself with libraries that outlive it: the window module stays loaded
// until the process ends.
trelvik::platform::DynamicLibrary* g_windowModule = nullptr;

}  // namespace

bool CTrelvikApp::InitInstance(const std::wstring& commandLine) {
    // The log reads its category mask from the configuration, so the configuration comes first.
    trelvik::LoadConfiguration();
    trelvik::OpenTraceLog(trelvik::ConfiguredTraceCategories());
    trelvik::TraceFileFolders();
    CreateDevTypeInfo();
    if (Parse_Arg(commandLine) == 1) {
        Excute_Arg();
        return false;
    }
    RunOperatorWindow();
    return false;
}

void CTrelvikApp::RunOperatorWindow() {
    using trelvik::WindowResult;
    // On Linux the windows live in a module of their own, so that the command line never loads
    // the toolkit; on Windows they are part of the program.
    const std::wstring name = trelvik::platform::WindowModuleName();
    std::unique_ptr<trelvik::platform::DynamicLibrary> module =
        trelvik::platform::LoadWindowModule();
    if (!module) {
        WindowFailed(L"cannot load " + name + L" beside the program: " +
                     trelvik::platform::LastLoadError());
        return;
    }
    auto entry =
        reinterpret_cast<trelvik::WindowEntryPoint>(module->Symbol(trelvik::kWindowEntryName));
    if (entry == nullptr) {
        WindowFailed(name + L" is not this program's window module (it has no entry point).");
        return;
    }
    trelvik::platform::ReleaseOwnConsole();
    switch (static_cast<WindowResult>(
        entry(trelvik::kWindowInterfaceVersion, trelvik::TargetObject()))) {
        case WindowResult::Closed:
            break;
        case WindowResult::WrongInterface:
            WindowFailed(name + L" belongs to another build of the program.");
            break;
        case WindowResult::NoDisplay:
            WindowFailed(
                L"the operator window needs a display; without one, use -R <file> or "
                L"-W <file>.");
            break;
        default:
            WindowFailed(name + L" answered with an unknown result.");
            break;
    }
    g_windowModule = module.release();
}

void CTrelvikApp::WindowFailed(const std::wstring& reason) {
    windowFailed_ = true;
    trelvik::platform::WriteErrorLine(L"trelvik: " + reason);
}

uint32_t CTrelvikApp::ExitInstance() {
    ReleaseDevTypeInfo();
    trelvik::CloseTraceLog();
    trelvik::SaveConfiguration();
    return g_dwErrorCode;
}

namespace trelvik {

int ExitStatusFor(uint32_t errorCode) {
    return platform::ExitStatusFor(errorCode);
}

std::wstring ErrorLineFor(uint32_t errorCode) {
    std::wstring line = std::to_wstring(errorCode) + L" ";
    bool lastWasBreak = false;
    for (wchar_t c : LoadStringText(errorCode)) {
        bool isBreak = c == L'\n' || c == L'\r';
        if (!isBreak) {
            line.push_back(c);
        } else if (!lastWasBreak) {
            line.push_back(L' ');
        }
        lastWasBreak = isBreak;
    }
    return line;
}

}  // namespace trelvik
