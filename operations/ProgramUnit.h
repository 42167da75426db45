// Programming one unit of a production run: the next serial reserved in the production log,
// stamped into the file's image, downloaded with verification and recorded, as the command line
// (-P) and the station run it.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "production/ProductionLog.h"
#include "production/SerialScheme.h"
#include "targets/Production.h"
#include "targets/TargetTable.h"
#include "targets/WriteSafety.h"

namespace trelvik {

struct UnitResult {
    bool passed = false;
    // The operator stopped it; resultId is the step that noticed (0 when the stop came before
    // a serial was reserved, and nothing was recorded).
    bool stopped = false;
    uint32_t resultId = 0;  // the failure's identifier, or the download's success
    std::wstring serial;    // the serial reserved for the unit; empty when none was
    std::wstring detail;    // why a refusal happened, or what the read-back found, in words
    // What a unit that failed or was stopped after its reservation was read back to hold.
    std::optional<WriteOutcomeReport> readBack;
    bool logWritten = true;  // false: the final record could not be written (warning)
    std::optional<uint64_t> nextSerialNumber;  // for "Next Serial", when a counter reserved one
    // The controller already holds this serial of the scheme, which the log shows as passed:
    // nothing was read from the file, reserved or written.
    std::wstring alreadyPassed;
    // What PeekNextSerial would answer after the unit, from its reservation's walk of the log;
    // nothing when the unit was refused before the log was read.
    std::optional<SerialPeek> peekAfter;
    // The unit's final record and where its line begins in the log; nothing for a unit refused
    // before its reservation, whose record (if any) is the refusal's.
    ProductionRecord record;
    std::optional<uint64_t> recordOffset;
};

// Called after the reservation, under the log's lock, and before the controller is touched: the
// caller writes "Next Serial" back at once (SaveNextSerial).
using ReservationHook = std::function<void(const Reservation&)>;

// Programs the next unit: loads the file as -W does, reserves the next serial (a "started"
// record on the disk), writes it into the file image's serial number string, downloads with
// verification, and records the outcome. Every refusal (no strings, load, log, range, fit)
// comes before the controller is touched and is reported by its identifier; so does a count
// of the controllers other than one (41511, 41513), which uses up no serial. A stop of the
// operator before the reservation ends it stopped, with no serial used and nothing recorded.
// `source`, when given, hands out the serial instead of the log (a line's database).
UnitResult ProgramNextUnit(trelvik::TargetTable& target, const std::wstring& path,
                           const SerialScheme& scheme, const ProductionLog& log,
                           const ReservationHook& reserved, Reports& reports,
                           const SerialSource& source = {});

// Reads the attached controller's serial: the serial when it is one of the scheme that the log
// shows as passed, else empty (none, another scheme's, or never passed). A controller that
// cannot be read holds no serial that passed, as far as anyone can tell.
std::wstring PassedSerialOnController(trelvik::TargetTable& target, const SerialScheme& scheme,
                                      const ProductionLog& log);

}  // namespace trelvik
