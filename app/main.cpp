#include <string>

#include "app/TrelvikApp.h"
#include "platform/Platform.h"

int main(int argc, char** argv) {
    // The command line as one string, the way the program has always parsed it.
    const std::wstring commandLine = platform::ProcessCommandLine(argc, argv);

    CTrelvikApp app;
    app.InitInstance(commandLine);
    uint32_t errorCode = app.ExitInstance();
    if (errorCode != 0) {
        platform::WriteErrorLine(trelvik::ErrorLineFor(errorCode));
    }
    if (errorCode == 0 && app.WindowFailed()) {
        return trelvik::kWindowFailedStatus;
    }
    return trelvik::ExitStatusFor(errorCode);
}
