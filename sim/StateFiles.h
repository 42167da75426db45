// Where the simulated bench lives: the state folder and the names of the files in it. The
// library, the driver tool and the test fixture take them from here, so they cannot disagree.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace trelvik::sim {

// Names the state folder; when it is unset or empty, kDefaultStateFolder beside the library.
inline constexpr char kStateFolderVariable[] = "TRELVIK_SIM_DIR";
inline constexpr char kDefaultStateFolder[] = "sim-state";

inline constexpr char kScenarioFile[] = "scenario.txt";
inline constexpr char kStateFile[] = "state.txt";
inline constexpr char kJournalFile[] = "journal.log";
inline constexpr char kDriverRunsFile[] = "driver-runs.log";
// Hosts that start programs from one command line: each zelbind run's line exactly as received.
inline constexpr char kDriverCommandLinesFile[] = "driver-command-lines.log";
inline constexpr char kLockFile[] = "lock";

// A controller's memory ("flash", "eeprom" or "efuse"): "c<index>-<memory>.bin".
inline std::string MemoryFileName(size_t controller, std::string_view memory) {
    // Appended piece by piece: GCC 12 at -O3 reports a false -Wrestrict on "c" + std::string.
    std::string name(1, 'c');
    name += std::to_string(controller);
    name += '-';
    name += memory;
    name += ".bin";
    return name;
}

// True for every name MemoryFileName gives (and for any other "c*.bin").
inline bool IsMemoryFileName(std::string_view name) {
    return name.starts_with("c") && name.ends_with(".bin");
}

}  // namespace trelvik::sim
