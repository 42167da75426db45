/*
 * Keeps records as CSV lines in one file and hands them to the database in the order they were
 * added. Add and Drain hold the lock file from reading the spool until replacing it, so neither
 * overwrites what another process has just written. SpoolLine and SpoolRecords are each other's
 * inverse and must change together.
 */
#include "line/LineSpool.h"

#include <span>

#include "platform/Files.h"
#include "platform/Text.h"

namespace trelvik {

namespace {

// The 3 are record id, job and scheme; SpoolRecords reads the columns from index 3 on.
constexpr size_t kSpoolFields = 3 + kProductionColumns.size();

// A file of its own, since the spool itself is replaced while the lock is held.
std::wstring LockPathOf(const std::wstring& spool) {
    return spool + L".lock";
}

// Borrows the text, which must outlive the span.
std::span<const uint8_t> BytesOf(std::string_view text) {
    return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

std::vector<LineRecord> ReadSpool(const std::wstring& path) {
    const std::optional<std::string> text = platform::ReadWholeFile(path);
    return text ? SpoolRecords(*text) : std::vector<LineRecord>();
}

}  // namespace

std::string SpoolLine(const LineRecord& record) {
    std::string line = CsvField(platform::NativeToWide(record.recordId)) + "," +
                       CsvField(record.job) + "," + CsvField(record.scheme);
    for (std::wstring ProductionRecord::*field : kRecordFields) {
        line += "," + CsvField(record.record.*field);
    }
    return line + "\r\n";
}

// A record without an id is dropped as well, since the id is what makes a repeated upload
// harmless.
std::vector<LineRecord> SpoolRecords(std::string_view text) {
    std::vector<LineRecord> records;
    for (const std::vector<std::string>& fields : ParseCsv(text)) {
        if (fields.size() != kSpoolFields || fields[0].empty()) {
            continue;
        }
        LineRecord record{
            fields[0], platform::NativeToWide(fields[1]), platform::NativeToWide(fields[2]), {}};
        for (size_t i = 0; i < kRecordFields.size(); ++i) {
            record.record.*kRecordFields[i] = platform::NativeToWide(fields[3 + i]);
        }
        records.push_back(std::move(record));
    }
    return records;
}

bool LineSpool::Add(const LineRecord& record, std::wstring* reason) const {
    const std::unique_ptr<platform::LockedAppendFile> lock =
        platform::OpenLockedAppendFile(LockPathOf(path_), reason);
    if (!lock) {
        return false;
    }
    std::string text = platform::ReadWholeFile(path_).value_or("");
    text += SpoolLine(record);
    // Replaced whole, never appended in place: a kill leaves the old spool or the new one.
    return platform::ReplaceFileAtomically(path_, BytesOf(text), reason);
}

// The lock ends with the call, so the list may be out of date once returned.
std::vector<LineRecord> LineSpool::Waiting() const {
    const std::unique_ptr<platform::LockedAppendFile> lock =
        platform::OpenLockedAppendFile(LockPathOf(path_));
    return ReadSpool(path_);
}

LineSpool::Drained LineSpool::Drain(LineDatabase* database) const {
    Drained drained;
    const std::unique_ptr<platform::LockedAppendFile> lock =
        platform::OpenLockedAppendFile(LockPathOf(path_), &drained.problem);
    if (!lock) {
        return drained;
    }
    std::vector<LineRecord> records = ReadSpool(path_);
    size_t sent = 0;
    // `sent` is both the count uploaded and the index of the first record left. If the third of
    // five fails, the break keeps it at 2: two uploaded, three left, the oldest being records[2].
    for (; database != nullptr && sent < records.size(); ++sent) {
        const SqlResult uploaded = database->Upload(records[sent]);
        if (!uploaded.ok) {
            drained.problem = uploaded.problem.Text();
            drained.connectionLost = uploaded.problem.ConnectionLost();
            break;
        }
    }
    drained.uploaded = sent;
    drained.left = records.size() - sent;
    if (drained.left > 0) {
        drained.oldestLeft = records[sent].record.time;
    }
    // With nothing sent the file is not touched; with all sent it is replaced by an empty one.
    if (sent > 0) {
        std::string rest;
        for (size_t i = sent; i < records.size(); ++i) {
            rest += SpoolLine(records[i]);
        }
        // Should the rewrite fail, the records sent stay and go again: their record_id makes
        // the second upload change nothing.
        platform::ReplaceFileAtomically(path_, BytesOf(rest));
    }
    return drained;
}

}  // namespace trelvik
