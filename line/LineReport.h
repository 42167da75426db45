// The line at a glance: the units of every station per hour, with their yield and their
// failures by result, as CSV for a spreadsheet or a script.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace trelvik {

// One unit's end as trelvik_record holds it.
struct UnitEnd {
    std::wstring station;
    std::wstring time;  // ISO 8601 as the log writes it, in the station's local time
    std::wstring outcome;
    std::wstring resultId;
};

struct ReportRow {
    std::wstring station;
    std::wstring hour;  // "2027-01-04 13:00", the station's local time
    int64_t passed = 0;
    int64_t failed = 0;
    std::map<std::wstring, int64_t> failures;  // result_id -> units
    bool operator==(const ReportRow&) const = default;
};

// Per station, then per hour, in order; a stopped unit is neither passed nor failed.
std::vector<ReportRow> SummariseUnits(const std::vector<UnitEnd>& units);

// "station,hour,passed,failed,yield,failures" and a line per row: yield in percent with one
// decimal, failures as "<result_id>:<units>" separated by blanks.
std::string ReportCsv(const std::vector<ReportRow>& rows);

}  // namespace trelvik
