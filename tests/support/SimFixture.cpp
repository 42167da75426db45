#include "tests/support/SimFixture.h"

#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <thread>

#include "platform/Files.h"
#include "platform/Library.h"
#include "platform/Process.h"
#include "platform/Text.h"
#include "sim/Lines.h"
#include "sim/StateFiles.h"

namespace trelvik::testing {

namespace {

// A file that cannot be opened reads as an empty string, which is why a journal or memory not made
// yet comes back empty instead of failing.
std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Windows programs end their text lines with "\r\n".
std::string WithNewlineEnds(std::string text) {
    // Drops a '\r' only directly before '\n': "a\r\nb\rc" becomes "a\nb\rc". On hosts with another
    // path separator the text passes unchanged.
    if constexpr (std::filesystem::path::preferred_separator == L'\\') {
        std::string out;
        for (size_t i = 0; i < text.size(); ++i) {
            if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) {
                out += text[i];
            }
        }
        return out;
    }
    return text;
}

}  // namespace

// An empty value and nullopt both remove the variable on Windows; elsewhere an empty value stays
// set as an empty string.
void SetEnvironment(const char* name, const std::optional<std::string>& value) {
#ifdef _WIN32
    // An empty value removes the variable; the system's copy, which child processes and the
    // library read, changes with the C library's.
    _putenv_s(name, value ? value->c_str() : "");
#else
    if (value) {
        setenv(name, value->c_str(), 1);
    } else {
        unsetenv(name);
    }
#endif
}

// Base 0 lets the prefix choose the base: "0x10" gives 16 and "10" gives 10. stoull stops quietly
// at the first foreign character, so `used` is compared with the length: "12ab" stops at 2 of 4
// and is refused.
uint64_t JournalRecord::Number(const std::string& key) const {
    const std::string& text = arguments.at(key);
    size_t used = 0;
    uint64_t value = std::stoull(text, &used, 0);
    if (used != text.size()) {
        throw std::out_of_range("not a number: " + key + "=" + text);
    }
    return value;
}

uint64_t JournalRecord::ResultNumber() const {
    size_t used = 0;
    uint64_t value = std::stoull(result, &used, 0);
    if (used != result.size()) {
        throw std::out_of_range("result is not a number: " + result);
    }
    return value;
}

std::vector<JournalRecord> ParseJournal(std::string_view text) {
    std::vector<JournalRecord> records;
    for (std::string_view line : sim::SplitLines(text)) {
        if (line.empty()) {
            continue;
        }
        // The last arrow is taken, so an earlier " -> " inside an argument stays with the
        // arguments; the 4 below is the arrow's length with its spaces.
        size_t arrow = line.rfind(" -> ");
        if (arrow == std::string_view::npos) {
            throw std::runtime_error("journal line without a result: " + std::string(line));
        }
        JournalRecord record;
        record.result = std::string(line.substr(arrow + 4));
        std::string_view words = line.substr(0, arrow);
        size_t space = words.find(' ');
        record.name = std::string(words.substr(0, space));
        // Each pass cuts off the word before `space` and takes the next one. "F a=1 b -> 0" gives
        // name "F", a as "1" and b as an empty string, since a word without '=' is all key. A
        // repeated key keeps its last value.
        while (space != std::string_view::npos) {
            words = words.substr(space + 1);
            space = words.find(' ');
            std::string_view word = words.substr(0, space);
            size_t equals = word.find('=');
            record.arguments[std::string(word.substr(0, equals))] =
                equals == std::string_view::npos ? std::string()
                                                 : std::string(word.substr(equals + 1));
        }
        records.push_back(std::move(record));
    }
    return records;
}

// stateFolder_ is built from area_, so area_ must stay declared before it.
SimFixture::SimFixture(std::optional<std::string_view> scenario)
    : stateFolder_(area_.path() / sim::kDefaultStateFolder) {
    // The old value is copied before SetEnvironment changes the variable, since the pointer from
    // getenv may not survive that.
    if (const char* previous = std::getenv(sim::kStateFolderVariable)) {
        previousFolder_ = previous;
    }
    SetEnvironment(sim::kStateFolderVariable, stateFolder_.string());
    if (scenario) {
        WriteScenario(*scenario);
    }
}

// Runs before the members are destroyed, so the variable has left the state folder by the time
// area_ goes. Fixtures that overlap must end in reverse order to restore the right value.
SimFixture::~SimFixture() {
    SetEnvironment(sim::kStateFolderVariable, previousFolder_);
}

