// Points the host's variables for a user's configuration and state folders at folders of a fresh
// temporary folder while it lives, so that a test whose program folder cannot be written never
// touches the real user's files. The previous values come back at the end.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "tests/support/SimFixture.h"
#include "tests/support/TempFolder.h"

namespace trelvik::testing {

// Where each host expects a user's files, written down here rather than asked of the program.
struct HostUserFolders {
    const char* configurationVariable;
    const char* stateVariable;
    const char* homeVariable;
    const char* configurationBelowHome;  // with '/'
    const char* stateBelowHome;
};
#ifdef _WIN32
inline constexpr HostUserFolders kHostUserFolders{"APPDATA", "LOCALAPPDATA", "USERPROFILE",
                                                  "AppData/Roaming", "AppData/Local"};
#else
inline constexpr HostUserFolders kHostUserFolders{"XDG_CONFIG_HOME", "XDG_STATE_HOME", "HOME",
                                                  ".config", ".local/state"};
#endif

// Sets (or, with nullopt, unsets) one environment variable until the end of the scope.
class ScopedVariable {
  public:
    ScopedVariable(std::string name, const std::optional<std::string>& value)
        : name_(std::move(name)) {
        if (const char* previous = std::getenv(name_.c_str())) {
            previous_ = previous;
        }
        Set(value);
    }
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;
    ~ScopedVariable() { Set(previous_); }

  private:
    void Set(const std::optional<std::string>& value) const {
        SetEnvironment(name_.c_str(), value);
    }

    std::string name_;
    std::optional<std::string> previous_;
};

class ScopedUserFolders {
  public:
    ScopedUserFolders()
        : configuration_(kHostUserFolders.configurationVariable,
                         (area_.path() / "config").string()),
          state_(kHostUserFolders.stateVariable, (area_.path() / "state").string()) {}

    std::filesystem::path ConfigurationFolder() const {
        return area_.path() / "config" / "trelvik";
    }
    std::filesystem::path LogFolder() const { return area_.path() / "state" / "trelvik"; }

  private:
    TempFolder area_;
    ScopedVariable configuration_;
    ScopedVariable state_;
};

}  // namespace trelvik::testing
