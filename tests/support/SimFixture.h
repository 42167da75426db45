// Test bench around the simulated card reader: a fresh state folder with a scenario, the
// library loaded by full path, programs run against it, and the call journal read back.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Library.h"
#include "platform/Process.h"
#include "tests/support/TempFolder.h"

namespace trelvik::testing {

// One journal line: "<name> key=value ... -> <result>".
struct JournalRecord {
    std::string name;
    std::map<std::string, std::string> arguments;
    std::string result;

    // The argument as a number (decimal or 0x-hex); throws std::out_of_range when it is absent
    // or not a number.
    uint64_t Number(const std::string& key) const;
    uint64_t ResultNumber() const;
};

// Parses journal text; throws std::runtime_error on a line without " -> ".
std::vector<JournalRecord> ParseJournal(std::string_view text);

struct ProgramResult {
    int status = -1;            // exit status; 128 + signal when killed; -1 when it could not start
    std::string standardError;  // with the host's line ends read as '\n'
    std::string standardOutput;  // the same
};

// Sets (or with nullopt removes) an environment variable of this process, which the programs it
// starts inherit.
void SetEnvironment(const char* name, const std::optional<std::string>& value);

class SimFixture {
  public:
    // A fresh, empty temporary area whose state folder does not exist yet: the library then
    // makes its default bench. With a scenario, the folder is made holding it.
    // TRELVIK_SIM_DIR points at the state folder, for this process and the programs it runs,
    // until the fixture ends.
    explicit SimFixture(std::optional<std::string_view> scenario = std::nullopt);
    SimFixture(const SimFixture&) = delete;
    SimFixture& operator=(const SimFixture&) = delete;
    ~SimFixture();

    const std::filesystem::path& StateFolder() const { return stateFolder_; }
    // Replaces the scenario and forgets the runtime state and memories made from the old one.
    void WriteScenario(std::string_view scenario) const;
    // The same on a bench that a program uses at this moment, under the bench's lock, so that no
    // library call sees half of it: how a test unplugs every controller and plugs in others (an
    // empty scenario is a bench with none).
    void SwapControllers(std::string_view scenario) const;

    // Plugs a controller of the bench in (true) or pulls it out (false) with the simulator's
    // simplug tool, while programs may be using the bench; throws when the tool refuses.
    void Plug(size_t controller, bool attached) const;

    // $TRELVIK_BIN_DIR, where the build puts the library, the program and the driver tools, in
    // the host's form.
    static std::filesystem::path BinFolder();
    // The same with a trailing separator: the form of platform::ExecutableFolder().
    static std::wstring WideBinFolder();
    // A program's file name on this host ("trelvik" or "trelvik.exe").
    static std::string ProgramFileName(std::string_view name);
    // The driver-tool folder the program must take on this machine, known without asking the
    // program: only a 32-bit build on 64-bit Windows (which keeps its 32-bit system in SysWOW64)
    // takes "64bitrelease".
    static std::string DriverToolForm();
    // The card-reader library's file name on this host, as the program looks for it.
    static std::filesystem::path LibraryFileName();
    static std::filesystem::path LibraryPath();
    // The simulated library, loaded by full path; null when it cannot be loaded.
    static std::unique_ptr<platform::DynamicLibrary> LoadLibrary();

    // Runs a program (no shell, argv[0] is its path) and waits at most `limit`.
    ProgramResult Run(const std::vector<std::string>& argv,
                      std::chrono::milliseconds limit = std::chrono::seconds(60)) const;
    // Runs a program the way a shell starts what was typed: Windows hands it `commandLine` exactly
    // as written (the program splits it itself); POSIX hands it `argv`.
    ProgramResult RunTyped(const std::string& commandLine, const std::vector<std::string>& argv,
                           std::chrono::milliseconds limit = std::chrono::seconds(60)) const;
    // Starts all programs at once, then waits for each.
    std::vector<ProgramResult> RunTogether(
        const std::vector<std::vector<std::string>>& commands,
        std::chrono::milliseconds limit = std::chrono::seconds(60)) const;

    std::vector<JournalRecord> Journal() const;
    // Only the records of one entry point (or "zelbind").
    std::vector<JournalRecord> Journal(std::string_view name) const;
    void ClearJournal() const;
    // Each run of the driver tool, as its arguments after the program name.
    std::vector<std::vector<std::string>> DriverRuns() const;
    // Each run's command line exactly as the tool received it (hosts that start programs from
    // one command line; empty elsewhere).
    std::vector<std::string> DriverCommandLines() const;

    // A controller's memory file ("flash", "eeprom" or "efuse"); empty when not made yet.
    std::vector<uint8_t> Memory(size_t controller, std::string_view memory) const;
    // Sets a memory's content before or between calls; the size must match the scenario.
    void SetMemory(size_t controller, std::string_view memory,
                   const std::vector<uint8_t>& bytes) const;

  private:
    std::vector<ProgramResult> RunCommands(const std::vector<platform::HostCommand>& commands,
                                           std::chrono::milliseconds limit) const;

    TempFolder area_;
    std::filesystem::path stateFolder_;
    std::optional<std::string> previousFolder_;
    mutable int runs_ = 0;
};

}  // namespace trelvik::testing
