// A front end joins the line in two calls: AttachLine on its production log when it makes one,
// and LineSerialSource for the units it programs. Without [Trelvik Line] both leave everything
// as it is: the local log and its serials.
#pragma once

#include <memory>
#include <optional>

#include "line/LineSettings.h"
#include "line/LineStation.h"
#include "production/ProductionLog.h"
#include "production/SerialScheme.h"

class CIniFile;

namespace trelvik {

// The line's station for this configuration, its records mirrored from `log`; null when no
// line is configured, or when its settings were refused (`refusal` then says why, naming the
// file).
std::shared_ptr<LineStation> AttachLine(const CIniFile& configuration, ProductionLog& log,
                                        std::optional<LineSettingsRefusal>* refusal);

// A unit's serial from the line, for `scheme` (ProgramNextUnit's `source`).
SerialSource LineSerialSource(const std::shared_ptr<LineStation>& station,
                              const SerialScheme& scheme);

}  // namespace trelvik
