#include "app/TrelvikApp.h"

#include "core/Configuration.h"
#include "core/FileFolders.h"
#include "core/Notify.h"
#include "core/StringTable.h"
#include "core/TraceLog.h"
#include "platform/Platform.h"
#include "targets/DevTypeInfo.h"

bool CTrelvikApp::InitInstance(const std::wstring& commandLine) {
    // The log reads its category mask from the configuration, so the configuration comes first.
    LoadConfiguration();
    OpenTraceLog(ConfiguredTraceCategories());
    trelvik::TraceFileFolders();
    CreateDevTypeInfo();
    if (Parse_Arg(commandLine) == 1) {
        Excute_Arg();
        return false;
    }
    platform::WriteErrorLine(
        L"trelvik: this build has no operator window yet; use -R <file> or -W <file>.");
    return false;
}

uint32_t CTrelvikApp::ExitInstance() {
    ReleaseDevTypeInfo();
    CloseTraceLog();
    SaveConfiguration();
    return g_dwErrorCode;
}

namespace trelvik {

int ExitStatusFor(uint32_t errorCode) {
    if (errorCode == 0) {
        return 0;
    }
    int low = static_cast<int>(errorCode & 0xFF);
    return low != 0 ? low : 255;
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
