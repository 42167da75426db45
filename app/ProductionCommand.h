// The command line's device commands with their production-log records, and -P: program the
// next unit with the next serial number.
#pragma once

#include <cstdint>
#include <string>

#include <optional>

#include "core/Reports.h"
#include "production/ProductionLog.h"
#include "targets/TargetTable.h"

namespace trelvik {

// What a command's operation leaves beyond its exit status, for the --json result event.
struct CommandOutcome {
    bool passed = false;
    uint32_t resultId = 0;    // the operation's own result: its success text or its failure
    ProductionRecord record;  // as written; empty when the operation wrote none
    std::optional<uint64_t> recordOffset;
    std::wstring serial;  // -P: the serial reserved for the unit
};

// -R and -W as before, each recorded in the production log; a record that cannot be written
// leaves the result as it is and adds a warning line on standard error. Each fills `outcome`
// when one is given.
uint32_t RecordedRead(TargetTable& target, const std::wstring& path, Reports& reports,
                      CommandOutcome* outcome = nullptr);
uint32_t RecordedDownload(TargetTable& target, const std::wstring& path, Reports& reports,
                          CommandOutcome* outcome = nullptr);
// -C, recorded as "compare": the file and what the controller answered, and whether they match.
uint32_t RecordedCompare(TargetTable& target, const std::wstring& path, Reports& reports,
                         CommandOutcome* outcome = nullptr);

// -P: the serial goes to standard output on success (unless printSerial is false: the --json
// result carries it); refusals come before the controller is touched, with a line on standard
// error that says why.
uint32_t ProgramFromCommandLine(TargetTable& target, const std::wstring& path, Reports& reports,
                                CommandOutcome* outcome = nullptr, bool printSerial = true);

}  // namespace trelvik
