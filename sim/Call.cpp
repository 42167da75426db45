/*
 * Carries one simulated library call from its entry to its journal line. Two stores of state meet
 * here: the session of the state folder, with its counters, controllers and scenario, and a handle
 * table in this process's memory, under its own mutex. A handle holds only while its table entry
 * agrees with the session's folder and the controller's epoch. Intercept has to run before the
 * call's work, since it may replace the result or leave a corruption for CorruptOutput or
 * CorruptInput to carry out. Return and ReturnHandle just note the result text, which the
 * destructor writes.
 */
#include "sim/Call.h"

#include <chrono>
#include <map>
#include <mutex>
#include <thread>

#include "sim/EntryPoints.h"
#include "sim/Host.h"
#include "sim/StateFiles.h"

namespace trelvik::sim {

namespace {

constexpr char kWho[] = "VsCRLib";
// Handles look like pointers to the host but are only keys into this table.
constexpr uintptr_t kFirstHandle = 0x5A000010;
constexpr uintptr_t kHandleStep = 0x10;

struct OpenDevice {
    std::string folder;
    size_t controller;
    Appearance appearance;
    // The controller's epoch at opening; once the controller's own differs, the handle is stale.
    uint32_t epoch;
};

struct HandleTable {
    std::mutex mutex;
    std::map<uintptr_t, OpenDevice> open;
    uintptr_t next = kFirstHandle;
};

HandleTable& Handles() {
    static HandleTable table;
    return table;
}

// Hands back a copy, so the caller can read the entry after the mutex is released.
std::optional<OpenDevice> FindHandle(uintptr_t handle) {
    HandleTable& table = Handles();
    std::lock_guard lock(table.mutex);
    auto it = table.open.find(handle);
    if (it == table.open.end()) {
        return std::nullopt;
    }
    return it->second;
}

}  // namespace

std::filesystem::path StateFolder() {
    if (std::optional<std::filesystem::path> folder = FolderFromEnvironment(kStateFolderVariable)) {
        return *folder;
    }
    return LibraryFolder() / kDefaultStateFolder;
}

Call::Call(std::string_view entry) : entry_(entry), line_(entry) {
    session_.emplace(StateFolder(), kWho);
    RuntimeState& runtime = session_->Runtime();
    // Counted before Intercept compares them, so the first call is number 1.
    if (session_->Usable()) {
        entryCount_ = ++runtime.calls[entry_];
        allCount_ = ++runtime.calls[std::string(kEveryEntry)];
    }
}

Call::~Call() {
    if (!fault_.empty()) {
        line_.Add("fault", fault_);
    }
    session_->AppendLine(kJournalFile, line_.Finish(result_));
    // Read here because the reset below destroys the session and its scenario.
    const uint32_t latency = session_->Usable() ? session_->GetScenario().LatencyOf(entry_) : 0;
    session_.reset();  // saves and unlocks before the wait, so other processes go on
    if (latency > 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(latency));
    }
}

std::optional<size_t> Call::ControllerOf(uintptr_t handle) {
    std::optional<OpenDevice> open = FindHandle(handle);
    // The index must pass ControllerUsable before it is used on the controllers below.
    if (!open || open->folder != session_->Folder().string() ||
        !session_->ControllerUsable(open->controller)) {
        return std::nullopt;
    }
    const ControllerRuntime& runtime = session_->Runtime().controllers[open->controller];
    if (!runtime.present || runtime.epoch != open->epoch) {
        return std::nullopt;
    }
    return open->controller;
}

std::optional<Device> Call::DeviceOf(uintptr_t handle) {
    std::optional<size_t> controller = ControllerOf(handle);
    return controller ? session_->DeviceAt(*controller) : std::nullopt;
}

std::optional<Appearance> Call::AppearanceOf(uintptr_t handle) {
    if (!ControllerOf(handle)) {
        return std::nullopt;
    }
    return FindHandle(handle)->appearance;
}

uintptr_t Call::OpenHandle(size_t controller, Appearance appearance) {
    HandleTable& table = Handles();
    std::lock_guard lock(table.mutex);
    // The first two openings give 0x5A000010 and 0x5A000020. Closing does not set the counter
    // back, so a closed handle is not mistaken for the next one opened.
    const uintptr_t handle = table.next;
    table.next += kHandleStep;
    table.open[handle] = {session_->Folder().string(), controller, appearance,
                          session_->Runtime().controllers[controller].epoch};
    return handle;
}

void Call::CloseHandle(uintptr_t handle) {
    HandleTable& table = Handles();
    std::lock_guard lock(table.mutex);
    table.open.erase(handle);
}

std::optional<uint32_t> Call::Intercept(uintptr_t handle, std::optional<FlashRange> range) {
    if (!session_->Usable()) {
        return std::nullopt;
    }
    for (const FaultSpec& fault : session_->GetScenario().faults) {
        const bool every = fault.entry == kEveryEntry;
        if (!every && fault.entry != entry_) {
            continue;
        }
        if (!fault.DueAt(every ? allCount_ : entryCount_)) {
            continue;
        }
        // A fault tied to an address needs a range that covers it. For address 0x1000 and length
        // 0x100, 0x10FF is hit and 0x1100 is not. Subtracting after the lower-bound check avoids
        // the overflow that address + length could have.
        if (fault.address && (!range || *fault.address < range->address ||
                              *fault.address - range->address >= range->length)) {
            continue;
        }
        switch (fault.effect) {
            case FaultSpec::Effect::Result:
                fault_ = "result";
                return fault.result;
            case FaultSpec::Effect::Lose: {
                fault_ = "lose";
                std::optional<size_t> only = ControllerOf(handle);
                for (size_t i = 0; i < session_->ControllerCount(); ++i) {
                    // A handle that is not 0 but no longer valid takes no controller away, yet the
                    // call still gets the fault's result.
                    if (only ? i == *only : handle == 0) {
                        if (std::optional<Device> device = session_->DeviceAt(i)) {
                            device->LeaveBus();
                        }
                    }
                }
                return fault.result;
            }
            case FaultSpec::Effect::Corrupt:
                if (const EntryPoint* entry = FindEntryPoint(entry_);
                    !entry->returnsData && !entry->writesData) {
                    continue;  // "*" reaches calls that hand back and store nothing to damage
                }
                corruptPending_ = true;
                pendingCorruptAddress_ = fault.address;
                return std::nullopt;
        }
    }
    return std::nullopt;
}

void Call::CorruptOutput(std::span<uint8_t> output, uint32_t firstAddress) {
    if (!corruptPending_ || output.empty()) {
        return;
    }
    // Fault address 0x1004 in data starting at 0x1000 gives index 4. An address below the start
    // wraps to a huge index, which the bound check drops.
    size_t at = pendingCorruptAddress_ ? *pendingCorruptAddress_ - firstAddress : 0;
    if (at < output.size()) {
        // Flipping every bit guarantees a changed byte: 0x3C becomes 0xC3.
        output[at] ^= 0xFF;
        fault_ = "corrupt";
    }
}

std::vector<uint8_t> Call::CorruptInput(std::span<const uint8_t> input, uint32_t firstAddress) {
    std::vector<uint8_t> stored(input.begin(), input.end());
    CorruptOutput(stored, firstAddress);
    return stored;
}

uint32_t Call::Return(uint32_t result) {
    result_ = std::to_string(result);
    return result;
}

uintptr_t Call::ReturnHandle(uintptr_t handle) {
    result_ = HexText(handle);
    return handle;
}

}  // namespace trelvik::sim
