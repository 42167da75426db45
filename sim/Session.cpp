/*
 * Holds the bench's state folder for the lifetime of one object: it takes the lock, loads the
 * scenario and runtime state, hands out devices and writes changes back on destruction. The
 * scenario, the runtime state, the memories and the usable flags are parallel lists that share the
 * controller index, so their lengths must agree. Memory files are created or checked during
 * loading, but their contents are read only when a controller is first asked for. Problems are
 * reported to stderr rather than thrown, and they disable either the whole session or just one
 * controller.
 */
#include "sim/Session.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <mutex>
#include <set>

#include "sim/DefaultContent.h"

namespace trelvik::sim {

namespace {

std::vector<uint8_t> AsBytes(const std::string& text) {
    return {text.begin(), text.end()};
}

// The result only points into the vector, which must outlive it and must not be resized meanwhile.
std::string_view AsText(const std::vector<uint8_t>& bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

}  // namespace

// The lock and the set are shared by the whole process. Only the problem text is compared, so the
// same text under another name is not printed again.
void ReportProblem(std::string_view who, const std::string& problem) {
    static std::mutex mutex;
    static std::set<std::string> reported;
    std::lock_guard lock(mutex);
    // A bad file would otherwise repeat its line on every one of thousands of calls.
    if (reported.insert(problem).second) {
        // A string_view need not end in a zero byte, so its length is passed as the precision.
        std::fprintf(stderr, "%.*s: %s\n", static_cast<int>(who.size()), who.data(),
                     problem.c_str());
        std::fflush(stderr);
    }
}

// An empty file gives an empty string, while one that cannot be opened gives nullopt; Load depends
// on this to tell a missing file from an empty one. Binary mode keeps memory images free of
// newline translation.
std::optional<std::string> ReadWholeFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) {
        return std::nullopt;
    }
    return bytes;
}

Session::Session(std::filesystem::path folder, std::string who)
    : folder_(std::move(folder)), who_(std::move(who)) {
    std::error_code error;
    std::filesystem::create_directories(folder_, error);
    // The files are touched only once the lock is held. In the other cases Load does not run, so
    // the session stays unusable and the destructor saves nothing.
    switch (lock_.Acquire(folder_ / kLockFile)) {
        case FileLock::Result::Held:
            Load();
            break;
        case FileLock::Result::CannotOpen:
            ReportProblem(who_, (folder_ / kLockFile).string() + ": cannot open the state lock");
            break;
        case FileLock::Result::CannotLock:
            ReportProblem(who_, (folder_ / kLockFile).string() + ": cannot lock the state");
            break;
    }
}

Session::~Session() {
    // usable_ implies the lock is held; lock_ releases it after the save.
    if (usable_) {
        Save();
    }
}

// Each early return leaves usable_ unset, which makes DeviceAt return nothing and keeps the
// destructor from overwriting files that could not be understood.
void Session::Load() {
    const std::filesystem::path scenarioPath = folder_ / kScenarioFile;
    std::optional<std::string> text = ReadWholeFile(scenarioPath);
    if (!text) {
        // The default text is written out and then goes through the same parser as a file supplied
        // by the user.
        text = DefaultScenarioText();
        if (!WriteFileAtomically(scenarioPath, *text)) {
            ReportProblem(who_, scenarioPath.string() + ":1: cannot write the default scenario");
            return;
        }
    }
    ScenarioParse parse = ParseScenario(*text, scenarioPath.string());
    if (!parse.error.empty()) {
        ReportProblem(who_, parse.error);
        return;
    }
    scenario_ = std::move(parse.scenario);

    const std::filesystem::path statePath = folder_ / kStateFile;
    if (std::optional<std::string> state = ReadWholeFile(statePath)) {
        RuntimeParse runtime = ParseRuntime(*state, statePath.string());
        if (!runtime.error.empty()) {
            ReportProblem(who_, runtime.error);
            return;
        }
        // Runtime entries are matched to controllers by index alone. Adding or removing a
        // controller in the scenario while an old state file remains therefore stops the session
        // here.
        if (runtime.state.controllers.size() != scenario_.controllers.size()) {
            ReportProblem(who_, statePath.string() + ":1: describes " +
                                    std::to_string(runtime.state.controllers.size()) +
                                    " controllers where the scenario has " +
                                    std::to_string(scenario_.controllers.size()));
            return;
        }
        runtime_ = std::move(runtime.state);
        // Kept for comparison, so that Save can leave the state file alone when nothing changed.
        loadedRuntime_ = runtime_;
    } else {
        runtime_ = InitialRuntime(scenario_);
    }

    // The slots start out empty and are filled by LoadMemories on demand.
    memories_.resize(scenario_.controllers.size());
    controllerUsable_.assign(scenario_.controllers.size(), true);
    for (size_t i = 0; i < scenario_.controllers.size(); ++i) {
        const ControllerSpec& setup = scenario_.controllers[i];
        // A failure disables this controller only, and the && skips its remaining memories.
        controllerUsable_[i] = PrepareMemory(i, "flash", setup.codeSize, setup.flashContent) &&
                               PrepareMemory(i, "eeprom", setup.eepromSize, setup.eepromContent) &&
                               PrepareMemory(i, "efuse", setup.efuseSize, setup.efuseContent);
    }
    usable_ = true;
}

