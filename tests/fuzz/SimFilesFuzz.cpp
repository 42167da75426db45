// The simulator's scenario and state readers on arbitrary text. Properties: a damaged file gives
// one line naming the file and the line; what a reader accepted comes back the same after being
// written and read again (the state file is rewritten after every call).
#include <cstdint>
#include <string>
#include <string_view>

#include "sim/RuntimeState.h"
#include "sim/Scenario.h"
#include "tests/fuzz/FuzzCheck.h"

namespace {

using trelvik::fuzz::AsText;
using trelvik::fuzz::Check;

void CheckProblemLine(const std::string& error, std::string_view file) {
    if (error.empty()) {
        return;
    }
    Check(error.starts_with(std::string(file) + ":") &&
              error.find_first_of("\r\n") == std::string::npos,
          "a damaged file gives one line that names it");
    const size_t colon = error.find(':', file.size() + 1);
    Check(colon != std::string::npos && colon > file.size() + 1 &&
              error.substr(file.size() + 1, colon - file.size() - 1)
                      .find_first_not_of("0123456789") == std::string::npos,
          "the line of a damaged file is named by its number");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace trelvik::sim;
    const std::string_view text = AsText(data, size);

    const ScenarioParse scenario = ParseScenario(text, "scenario.txt");
    CheckProblemLine(scenario.error, "scenario.txt");
    if (scenario.error.empty()) {
        const RuntimeState initial = InitialRuntime(scenario.scenario);
        const RuntimeParse again = ParseRuntime(FormatRuntime(initial), "state.txt");
        Check(again.error.empty() && again.state == initial,
              "the state made from a scenario reads back as written");
    }

    const RuntimeParse runtime = ParseRuntime(text, "state.txt");
    CheckProblemLine(runtime.error, "state.txt");
    if (runtime.error.empty()) {
        const RuntimeParse again = ParseRuntime(FormatRuntime(runtime.state), "state.txt");
        Check(again.error.empty() && again.state == runtime.state,
              "an accepted state reads back as written");
    }
    return 0;
}
