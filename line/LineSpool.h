// The station's spool: records made while the line database could not be reached, kept on the
// disk in the order they were made until they are uploaded. A record's record_id makes an
// upload that is repeated (a kill between the upload and the spool's rewrite) harmless.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "line/LineDatabase.h"

namespace trelvik {

// One spooled record as a line of RFC 4180 text: record_id, job, scheme, then the log's 15
// columns, each field as it is (not made spreadsheet-safe: nobody opens the spool but us).
std::string SpoolLine(const LineRecord& record);
// The records of spool text, in order; a line of another shape or cut short is left out.
std::vector<LineRecord> SpoolRecords(std::string_view text);

class LineSpool {
  public:
    // `path` holds the records; a lock file beside it makes every change one step for the
    // processes of the station.
    explicit LineSpool(std::wstring path) : path_(std::move(path)) {}
    const std::wstring& Path() const { return path_; }

    // Appends the record; false when the spool cannot be written.
    bool Add(const LineRecord& record, std::wstring* reason = nullptr) const;

    struct Drained {
        size_t uploaded = 0;
        size_t left = 0;
        std::wstring problem;  // why the first record left could not be uploaded
        bool connectionLost = false;
        std::wstring oldestLeft;  // the time of the oldest record still waiting
    };
    // Uploads the records in order until one fails, and keeps those left. With no database,
    // only counts them.
    Drained Drain(LineDatabase* database) const;
    // The records waiting, oldest first.
    std::vector<LineRecord> Waiting() const;

  private:
    std::wstring path_;
};

}  // namespace trelvik
