// One locked visit to the state folder: load the scenario, the runtime state and, on demand, a
// controller's memories; save what changed and release the lock at the end. The library opens
// one per call and the driver tool one per run, so processes never see half-written state.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sim/Device.h"
#include "sim/Host.h"
#include "sim/RuntimeState.h"
#include "sim/Scenario.h"
#include "sim/StateFiles.h"

namespace trelvik::sim {

// Writes "<who>: <problem>" on standard error, once per process for each distinct problem.
void ReportProblem(std::string_view who, const std::string& problem);

class Session {
  public:
    // Creates the folder with the default scenario when it is absent, takes the folder's
    // lock and loads the state. Problems are reported under `who` and leave it unusable.
    Session(std::filesystem::path folder, std::string who);
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;
    ~Session();

    // False when the scenario or the state could not be read: every controller is absent.
    bool Usable() const { return usable_; }
    const std::filesystem::path& Folder() const { return folder_; }
    const Scenario& GetScenario() const { return scenario_; }
    RuntimeState& Runtime() { return runtime_; }

    size_t ControllerCount() const { return usable_ ? scenario_.controllers.size() : 0; }
    // False for a controller whose memory files are damaged.
    bool ControllerUsable(size_t index) const;
    // The controller with its memories loaded; null when it is not usable.
    std::optional<Device> DeviceAt(size_t index);

    void AppendLine(const char* file, const std::string& line);

  private:
    void Load();
    bool PrepareMemory(size_t index, std::string_view memory, uint32_t size,
                       const Content& content);
    bool LoadMemories(size_t index);
    void Save();

    std::filesystem::path folder_;
    std::string who_;
    FileLock lock_;
    bool usable_ = false;
    Scenario scenario_;
    RuntimeState runtime_;
    RuntimeState loadedRuntime_;
    std::vector<bool> controllerUsable_;
    std::vector<std::optional<Memories>> memories_;
};

std::optional<std::string> ReadWholeFile(const std::filesystem::path& path);

}  // namespace trelvik::sim
