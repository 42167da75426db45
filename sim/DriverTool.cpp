// zelbind: stands in for the driver tool that binds the storage driver package to a hardware
// identifier. It records every run and brings back the controllers that wait for a driver.
// Usage: zelbind update <driver package .inf> <hardware identifier>
#include <algorithm>
#include <cctype>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "sim/Host.h"
#include "sim/Journal.h"
#include "sim/Session.h"
#include "sim/StateFiles.h"

namespace {

using namespace trelvik::sim;

// The tool lies in <bin>/32bitrelease or <bin>/64bitrelease; the library's default state
// folder is <bin>/sim-state.
std::filesystem::path StateFolder() {
    if (std::optional<std::filesystem::path> folder = FolderFromEnvironment(kStateFolderVariable)) {
        return *folder;
    }
    return ProgramFolder().parent_path() / kDefaultStateFolder;
}

bool SameHardwareId(std::string_view a, std::string_view b) {
    // Windows compares hardware identifiers without regard to case.
    auto trimmed = [](std::string_view text) {
        while (!text.empty() && text.back() == ' ') {
            text.remove_suffix(1);
        }
        return text;
    };
    a = trimmed(a);
    b = trimmed(b);
    return std::ranges::equal(a, b, [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) ==
               std::tolower(static_cast<unsigned char>(y));
    });
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    Session session(StateFolder(), "zelbind");

    std::string raw;
    JournalLine line("zelbind");
    for (size_t i = 0; i < args.size(); ++i) {
        raw += (i == 0 ? "" : "\t") + args[i];
        line.Add("arg" + std::to_string(i + 1), EscapeValue(args[i]));
    }
    session.AppendLine(kDriverRunsFile, raw);
    if (std::optional<std::string> commandLine = ProcessCommandLine()) {
        session.AppendLine(kDriverCommandLinesFile, *commandLine);
    }

    int status = 0;
    std::string returned;
    if (args.size() != 3 || args[0] != "update") {
        status = 2;
    } else if (std::error_code error; !std::filesystem::is_regular_file(args[1], error)) {
        // Without its driver package the tool cannot bind anything.
        status = 1;
    } else {
        for (size_t i = 0; i < session.ControllerCount(); ++i) {
            const ControllerSpec& setup = session.GetScenario().controllers[i];
            const ControllerRuntime& runtime = session.Runtime().controllers[i];
            if (runtime.present || runtime.unplugged || setup.returnWay != ReturnWay::AfterDriver ||
                (!setup.driverHardwareId.empty() &&
                 !SameHardwareId(setup.driverHardwareId, args[2]))) {
                continue;
            }
            if (std::optional<Device> device = session.DeviceAt(i)) {
                device->ComeBack(NextOrder(session.Runtime()));
                returned += (returned.empty() ? "" : ",") + std::to_string(i);
            }
        }
    }
    if (!returned.empty()) {
        line.Add("back", returned);
    }
    session.AppendLine(kJournalFile, line.Finish(std::to_string(status)));
    return status;
}
