// The main dialog's busy states: which controls are enabled, what the two dual-purpose buttons
// read and which fields are read-only, for a device operation, a file operation, both (the
// library failed to bind) or neither.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "ui/IdentityFields.h"

namespace trelvik {

struct UiStateInputs {
    bool deviceBusy = false;
    bool fileBusy = false;
    bool deviceImageValid = false;  // the target accepts the device image
    bool detailShown = false;
    // The texts as the members hold them: the download path, and the fields ("NULL" fields are
    // read-only).
    const MainDialogMembers* members = nullptr;
    // False until the worker has bound the library: nothing can be started before.
    bool workerReady = true;
    // The download file was loaded and accepted: only then can "Download" write it.
    bool fileImageValid = true;
    // The production station runs its loop: the window's own operations wait until it stops.
    bool stationRunning = false;
    // Files were loaded before: the "Recent" menu has something to offer.
    bool hasRecentFiles = false;
};

// One row of the table: a control's enabled state, and where the row sets them, its caption
// and its read-only state.
struct ControlSetting {
    int id;
    bool enabled;
    std::optional<std::wstring> caption;
    std::optional<bool> readOnly;
    bool operator==(const ControlSetting&) const = default;
};

// The settings in the order they are applied.
std::vector<ControlSetting> UiStateTable(const UiStateInputs& inputs);

}  // namespace trelvik
