// Approved jobs on a line: --line-approve records an image under a job's name, and a station
// with "Job" set programs only that image.
#pragma once

#include <optional>
#include <string>

#include "line/LineSettings.h"
#include "line/LineStation.h"
#include "production/SerialScheme.h"
#include "targets/TargetTable.h"

namespace trelvik {

// --line-approve <image> <job>: the image's SHA-256 and size, this program's target and the
// station's scheme under the job's name. 1 on success; the failure goes to g_dwErrorCode.
uint32_t ApproveJobOnLine(const LineSettings& settings, const std::wstring& argument);

// Before a unit of a station with "Job" set: a refusal (43055) when the image is not the job's,
// the job is of another target or scheme, or there is no such job; 43052 when the job cannot be
// asked for and was never kept. nullopt: the unit may go on (or no job is asked for).
std::optional<LineSettingsRefusal> RefuseUnapprovedImage(LineStation& station,
                                                         const std::wstring& path,
                                                         const TargetTable& target,
                                                         const SerialScheme& scheme);

}  // namespace trelvik
