// The production log: one CSV line (RFC 4180, UTF-8) per device operation, appended and on the
// disk before the result is reported, so that a line's quality records survive a kill or a power
// loss. The file is only ever appended to; several processes may share it.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Files.h"
#include "platform/Process.h"

class CIniFile;

namespace trelvik {

inline constexpr std::string_view kProductionSection = "Trelvik Production";
inline constexpr std::string_view kProductionLogKey = "Log File";
inline constexpr std::wstring_view kDefaultProductionLogName = L"production.csv";

// "location" came last, after the others, so a reader of the older columns finds them where
// they were; records of a log begun before it have the first 15 only.
inline constexpr std::array<std::string_view, 16> kProductionColumns{
    "time",       "station",     "program",     "target",   "operation", "file",
    "file_crc32", "image_crc32", "serial",      "vid",      "pid",       "result_id",
    "result",     "outcome",     "duration_ms", "location",
};
// The columns of a log written before the location was recorded.
inline constexpr size_t kColumnsBeforeLocation = 15;

// Operations and outcomes as the log spells them.
namespace outcome {
inline constexpr std::wstring_view kStarted = L"started";
inline constexpr std::wstring_view kPassed = L"passed";
inline constexpr std::wstring_view kFailed = L"failed";
inline constexpr std::wstring_view kStopped = L"stopped";
}  // namespace outcome

struct ProductionRecord {
    std::wstring time;  // ISO 8601, local time with its offset, milliseconds
    std::wstring station;
    std::wstring program;
    std::wstring target;
    std::wstring operation;  // read, erase, update, download, program, compare
    std::wstring file;
    std::wstring fileCrc32;
    std::wstring imageCrc32;
    std::wstring serial;
    std::wstring vid;
    std::wstring pid;
    std::wstring resultId;
    std::wstring result;
    std::wstring outcome;
    std::wstring durationMs;
    std::wstring location;  // the controller's USB port path where the operation chose one
};

// The record's members in the order of the columns.
inline constexpr std::array<std::wstring ProductionRecord::*, 16> kRecordFields{
    &ProductionRecord::time,      &ProductionRecord::station,    &ProductionRecord::program,
    &ProductionRecord::target,    &ProductionRecord::operation,  &ProductionRecord::file,
    &ProductionRecord::fileCrc32, &ProductionRecord::imageCrc32, &ProductionRecord::serial,
    &ProductionRecord::vid,       &ProductionRecord::pid,        &ProductionRecord::resultId,
    &ProductionRecord::result,    &ProductionRecord::outcome,    &ProductionRecord::durationMs,
    &ProductionRecord::location,
};
static_assert(kRecordFields.size() == kProductionColumns.size());

// "2026-12-16T09:05:03.042+01:00".
std::wstring FormatIsoTime(const platform::LocalTime& time);

// A field as spreadsheets show it as text, never as a formula: a control character becomes its
// picture (U+2400 to U+241F, U+2421 for DEL; a picture that was in the value gets U+2426 before
// it), and a field that begins with '=', '+', '-', '@' or the quote "'" gets a quote "'" in
// front (OWASP's advice on CSV injection).
std::wstring SpreadsheetSafe(std::wstring_view text);
// The original value of such a field: the one quote in front removed, the pictures the control
// characters again (U+2426 and the picture after it: that picture).
std::wstring OriginalOf(std::wstring_view field);

// UTF-8 of the text; the escaped bytes of a file name that was not UTF-8 become U+FFFD, so that
// the log, and a database that takes only valid UTF-8, keep it.
std::string Utf8Of(std::wstring_view text);

// One field as RFC 4180 writes it: in double quotes (doubled inside) when it holds a comma, a
// quote or a line break. Text is UTF-8; a character that cannot be written becomes U+FFFD.
std::string CsvField(std::wstring_view text);
// One record, one physical line ended by CR LF: line breaks inside a field become blanks, so that
// every line of the file is one whole record for the tools of a line (and for the scan backwards
// that finds the last reserved serial).
std::string FormatRecordLine(const ProductionRecord& record);
std::string HeaderLine();
// The header's fields, as ParseCsv gives them.
const std::vector<std::string>& HeaderFields();
// True for the header of this log, and for the shorter one of a log begun before the location
// column: appending goes on under it.
bool IsHeader(const std::vector<std::string>& fields);
// The fields of every whole line of RFC 4180 text (a last line without its CR LF is not whole and
// is left out).
std::vector<std::vector<std::string>> ParseCsv(std::string_view text);
// The last field of a record that was cut short (a power loss half-way through its write): the
// next append closes the cut line with it, and no reader takes such a line for a record.
inline constexpr std::string_view kCutRecordMark = "(record cut short)";
// A record from parsed fields (all the columns, or the 15 before the location, which then reads
// empty); nullopt for the header, a line of another shape, or a line that was cut short.
std::optional<ProductionRecord> RecordFromFields(const std::vector<std::string>& fields);

// The log file under its lock. Reading and appending in one session is one step for every process
// that shares the file.
class ProductionLogSession {
  public:
    explicit ProductionLogSession(std::unique_ptr<platform::LockedAppendFile> file);
    // Appends the record (after the header when the file is new); on the disk when it answers.
    // `offset`, when given, gets where the record's line begins in the file: the file is only
    // ever appended to, so that names the record for good.
    bool Append(const ProductionRecord& record, uint64_t* offset = nullptr);
    // Walks the whole records from the newest back; stops when `visit` answers false.
    template <class Visit>
    bool VisitNewestFirst(Visit visit);

