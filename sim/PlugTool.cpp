// simplug: plugs a controller of the bench in or pulls it out while programs use the bench, the
// way an operator attaches and removes units at a station.
// Usage: simplug attach <controller> | simplug detach <controller>
//   detach: the controller leaves the bus (its handles die) and stays away whatever its way
//           back after a reset says, until it is attached again;
//   attach: it comes onto the bus behind every controller already there, as a device plugged
//           in is enumerated last.
// Exit status 0 when done, 1 for a controller the bench does not have, 2 for a usage error.
#include <charconv>
#include <filesystem>
#include <string>
#include <vector>

#include "sim/Host.h"
#include "sim/Journal.h"
#include "sim/Session.h"
#include "sim/StateFiles.h"

namespace {

using namespace trelvik::sim;

// Beside the library in the build's bin folder: the same default state folder it takes.
std::filesystem::path StateFolder() {
    if (std::optional<std::filesystem::path> folder = FolderFromEnvironment(kStateFolderVariable)) {
        return *folder;
    }
    return ProgramFolder() / kDefaultStateFolder;
}

std::optional<size_t> ControllerNumber(const std::string& text) {
    size_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || text.empty()) {
        return std::nullopt;
    }
    return value;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    Session session(StateFolder(), "simplug");
    JournalLine line("simplug");
    for (size_t i = 0; i < args.size(); ++i) {
        line.Add("arg" + std::to_string(i + 1), EscapeValue(args[i]));
    }
    int status = 0;
    const std::optional<size_t> controller =
        args.size() == 2 ? ControllerNumber(args[1]) : std::nullopt;
    if (!controller || (args[0] != "attach" && args[0] != "detach")) {
        status = 2;
    } else if (*controller >= session.ControllerCount() || !session.ControllerUsable(*controller)) {
        status = 1;
    } else {
        ControllerRuntime& runtime = session.Runtime().controllers[*controller];
        std::optional<Device> device = session.DeviceAt(*controller);
        if (!device) {
            status = 1;
        } else if (args[0] == "detach") {
            if (runtime.present) {
                device->LeaveBus();
            }
            runtime.unplugged = true;
        } else {
            runtime.unplugged = false;
            if (!runtime.present) {
                device->ComeBack(NextOrder(session.Runtime()));
            }
        }
    }
    session.AppendLine(kJournalFile, line.Finish(std::to_string(status)));
    return status;
}
