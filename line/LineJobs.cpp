// The line's jobs and its report: what the database holds besides the serials and the records.
#include <array>

#include "line/LineDatabase.h"
#include "platform/Text.h"

namespace trelvik {

// An empty result has two meanings, so `problem` is cleared first and filled only when the query
// fails. ApproveJob relies on this to tell a free name from a database that did not answer.
std::optional<LineDatabase::Job> LineDatabase::FindJob(const std::wstring& name,
                                                       SqlProblem* problem) {
    *problem = {};
    const std::array<SqlValue, 1> key{LineText(name)};
    SqlResult found = connection_->Execute(
        "SELECT sha256, size, target, scheme FROM trelvik_job WHERE name = ?", key);
    if (!found.ok) {
        *problem = found.problem;
        return std::nullopt;
    }
    if (found.rows.empty()) {
        return std::nullopt;
    }
    const SqlRow& row = found.rows.front();
    // A NULL text column becomes an empty string, and an unreadable size becomes -1, which no real
    // image size equals; ApproveJob then sees a different job rather than a match.
    return Job{row[0].value_or(""), LineNumber(row[1]).value_or(-1),
               platform::NativeToWide(row[2].value_or("")),
               platform::NativeToWide(row[3].value_or(""))};
}

// An approval is written once and never updated. Digest, size, target and scheme decide whether a
// held job is the same; program and station are stored but not compared, so approving the same job
// again from another station gives AlreadyThere.
LineDatabase::InitAnswer LineDatabase::ApproveJob(const std::wstring& name, const Job& job,
                                                  const std::wstring& program,
                                                  const std::wstring& station) {
    // An administrator's command, like --line-init: the tables it needs are made when missing.
    for (std::string_view statement : dialect_.createTables) {
        if (SqlResult made = connection_->Execute(statement); !made.ok) {
            return {InitOutcome::Failed, made.problem.Text()};
        }
    }
    SqlProblem problem;
    if (const std::optional<Job> held = FindJob(name, &problem)) {
        if (*held == job) {
            return {InitOutcome::AlreadyThere, L""};
        }
        return {InitOutcome::SchemeDiffers,
                L"the job " + name + L" is approved for the image with SHA-256 " +
                    platform::NativeToWide(held->sha256) + L" (" + held->target + L", " +
                    held->scheme + L"); it is not changed"};
    }
    // FindJob gave no job: a filled state means that the query failed, and only an empty one lets
    // the insert go ahead.
    if (!problem.state.empty()) {
        return {InitOutcome::Failed, problem.Text()};
    }
    const std::array<SqlValue, 7> row{LineText(name),       job.sha256,           job.size,
                                      LineText(job.target), LineText(job.scheme), LineText(program),
                                      LineText(station)};
    SqlResult inserted = connection_->Execute(
        "INSERT INTO trelvik_job (name, sha256, size, target, scheme, program, station) VALUES "
        "(?, ?, ?, ?, ?, ?, ?)",
        row);
    if (!inserted.ok) {
        return {InitOutcome::Failed, inserted.problem.Text()};
    }
    return {InitOutcome::Made, L""};
}

// Leaving out "started" keeps one unit from being counted at both its start and its end. The rows
// come in no set order, which suits SummariseUnits, as it groups and sorts them itself.
std::optional<std::vector<UnitEnd>> LineDatabase::UnitEnds(const std::wstring& since,
                                                           SqlProblem* problem) {
    // `since` is bound twice, once for the test for empty and once for the comparison, because
    // each placeholder takes its own value.
    const std::array<SqlValue, 4> values{std::string("program"), LineText(outcome::kStarted),
                                         LineText(since), LineText(since)};
    // A column name cannot be a bound parameter, so it is joined into the text; it comes from the
    // dialect and not from the caller.
    const std::string time(dialect_.timeColumn);
    // The time column is ISO 8601 text, which sorts as the times do.
    SqlResult found = connection_->Execute(
        "SELECT station, " + time +
            ", outcome, result_id FROM trelvik_record WHERE operation = ? AND outcome <> ? AND "
            "(? = '' OR " +
            time + " >= ?)",
        values);
    if (!found.ok) {
        *problem = found.problem;
        return std::nullopt;
    }
    std::vector<UnitEnd> units;
    for (const SqlRow& row : found.rows) {
        units.push_back({platform::NativeToWide(row[0].value_or("")),
                         platform::NativeToWide(row[1].value_or("")),
                         platform::NativeToWide(row[2].value_or("")),
                         platform::NativeToWide(row[3].value_or(""))});
    }
    return units;
}

}  // namespace trelvik
