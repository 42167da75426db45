#include <string>

#include "app/TrelvikApp.h"
#include "platform/Process.h"

int main(int argc, char** argv) {
    // The command line as one string: an option's argument runs to the end of the line, so a
    // path with spaces needs no quotes.
    const std::wstring commandLine = trelvik::platform::ProcessCommandLine(argc, argv);

    CTrelvikApp app;
    app.InitInstance(commandLine);
    uint32_t errorCode = app.ExitInstance();
    if (errorCode != 0) {
        trelvik::platform::WriteErrorLine(trelvik::ErrorLineFor(errorCode));
    }
    if (errorCode == 0 && app.WindowFailed()) {
        return trelvik::kWindowFailedStatus;
    }
    return trelvik::ExitStatusFor(errorCode);
}