// Only the state file and the memory files are removed; anything else in the folder stays.
void SimFixture::WriteScenario(std::string_view scenario) const {
    std::filesystem::create_directories(stateFolder_);
    for (const auto& entry : std::filesystem::directory_iterator(stateFolder_)) {
        const std::string name = entry.path().filename().string();
        if (name == sim::kStateFile || sim::IsMemoryFileName(name)) {
            std::filesystem::remove(entry.path());
        }
    }
    // The unnamed stream is closed at the end of this statement, so the scenario is written out
    // before the function returns.
    std::ofstream(stateFolder_ / sim::kScenarioFile, std::ios::binary | std::ios::trunc)
        << scenario;
}

// The lock is held until the function returns, so it covers both the removal of the old files and
// the writing of the new scenario.
void SimFixture::SwapControllers(std::string_view scenario) const {
    // The library takes the same lock around every call.
    const std::unique_ptr<platform::LockedAppendFile> lock =
        platform::OpenLockedAppendFile((stateFolder_ / sim::kLockFile).wstring());
    if (!lock) {
        throw std::runtime_error("the bench's lock cannot be taken");
    }
    WriteScenario(scenario);
}

void SimFixture::Plug(size_t controller, bool attached) const {
    const std::string tool = (BinFolder() / ProgramFileName("simplug")).string();
    const ProgramResult result =
        Run({tool, attached ? "attach" : "detach", std::to_string(controller)});
    if (result.status != 0) {
        throw std::runtime_error("simplug failed with status " + std::to_string(result.status) +
                                 ": " + result.standardError);
    }
}

std::filesystem::path SimFixture::BinFolder() {
    const char* folder = std::getenv("TRELVIK_BIN_DIR");
    if (folder == nullptr) {
        throw std::runtime_error("TRELVIK_BIN_DIR is not set");
    }
    return std::filesystem::path(folder).make_preferred();
}

std::wstring SimFixture::WideBinFolder() {
    return BinFolder().wstring() + static_cast<wchar_t>(std::filesystem::path::preferred_separator);
}

std::string SimFixture::ProgramFileName(std::string_view name) {
    return std::string(name) + TRELVIK_EXECUTABLE_SUFFIX;
}

std::string SimFixture::DriverToolForm() {
#ifdef _WIN32
    // With the error_code form a failed lookup counts as "no such folder" instead of throwing, and
    // the 32-bit form is returned.
    std::error_code ignored;
    if (sizeof(void*) == 4 && std::filesystem::is_directory("C:\\Windows\\SysWOW64", ignored)) {
        return "64bitrelease";
    }
#endif
    return "32bitrelease";
}

std::filesystem::path SimFixture::LibraryFileName() {
    return platform::CardReaderLibraryName();
}

std::filesystem::path SimFixture::LibraryPath() {
    return BinFolder() / LibraryFileName();
}

std::unique_ptr<platform::DynamicLibrary> SimFixture::LoadLibrary() {
    return platform::LoadDynamicLibrary(LibraryPath().wstring());
}

ProgramResult SimFixture::Run(const std::vector<std::string>& argv,
                              std::chrono::milliseconds limit) const {
    // RunCommands returns one result per command, even for a program that did not start, so
    // front() exists.
    return RunTogether({argv}, limit).front();
}

ProgramResult SimFixture::RunTyped(const std::string& commandLine,
                                   const std::vector<std::string>& argv,
                                   std::chrono::milliseconds limit) const {
    platform::HostCommand command{platform::NativeToWide(commandLine), {}};
    for (const std::string& arg : argv) {
        command.argv.push_back(platform::NativeToWide(arg));
    }
    return RunCommands({command}, limit).front();
}

std::vector<ProgramResult> SimFixture::RunTogether(
    const std::vector<std::vector<std::string>>& commands, std::chrono::milliseconds limit) const {
    std::vector<platform::HostCommand> hostCommands;
    for (const std::vector<std::string>& argv : commands) {
        std::vector<std::wstring> wide;
        for (const std::string& arg : argv) {
            wide.push_back(platform::NativeToWide(arg));
        }
        // No typed line: each host starts the argument vector its own way.
        hostCommands.push_back({{}, std::move(wide)});
    }
    return RunCommands(hostCommands, limit);
}

