// The line's database: its tables, the serial scheme the line shares, the reservation of each
// serial in one transaction, and the upload of the records. Every value is a bound parameter.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "line/Dialect.h"
#include "line/LineReport.h"
#include "line/LineSettings.h"
#include "line/OdbcClient.h"
#include "production/ProductionLog.h"
#include "production/SerialScheme.h"

namespace trelvik {

// States of a serial in trelvik_serial.
namespace serial_state {
inline constexpr std::string_view kReserved = "reserved";
inline constexpr std::string_view kPassed = "passed";
inline constexpr std::string_view kFailed = "failed";
inline constexpr std::string_view kVoid = "void";
inline constexpr std::string_view kLeased = "leased";
}  // namespace serial_state

// The name the line knows a counter by: its prefix and one '#' per digit ("VT######"), or the
// prefix and "#*" for a counter without a fixed width. Stations of one line find their scheme
// by it; the step and the range are the database's.
std::wstring LineSchemeName(const SerialCounter& counter);
// A list is known by its file's name ("list serials.txt"): the stations hold the same file, the
// line holds its serials in order (trelvik_list).
std::wstring LineSchemeName(const SerialScheme& scheme);

// One record as the line keeps it: the log's record, the station's identifier for it (which
// makes a second upload harmless) and the job it was made for, with the scheme of its serial.
struct LineRecord {
    std::string recordId;
    std::wstring job;
    std::wstring scheme;
    ProductionRecord record;
};
// A new identifier for a record: 128 random bits in hexadecimal.
std::string NewRecordId();

// A value for the line: valid UTF-8, a file name's stray bytes as U+FFFD (no engine takes them
// as text, and the record would be refused for ever, holding up the spool behind it).
std::string LineText(std::wstring_view text);
// A column read back as a number: digits only; nullopt for NULL, empty or anything else.
std::optional<int64_t> LineNumber(const std::optional<std::string>& text);

class LineDatabase {
  public:
    // Loads the driver manager and connects; null with the words why (secrets masked).
    static std::unique_ptr<LineDatabase> Open(const LineCredentials& credentials,
                                              std::wstring* problem, bool* unreachable = nullptr);
    LineDatabase(std::unique_ptr<OdbcConnection> connection, const LineDialect& dialect);

    const LineDialect& Dialect() const { return dialect_; }
    OdbcConnection& Connection() { return *connection_; }

    enum class InitOutcome { Made, AlreadyThere, SchemeDiffers, Failed };
    struct InitAnswer {
        InitOutcome outcome = InitOutcome::Failed;
        std::wstring detail;
    };
    // Makes the tables that are missing and records the scheme as the line's: a counter's
    // settings, or a list with its serials (LoadList). A scheme of that name that differs (a
    // counter's prefix, digits, step or last serial; a list for a counter) is left as it is.
    InitAnswer Initialise(const SerialScheme& scheme);
    // Appends the list's serials that the line's list of that name does not hold yet, after
    // those it holds, in one transaction; `added` gets how many.
    InitAnswer LoadList(const SerialList& list, int64_t* added);

    enum class ReserveOutcome { Reserved, UsedUp, NoScheme, Failed };
    struct ReserveAnswer {
        ReserveOutcome outcome = ReserveOutcome::Failed;
        std::wstring serial;
        SqlProblem problem;
    };
    // In one transaction: the scheme's row locked, its next serial taken for the station as
    // "reserved", the counter moved past it. The unique key (scheme, serial) is the last guard: a
    // serial that is already in the table is passed over, never handed out twice.
    // `state` is "reserved" for a unit now, "leased" for a serial a station keeps ahead.
    ReserveAnswer ReserveSerial(const std::wstring& scheme, const std::wstring& station,
                                std::string_view state = serial_state::kReserved);
    // A reserved or leased serial that was never written to a controller: void, and never
    // handed out again.
    bool VoidSerial(const std::wstring& scheme, const std::wstring& serial);
    // Every serial still leased to the station: void. How many, or nullopt when the database
    // refused.
    std::optional<int64_t> VoidLeases(const std::wstring& scheme, const std::wstring& station);
    // An approved job: the image's digest and size, the target and the scheme it is for.
    struct Job {
        std::string sha256;
        int64_t size = 0;
        std::wstring target;
        std::wstring scheme;
        bool operator==(const Job&) const = default;
    };
    // Records the job under its name; a name already approved for another image, target or
    // scheme is left as it is (SchemeDiffers).
    InitAnswer ApproveJob(const std::wstring& name, const Job& job, const std::wstring& program,
                          const std::wstring& station);
    // The job of that name; nullopt when the line has none (`problem` empty) or the database
    // could not be asked (`problem` says why).
    std::optional<Job> FindJob(const std::wstring& name, SqlProblem* problem);

    // The end of every unit (a program record that passed, failed or was stopped) recorded at
    // or after `since` (a date or time as the records write it; empty: all).
    std::optional<std::vector<UnitEnd>> UnitEnds(const std::wstring& since, SqlProblem* problem);

    // The record, once (its record_id already there is passed over), and for a unit's last
    // record the serial's state, in one transaction.
    SqlResult Upload(const LineRecord& record);

  private:
    std::unique_ptr<OdbcConnection> connection_;
    const LineDialect& dialect_;
};

}  // namespace trelvik