// Makes the memory file from the scenario when it is missing and checks its size otherwise.
bool Session::PrepareMemory(size_t index, std::string_view memory, uint32_t size,
                            const Content& content) {
    const std::filesystem::path path = folder_ / MemoryFileName(index, memory);
    const std::string where = (folder_ / kScenarioFile).string() + ":" +
                              std::to_string(scenario_.controllers[index].line);
    std::error_code error;
    // An existing file wins over the content keys, so changing those later has no effect on it. If
    // the size differs, say 65,536 bytes on disk after the scenario moved to flash=52K, the file
    // is kept and the controller disabled.
    if (std::filesystem::exists(path, error)) {
        const auto actual = std::filesystem::file_size(path, error);
        if (error || actual != size) {
            ReportProblem(who_, path.string() + ":1: holds " + std::to_string(actual) +
                                    " bytes where " + where + " gives " + std::to_string(size));
            return false;
        }
        return true;
    }
    const ControllerSpec& setup = scenario_.controllers[index];
    std::vector<uint8_t> bytes;
    switch (content.kind) {
        case Content::Kind::Blank:
            bytes.assign(size, 0xFF);
            break;
        case Content::Kind::File: {
            std::optional<std::string> file = ReadWholeFile(folder_ / content.fileName);
            // The file must match the memory size exactly; it is neither padded nor cut.
            if (!file || file->size() != size) {
                ReportProblem(who_, where + ": content file " + content.fileName +
                                        " is missing or not " + std::to_string(size) + " bytes");
                return false;
            }
            bytes = AsBytes(*file);
            break;
        }
        case Content::Kind::Default:
            bytes = memory == "flash"    ? DefaultFlash(setup)
                    : memory == "eeprom" ? DefaultEeprom(setup)
                                         : DefaultEfuse(setup);
            break;
    }
    if (!WriteFileAtomically(path, AsText(bytes))) {
        ReportProblem(who_, path.string() + ":1: cannot be written");
        return false;
    }
    return true;
}

// Also covers an index past the end and a session that failed to load, so callers need no check of
// their own before DeviceAt.
bool Session::ControllerUsable(size_t index) const {
    return usable_ && index < controllerUsable_.size() && controllerUsable_[index];
}

bool Session::LoadMemories(size_t index) {
    Memories memories;
    const std::pair<const char*, std::vector<uint8_t>*> files[] = {
        {"flash", &memories.flash}, {"eeprom", &memories.eeprom}, {"efuse", &memories.efuse}};
    for (const auto& [name, bytes] : files) {
        std::optional<std::string> content = ReadWholeFile(folder_ / MemoryFileName(index, name));
        if (!content) {
            ReportProblem(who_,
                          (folder_ / MemoryFileName(index, name)).string() + ":1: cannot be read");
            return false;
        }
        *bytes = AsBytes(*content);
    }
    // Stored only after all three files were read, so a slot is either empty or complete.
    memories_[index] = std::move(memories);
    return true;
}

std::optional<Device> Session::DeviceAt(size_t index) {
    if (!ControllerUsable(index)) {
        return std::nullopt;
    }
    if (!memories_[index] && !LoadMemories(index)) {
        // Remembers the failure, so later calls return at once instead of reading the files again.
        controllerUsable_[index] = false;
        return std::nullopt;
    }
    return Device(scenario_.controllers[index], runtime_.controllers[index], *memories_[index]);
}

// Opens the file anew for each line and appends, so earlier content is kept.
void Session::AppendLine(const char* file, const std::string& line) {
    std::ofstream out(folder_ / file, std::ios::binary | std::ios::app);
    out << line << '\n';
}

// A failed write is reported and the remaining files are still tried.
void Session::Save() {
    for (size_t i = 0; i < memories_.size(); ++i) {
        // A controller that was not asked for has no memories loaded, hence nothing to write.
        if (!memories_[i]) {
            continue;
        }
        const Memories& m = *memories_[i];
        // A null pointer marks a memory without changes, whose file is then left untouched.
        const std::pair<const char*, const std::vector<uint8_t>*> files[] = {
            {"flash", m.flashChanged ? &m.flash : nullptr},
            {"eeprom", m.eepromChanged ? &m.eeprom : nullptr},
            {"efuse", m.efuseChanged ? &m.efuse : nullptr}};
        for (const auto& [name, bytes] : files) {
            if (bytes != nullptr &&
                !WriteFileAtomically(folder_ / MemoryFileName(i, name), AsText(*bytes))) {
                ReportProblem(
                    who_, (folder_ / MemoryFileName(i, name)).string() + ":1: cannot be written");
            }
        }
    }
    std::error_code error;
    // The second test covers the first run, when the state file has to be created even if the
    // runtime equals the blank one it is compared with.
    if (runtime_ != loadedRuntime_ || !std::filesystem::exists(folder_ / kStateFile, error)) {
        if (!WriteFileAtomically(folder_ / kStateFile, FormatRuntime(runtime_))) {
            ReportProblem(who_, (folder_ / kStateFile).string() + ":1: cannot be written");
        }
    }
}

}  // namespace trelvik::sim
