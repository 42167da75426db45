// The frame of one library call: takes the state folder's lock, counts the call, applies the
// scenario's faults, resolves handles, and at the end journals the call, saves the state,
// releases the lock and waits the configured latency.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "sim/Device.h"
#include "sim/Journal.h"
#include "sim/Session.h"

namespace trelvik::sim {

// The state folder: $TRELVIK_SIM_DIR, else "sim-state" beside the library.
std::filesystem::path StateFolder();

struct FlashRange {
    uint32_t address;
    uint32_t length;
};

// Runs an export's body so that nothing escapes it: out of memory or a file system failure
// gives the host a failed call (the result's zero), never a crash.
template <typename Result, typename Body>
Result Guarded(Body body) {
    try {
        return body();
    } catch (...) {
        // Swallowed on purpose: a library must not throw across its C interface.
        return Result{};
    }
}

class Call {
  public:
    explicit Call(std::string_view entry);
    Call(const Call&) = delete;
    Call& operator=(const Call&) = delete;
    ~Call();

    JournalLine& Journal() { return line_; }
    Session& State() { return *session_; }

    // The controller index and a device view behind a handle that is still valid: opened in
    // this state folder, not closed, and the controller has not left the bus since.
    std::optional<size_t> ControllerOf(uintptr_t handle);
    std::optional<Device> DeviceOf(uintptr_t handle);
    std::optional<Appearance> AppearanceOf(uintptr_t handle);

    uintptr_t OpenHandle(size_t controller, Appearance appearance);
    void CloseHandle(uintptr_t handle);

    // Applies the first fault due for this call. Returns the result the call must give
    // without doing its work, or nothing when the call goes on (maybe with a corruption
    // pending for CorruptOutput). `handle` names the controller a "lose" fault takes away;
    // 0 takes every controller away.
    std::optional<uint32_t> Intercept(uintptr_t handle, std::optional<FlashRange> range = {});
    // Damages the data a successful read hands back, when a "corrupt" fault is pending.
    void CorruptOutput(std::span<uint8_t> output, uint32_t firstAddress = 0);
    // The data a write stores: the caller's, or a copy with one byte damaged when a "corrupt"
    // fault is pending (a lying write: the part stores it and the call still answers success).
    std::vector<uint8_t> CorruptInput(std::span<const uint8_t> input, uint32_t firstAddress = 0);
    bool CorruptionPending() const { return corruptPending_; }

    uint32_t Return(uint32_t result);
    uintptr_t ReturnHandle(uintptr_t handle);
    // assign() rather than = "-": GCC 12 at -O2 reports a false -Wrestrict on the latter.
    void ReturnNothing() { result_.assign(1, '-'); }

  private:
    std::string entry_;
    std::optional<Session> session_;
    JournalLine line_;
    std::string result_ = "-";
    std::string fault_;
    std::optional<uint32_t> pendingCorruptAddress_;
    bool corruptPending_ = false;
    uint64_t entryCount_ = 0;
    uint64_t allCount_ = 0;
};

}  // namespace trelvik::sim