std::vector<ProgramResult> SimFixture::RunCommands(
    const std::vector<platform::HostCommand>& commands, std::chrono::milliseconds limit) const {
    // Sized before the threads start and never resized: each thread writes only its own element,
    // so no lock is needed.
    std::vector<ProgramResult> results(commands.size());
    std::vector<std::filesystem::path> errorFiles;
    std::vector<std::filesystem::path> outputFiles;
    for (size_t i = 0; i < commands.size(); ++i) {
        // The counter runs on across calls, so no run overwrites another's output: two programs
        // get 1 and 2, the next call starts at 3. Names are handed out before the threads start.
        errorFiles.push_back(area_.path() / ("stderr-" + std::to_string(++runs_)));
        outputFiles.push_back(area_.path() / ("stdout-" + std::to_string(runs_)));
    }
    // One waiting thread per program, so that all of them run at the same time.
    std::vector<std::thread> waiters;
    for (size_t i = 0; i < commands.size(); ++i) {
        // `i` is captured by value because the loop changes it; the rest is captured by reference,
        // which holds because every thread is joined before this function returns.
        waiters.emplace_back([&, i] {
            const platform::HostCommand& command = commands[i];
            std::optional<int> status =
                command.commandLine.empty()
                    ? platform::RunAndWaitForStatus(command.argv, errorFiles[i].wstring(), limit,
                                                    outputFiles[i].wstring())
                    : platform::RunAndWaitForStatus(command, errorFiles[i].wstring(), limit,
                                                    outputFiles[i].wstring());
            // Without a status the result keeps its defaults: -1 and two empty texts.
            if (status) {
                results[i].status = *status;
                results[i].standardError = WithNewlineEnds(ReadFile(errorFiles[i]));
                results[i].standardOutput = WithNewlineEnds(ReadFile(outputFiles[i]));
            }
        });
    }
    for (std::thread& waiter : waiters) {
        waiter.join();
    }
    return results;
}

std::vector<JournalRecord> SimFixture::Journal() const {
    return ParseJournal(ReadFile(stateFolder_ / sim::kJournalFile));
}

std::vector<JournalRecord> SimFixture::Journal(std::string_view name) const {
    std::vector<JournalRecord> selected;
    // Journal() returns a fresh vector, so its records can be moved out.
    for (JournalRecord& record : Journal()) {
        if (record.name == name) {
            selected.push_back(std::move(record));
        }
    }
    return selected;
}

void SimFixture::ClearJournal() const {
    std::error_code ignored;  // no journal yet is as good as an empty one
    std::filesystem::remove(stateFolder_ / sim::kJournalFile, ignored);
}

std::vector<std::vector<std::string>> SimFixture::DriverRuns() const {
    std::vector<std::vector<std::string>> runs;
    // Held in a named variable so that the text outlives the loop over its lines.
    const std::string text = ReadFile(stateFolder_ / sim::kDriverRunsFile);
    for (std::string_view line : sim::SplitLines(text)) {
        std::vector<std::string> args;
        size_t from = 0;
        // Empty arguments are kept: "a\t\tb" gives "a", "" and "b". At the last one `tab` is npos,
        // and substr clips the huge length to the end of the line.
        for (;;) {
            size_t tab = line.find('\t', from);
            args.emplace_back(line.substr(from, tab - from));
            if (tab == std::string_view::npos) {
                break;
            }
            from = tab + 1;
        }
        runs.push_back(std::move(args));
    }
    return runs;
}

std::vector<std::string> SimFixture::DriverCommandLines() const {
    std::vector<std::string> lines;
    const std::string text = ReadFile(stateFolder_ / sim::kDriverCommandLinesFile);
    for (std::string_view line : sim::SplitLines(text)) {
        lines.emplace_back(line);
    }
    return lines;
}

std::vector<uint8_t> SimFixture::Memory(size_t controller, std::string_view memory) const {
    std::string bytes = ReadFile(stateFolder_ / sim::MemoryFileName(controller, memory));
    return {bytes.begin(), bytes.end()};
}

void SimFixture::SetMemory(size_t controller, std::string_view memory,
                           const std::vector<uint8_t>& bytes) const {
    // Lets a test set a memory before anything has made the state folder. Truncating below means
    // no tail of longer old content remains.
    std::filesystem::create_directories(stateFolder_);
    std::ofstream out(stateFolder_ / sim::MemoryFileName(controller, memory),
                      std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

}  // namespace trelvik::testing
