// The command line's device commands with their production-log records, and -P: program the
// next unit with the next serial number.
#pragma once

#include <cstdint>
#include <string>

#include "core/Reports.h"

#include "targets/TargetTable.h"

namespace trelvik {

// -R and -W as before, each recorded in the production log; a record that cannot be written
// leaves the result as it is and adds a warning line on standard error.
uint32_t RecordedRead(TargetTable& target, const std::wstring& path, Reports& reports);
uint32_t RecordedDownload(TargetTable& target, const std::wstring& path, Reports& reports);
// -C, recorded as "compare": the file and what the controller answered, and whether they match.
uint32_t RecordedCompare(TargetTable& target, const std::wstring& path, Reports& reports);

// -P: the serial goes to standard output on success; refusals come before the controller is
// touched, with a line on standard error that says why.
uint32_t ProgramFromCommandLine(TargetTable& target, const std::wstring& path, Reports& reports);

}  // namespace trelvik
