/*
 * Turns unit ends into a report of passes, failures and yield per station and hour. SummariseUnits
 * does the counting and ReportCsv writes its rows out as text.
 */
#include "line/LineReport.h"

#include <cstdio>
#include <tuple>

#include "platform/Text.h"
#include "production/ProductionLog.h"

namespace trelvik {

std::vector<ReportRow> SummariseUnits(const std::vector<UnitEnd>& units) {
    std::map<std::pair<std::wstring, std::wstring>, ReportRow> rows;
    for (const UnitEnd& unit : units) {
        const bool passed = unit.outcome == outcome::kPassed;
        // Stopped units count neither as passed nor as failed, so they do not lower the yield.
        if (!passed && unit.outcome != outcome::kFailed) {
            continue;
        }
        // "2027-01-04T13:05:..." belongs to the hour "2027-01-04 13:00".
        std::wstring hour = unit.time.substr(0, 13);
        if (hour.size() == 13 && hour[10] == L'T') {
            hour[10] = L' ';
        }
        hour += L":00";
        // The row is made on first use, after the filter above, so each row holds at least one
        // unit and ReportCsv never divides by zero.
        ReportRow& row = rows[{unit.station, hour}];
        row.station = unit.station;
        row.hour = hour;
        if (passed) {
            ++row.passed;
        } else {
            ++row.failed;
            ++row.failures[unit.resultId];
        }
    }
    // The map's key order puts the rows by station, then by hour; the hour's text sorts as time
    // does.
    std::vector<ReportRow> ordered;
    for (auto& [key, row] : rows) {
        ordered.push_back(std::move(row));
    }
    return ordered;
}

std::string ReportCsv(const std::vector<ReportRow>& rows) {
    std::string text = "station,hour,passed,failed,yield,failures\r\n";
    for (const ReportRow& row : rows) {
        char yield[16];
        // Seven passed and one failed give 100 * 7 / 8, written as "87.5".
        std::snprintf(
            yield, sizeof yield, "%.1f",
            100.0 * static_cast<double>(row.passed) / static_cast<double>(row.passed + row.failed));
        std::wstring failures;
        for (const auto& [id, count] : row.failures) {
            // Two failures with result E1 and one with E2 share one field as "E1:2 E2:1".
            failures += (failures.empty() ? L"" : L" ") + id + L":" + std::to_wstring(count);
        }
        // CsvField comes last, so its quoting covers what SpreadsheetSafe returns.
        text += CsvField(SpreadsheetSafe(row.station)) + "," + CsvField(row.hour) + "," +
                std::to_string(row.passed) + "," + std::to_string(row.failed) + "," + yield + "," +
                CsvField(SpreadsheetSafe(failures)) + "\r\n";
    }
    return text;
}

}  // namespace trelvik
