#include <string>

#include "app/TrelvikApp.h"
#include "platform/Platform.h"

int main(int argc, char** argv) {
    // The command line as one string, the way the program has always parsed it: the running
    // program's full path first, then the arguments separated by blanks.
    std::wstring commandLine = platform::ExecutablePath();
    for (int i = 1; i < argc; ++i) {
        commandLine += L' ';
        commandLine += platform::NativeToWide(argv[i]);
    }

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