    // What the last walk found. A log with content but no record this program can read (saved
    // again by another program with other line ends or separators) must not be taken for an empty
    // one: every serial would be handed out again.
    struct LastWalk {
        bool completed = false;  // it reached the start of the file
        size_t records = 0;
        size_t foreignLines = 0;  // neither a record, the header, nor a line marked cut short
        bool foreignTail = false;
    };
    const LastWalk& Walked() const { return lastWalk_; }
    // Why the log cannot be read, after a walk that reached its start: empty when it holds a
    // record, or nothing but the header and lines cut short.
    std::wstring UnreadableContent() const;

  private:
    std::string EndOfCutLine(uint64_t size);

    LastWalk lastWalk_;

    std::unique_ptr<platform::LockedAppendFile> file_;
};

// Where a record goes besides the log (a line's database): told of each record once it is on
// the disk.
class RecordMirror {
  public:
    virtual ~RecordMirror() = default;
    virtual void Mirror(const ProductionRecord& record) const = 0;
};

class ProductionLog {
  public:
    explicit ProductionLog(std::wstring path) : path_(std::move(path)) {}
    const std::wstring& Path() const { return path_; }
    // Every record that Append writes goes to `mirror` too.
    void SetMirror(std::shared_ptr<const RecordMirror> mirror) { mirror_ = std::move(mirror); }
    // Opens and locks the file; null, with the host's reason, when it cannot be opened.
    std::unique_ptr<ProductionLogSession> Open(std::wstring* reason = nullptr) const;
    // Open, append, close. False with the reason when it could not be written.
    bool Append(const ProductionRecord& record, std::wstring* reason = nullptr,
                uint64_t* offset = nullptr) const;
    // The newest `count` records, oldest first; empty when the file cannot be read.
    std::vector<ProductionRecord> NewestRecords(size_t count) const;

  private:
    std::wstring path_;
    std::shared_ptr<const RecordMirror> mirror_;
};

// The log's file: "Log File" of the production section (default production.csv), a relative name
// taken from the folder of Trelvik.log. Empty when there is no configuration.
std::wstring ProductionLogPath(const CIniFile* configuration, const std::wstring& logFolder);

// ---- Walking the records backwards ----------------------------------------------------------

namespace detail {
// What a walk back through the file met besides whole lines.
struct LineWalk {
    bool readable = true;      // every block it needed could be read
    bool stopped = false;      // `visit` answered false
    bool foreignTail = false;  // after the last line end: more than a line cut short
    size_t overlongLines = 0;  // lines longer than any record, passed over unread
};
// No record comes near this length: a longer line is passed over without being held in memory,
// so a walk takes time linear in the file's size and memory of one block and one line at most.
inline constexpr size_t kLongestRecordLine = 1024 * 1024;
// The whole lines of the file from the end back, a block at a time; `visit` gets each line's
// text without its CR LF and answers false to stop.
LineWalk VisitLinesBackwards(platform::LockedAppendFile& file,
                             const std::function<bool(std::string_view)>& visit);
}  // namespace detail

template <class Visit>
bool ProductionLogSession::VisitNewestFirst(Visit visit) {
    LastWalk walk;
    const detail::LineWalk lines =
        detail::VisitLinesBackwards(*file_, [&visit, &walk](std::string_view line) {
            std::string text(line);
            text += "\r\n";
            std::vector<std::vector<std::string>> rows = ParseCsv(text);
            std::optional<ProductionRecord> record;
            if (rows.size() == 1) {
                record = RecordFromFields(rows.front());
            }
            if (record) {
                ++walk.records;
                return visit(*record);
            }
            const bool ours = rows.size() == 1 &&
                              (IsHeader(rows.front()) || rows.front().back() == kCutRecordMark);
            if (!ours) {
                ++walk.foreignLines;
            }
            return true;
        });
    walk.completed = lines.readable && !lines.stopped;
    walk.foreignLines += lines.overlongLines;
    walk.foreignTail = lines.foreignTail;
    lastWalk_ = walk;
    return lines.readable;
}

}  // namespace trelvik
