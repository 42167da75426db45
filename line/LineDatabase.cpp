/*
 * Hands out production serials and stores production records over one ODBC connection, with the
 * engine's differences in SQL taken from a dialect. Open connects and picks the dialect;
 * Initialise, or LoadList for a list, must have stored a scheme before ReserveSerial can draw on
 * it. Each reservation moves the scheme's next_number and adds a row to trelvik_serial, whose
 * state VoidSerial, VoidLeases or Upload later settles. Updates out of "reserved" or "leased" name
 * the expected old state in their WHERE clause, so a settled serial keeps its state. Methods that
 * open a transaction roll it back before they return on a failed statement.
 */
#include "line/LineDatabase.h"

#include <array>
#include <chrono>
#include <random>
#include <unordered_set>

#include "platform/Text.h"

namespace trelvik {

namespace {

// The state a unit's last record leaves its serial in; nothing for every other record.
std::optional<std::string_view> SerialStateAfter(const ProductionRecord& record) {
    // With nullopt Upload leaves trelvik_serial untouched: a started unit's serial stays reserved
    // or leased until the record of its end arrives.
    if (record.operation != L"program" || record.serial.empty()) {
        return std::nullopt;
    }
    if (record.outcome == outcome::kPassed) {
        return serial_state::kPassed;
    }
    // A stopped unit may hold part of the image: its serial is as spent as a failed one's.
    if (record.outcome == outcome::kFailed || record.outcome == outcome::kStopped) {
        return serial_state::kFailed;
    }
    return std::nullopt;
}

// Rows are read by position: row[0] is kind, row[3] next_number and row[5] last_number, so a new
// column order must be carried into Initialise, LoadList and ReserveSerial together. The WHERE
// clause stays last because LoadList and ReserveSerial append " FOR UPDATE" to this text.
constexpr std::string_view kSelectScheme =
    "SELECT kind, prefix, digits, next_number, step, last_number FROM trelvik_scheme "
    "WHERE name = ?";

}  // namespace

// Step, next and last serial are not in the name, so two counters that differ in them share one
// row, and Initialise has to compare step and last. The name can be ambiguous too: prefix "A#"
// with one digit and prefix "A" with two both give "A##", which is why prefix and digits are
// compared as well.
std::wstring LineSchemeName(const SerialCounter& counter) {
    return counter.prefix + (counter.digits > 0 ? std::wstring(counter.digits, L'#') : L"#*");
}

std::wstring LineSchemeName(const SerialScheme& scheme) {
    if (const auto* counter = std::get_if<SerialCounter>(&scheme)) {
        return LineSchemeName(*counter);
    }
    const std::wstring& path = std::get<SerialList>(scheme).path;
    // Both separators count, so "C:\line\serials.txt" and "/srv/serials.txt" both become "list
    // serials.txt". Files of one name in different folders therefore feed the same list.
    const size_t slash = path.find_last_of(L"/\\");
    return L"list " + (slash == std::wstring::npos ? path : path.substr(slash + 1));
}

std::string LineText(std::wstring_view text) {
    return Utf8Of(text);
}

std::optional<int64_t> LineNumber(const std::optional<std::string>& text) {
    if (!text || text->empty()) {
        return std::nullopt;
    }
    const std::optional<uint64_t> value = ParseSettingNumber(platform::NativeToWide(*text));
    // Numbers go to the database as int64_t, so anything above 9223372036854775807 is refused
    // here; the cast below would otherwise turn it negative.
    if (!value || *value > static_cast<uint64_t>(INT64_MAX)) {
        return std::nullopt;
    }
    return static_cast<int64_t>(*value);
}

std::string NewRecordId() {
    std::random_device device;
    // The clock is mixed in because the standard lets random_device be deterministic; two runs
    // then still start from different seeds.
    std::seed_seq seed{
        device(), device(), device(), device(),
        static_cast<unsigned>(std::chrono::steady_clock::now().time_since_epoch().count())};
    std::mt19937_64 generator(seed);
    static constexpr char kHex[] = "0123456789abcdef";
    std::string id;
    // Two 64-bit words give 16 digits each, 32 characters in all. The lowest four bits come out
    // first: a word ending in 0x1F starts with "f1". The order has no meaning, as the text serves
    // only as an identifier.
    for (int word = 0; word < 2; ++word) {
        uint64_t bits = generator();
        for (int i = 0; i < 16; ++i, bits >>= 4) {
            id += kHex[bits & 0xF];
        }
    }
    return id;
}

// `problem` must point to a string, since each failure writes to it; `unreachable` may be null. It
// turns true only when the connection attempt itself reports a lost connection. A driver manager
// that does not load or an unknown engine leaves it false, so a caller can tell an outage from a
// wrong setup.
std::unique_ptr<LineDatabase> LineDatabase::Open(const LineCredentials& credentials,
                                                 std::wstring* problem, bool* unreachable) {
    if (unreachable != nullptr) {
        *unreachable = false;
    }
    std::wstring reason;
    std::shared_ptr<const OdbcDriverManager> manager = OdbcDriverManager::Load(&reason);
    if (!manager) {
        *problem = reason;
        return nullptr;
    }
    SqlProblem refused;
    std::unique_ptr<OdbcConnection> connection = OdbcConnection::Connect(
        manager, credentials.connectionString, credentials.secrets, &refused);
    if (!connection) {
        if (unreachable != nullptr) {
            *unreachable = refused.ConnectionLost();
        }
        *problem = refused.Text();
        return nullptr;
    }
    const std::string dbms = connection->DbmsName();
    const LineDialect* dialect = DialectForDbms(dbms);
    if (dialect == nullptr) {
        *problem = L"the engine \"" + platform::NativeToWide(dbms) +
                   L"\" is none the line knows (PostgreSQL, MariaDB)";
        return nullptr;
    }
    // The database object keeps a reference to the dialect, not a copy, so the dialect has to
    // outlive it.
    return std::make_unique<LineDatabase>(std::move(connection), *dialect);
}

LineDatabase::LineDatabase(std::unique_ptr<OdbcConnection> connection, const LineDialect& dialect)
    : connection_(std::move(connection)), dialect_(dialect) {}

// The tables come first because the scheme is read from one of them. A counter is then looked up
// by name and inserted when absent; otherwise the stored row is only compared, and no path here
// updates it.
LineDatabase::InitAnswer LineDatabase::Initialise(const SerialScheme& serials) {
    for (std::string_view statement : dialect_.createTables) {
        if (SqlResult made = connection_->Execute(statement); !made.ok) {
            return {InitOutcome::Failed, made.problem.Text()};
        }
    }
    // A list is handed over whole to LoadList, which runs its own transaction. The number of added
    // serials is dropped here; Made or AlreadyThere tells the caller enough.
    if (const auto* list = std::get_if<SerialList>(&serials)) {
        int64_t added = 0;
        return LoadList(*list, &added);
    }
    const SerialCounter& counter = std::get<SerialCounter>(serials);
    const std::string name = LineText(LineSchemeName(counter));
    const std::array<SqlValue, 1> key{name};
    SqlResult found = connection_->Execute(kSelectScheme, key);
    if (!found.ok) {
        return {InitOutcome::Failed, found.problem.Text()};
    }
    if (found.rows.empty()) {
        std::vector<SqlValue> scheme{name,
                                     std::string("counter"),
                                     LineText(counter.prefix),
                                     int64_t{counter.digits},
                                     static_cast<int64_t>(counter.next),
                                     static_cast<int64_t>(counter.step)};
        // A counter without a last serial is stored with no last_number. It reads back as nullopt,
        // which the comparison below expects and which ReserveSerial takes as no upper limit.
        if (counter.last) {
            scheme.emplace_back(static_cast<int64_t>(*counter.last));
        } else {
            scheme.emplace_back(std::monostate{});
        }
        SqlResult inserted = connection_->Execute(
            "INSERT INTO trelvik_scheme (name, kind, prefix, digits, next_number, step, "
            "last_number) VALUES (?, ?, ?, ?, ?, ?, ?)",
            scheme);
        if (!inserted.ok) {
            return {InitOutcome::Failed, inserted.problem.Text()};
        }
        return {InitOutcome::Made, L""};
    }
    // "Next Serial" is where this station's counter stands, not part of the scheme: the line's
    // counter has moved on since, and is not set back.
    const SqlRow& row = found.rows.front();
    // The columns are compared as optionals: a NULL kind, prefix, digits or step never equals a
    // setting, while a missing last_number equals a counter that has no last serial.
    const bool same = row[0] == std::optional<std::string>("counter") &&
                      row[1] == std::optional<std::string>(LineText(counter.prefix)) &&
                      LineNumber(row[2]) == int64_t{counter.digits} &&
                      LineNumber(row[4]) == static_cast<int64_t>(counter.step) &&
                      LineNumber(row[5]) == (counter.last ? std::optional<int64_t>(*counter.last)
                                                          : std::optional<int64_t>());
    if (!same) {
        return {InitOutcome::SchemeDiffers, L"the line already holds the scheme " +
                                                LineSchemeName(counter) +
                                                L" with another step or range; it is not changed"};
    }
    return {InitOutcome::AlreadyThere, L""};
}

// The file's serials are merged into the stored list. With A and B held at positions 0 and 1, a
// file of B, C, C, D adds C at 2 and D at 3, and `added` becomes 2. A serial that is gone from the
// file stays in the table.
LineDatabase::InitAnswer LineDatabase::LoadList(const SerialList& list, int64_t* added) {
    *added = 0;
    const std::string name = LineText(LineSchemeName(SerialScheme(list)));
    const std::array<SqlValue, 1> key{name};
    if (SqlResult begun = connection_->Begin(); !begun.ok) {
        return {InitOutcome::Failed, begun.problem.Text()};
    }
    // For failures after Begin: the rollback ends the transaction and releases the row lock,
    // leaving the connection ready for the next Begin.
    auto fail = [&](const SqlResult& result) {
        connection_->Rollback();
        return InitAnswer{InitOutcome::Failed, result.problem.Text()};
    };
    // The scheme's row locked first: two loads of one list do not interleave their positions.
    SqlResult found = connection_->Execute(std::string(kSelectScheme) + " FOR UPDATE", key);
    if (!found.ok) {
        return fail(found);
    }
    bool made = false;
    if (found.rows.empty()) {
        // For a list, next_number is a position and not a serial: it starts at 0 and moves by 1.
        // Serials appended to a used-up list are therefore handed out next: after positions 0 to 2
        // are taken it stands at 3, where the first new one lands.
        const std::array<SqlValue, 6> scheme{name,       std::string("list"), std::string(),
                                             int64_t{0}, int64_t{0},          int64_t{1}};
        SqlResult inserted = connection_->Execute(
            "INSERT INTO trelvik_scheme (name, kind, prefix, digits, next_number, step, "
            "last_number) VALUES (?, ?, ?, ?, ?, ?, NULL)",
            scheme);
        if (!inserted.ok) {
            return fail(inserted);
        }
        made = true;
    } else if (found.rows.front()[0] != std::optional<std::string>("list")) {
        connection_->Rollback();
        return {InitOutcome::SchemeDiffers,
                L"the line already holds a counter named " + LineSchemeName(SerialScheme(list))};
    }
    // Read after the scheme's row is locked, so that the positions computed from it are still
    // right when the new rows go in.
    SqlResult held = connection_->Execute(
        "SELECT serial, list_position FROM trelvik_list WHERE scheme = ?", key);
    if (!held.ok) {
        return fail(held);
    }
    std::unordered_set<std::string> known;
    int64_t position = 0;
    for (const SqlRow& row : held.rows) {
        known.insert(row[0].value_or(""));
        // One past the highest position rather than the row count: positions 0, 1 and 4 give 5,
        // where a count of 3 would end up on the occupied 4. An empty list starts at 0.
        position = std::max(position, LineNumber(row[1]).value_or(0) + 1);
    }
    for (const std::wstring& serial : list.serials) {
        std::string text = LineText(serial);
        // One insert both looks the serial up and remembers it, so a duplicate within the file is
        // skipped like one already stored, and neither uses up a position.
        if (!known.insert(text).second) {
            continue;
        }
        const std::array<SqlValue, 3> row{name, position++, std::move(text)};
        if (SqlResult inserted = connection_->Execute(
                "INSERT INTO trelvik_list (scheme, list_position, serial) VALUES (?, ?, ?)", row);
            !inserted.ok) {
            return fail(inserted);
        }
        ++*added;
    }
    if (SqlResult committed = connection_->Commit(); !committed.ok) {
        return {InitOutcome::Failed, committed.problem.Text()};
    }
    // A newly made scheme row counts as Made even when the list brought no serials.
    return {made || *added > 0 ? InitOutcome::Made : InitOutcome::AlreadyThere, L""};
}

// The dialect's single statement is tried first, if it has one; whatever that cannot settle goes
// to the locked transaction below. Reserved is returned only with a serial in the answer. Failed
// is the default outcome, so the early returns that set only `problem` report a failure.
LineDatabase::ReserveAnswer LineDatabase::ReserveSerial(const std::wstring& scheme,
                                                        const std::wstring& station,
                                                        std::string_view state) {
    ReserveAnswer answer;
    const std::string name = LineText(scheme);
    if (!dialect_.reserveCounter.empty()) {
        // The name is bound twice because the statement's placeholders are filled by position.
        const std::array<SqlValue, 4> values{name, name, LineText(station), std::string(state)};
        SqlResult taken = connection_->Execute(dialect_.reserveCounter, values);
        if (taken.ok && !taken.rows.empty() && taken.rows.front()[0]) {
            answer.outcome = ReserveOutcome::Reserved;
            answer.serial = platform::NativeToWide(*taken.rows.front()[0]);
            return answer;
        }
        // A broken constraint is not final here: it falls through to the loop, which can step over
        // the taken serial. Any other error ends the call.
        if (!taken.ok && !taken.problem.ConstraintViolated()) {
            answer.problem = taken.problem;
            return answer;
        }
        // No row: a list, a used-up counter or no scheme; a serial already taken: the counter
        // is moved past it. The statements below tell which and do what is needed.
    }
    // A serial already in the table (written by hand, or by a program of another version) is
    // passed over; a few in a row mean something else is wrong.
    for (int attempt = 0; attempt < 8; ++attempt) {
        // Each try is a transaction of its own, since a broken constraint must be rolled back
        // before work can go on; PostgreSQL refuses further statements in a transaction that has
        // failed. If all eight tries meet a taken serial, the answer is Failed with the last
        // constraint error.
        if (SqlResult begun = connection_->Begin(); !begun.ok) {
            answer.problem = begun.problem;
            return answer;
        }
        const std::array<SqlValue, 1> key{name};
        SqlResult found = connection_->Execute(std::string(kSelectScheme) + " FOR UPDATE", key);
        if (!found.ok || found.rows.empty()) {
            connection_->Rollback();
            answer.outcome = found.ok ? ReserveOutcome::NoScheme : ReserveOutcome::Failed;
            answer.problem = found.problem;
            return answer;
        }
        const SqlRow& row = found.rows.front();
        SerialCounter counter;
        counter.prefix = platform::NativeToWide(row[1].value_or(""));
        counter.digits = static_cast<int>(LineNumber(row[2]).value_or(0));
        const std::optional<int64_t> next = LineNumber(row[3]);
        counter.step = static_cast<uint64_t>(LineNumber(row[4]).value_or(1));
        const std::optional<int64_t> last = LineNumber(row[5]);
        std::optional<std::wstring> serial;
        if (row[0] == std::optional<std::string>("list")) {
            // A list's next serial is the one at its position; past the last there is none.
            if (next) {
                const std::array<SqlValue, 2> at{name, *next};
                SqlResult listed = connection_->Execute(
                    "SELECT serial FROM trelvik_list WHERE scheme = ? AND list_position = ?", at);
                if (!listed.ok) {
                    connection_->Rollback();
                    answer.problem = listed.problem;
                    return answer;
                }
                if (!listed.rows.empty() && listed.rows.front()[0]) {
                    serial = platform::NativeToWide(*listed.rows.front()[0]);
                }
            }
        } else if (next) {
            serial = FormatSerial(counter, static_cast<uint64_t>(*next));
        }
        // The last serial is included: with next 498, step 5 and last 500, serial 498 is handed
        // out and 503 is stored, and the following call finds 503 > 500. A list has no last_number
        // and ends when no row stands at its position. The rollback leaves next_number as it was
        // and frees the row for other stations.
        if (!next || !serial || (last && *next > *last)) {
            connection_->Rollback();
            answer.outcome = ReserveOutcome::UsedUp;
            return answer;
        }
        // The move and the new serial row are committed together, so no station can see the
        // counter advanced without the serial recorded. The insert is skipped when the update
        // failed, and that update's problem is then the one handled below.
        const std::array<SqlValue, 2> moved{*next + static_cast<int64_t>(counter.step), name};
        SqlResult advanced =
            connection_->Execute("UPDATE trelvik_scheme SET next_number = ? WHERE name = ?", moved);
        const std::array<SqlValue, 4> taken{name, LineText(*serial), LineText(station),
                                            std::string(state)};
        SqlResult inserted = advanced.ok ? connection_->Execute(
                                               "INSERT INTO trelvik_serial (scheme, serial, "
                                               "station, state) VALUES (?, ?, ?, ?)",
                                               taken)
                                         : advanced;
        if (inserted.ok) {
            SqlResult committed = connection_->Commit();
            if (!committed.ok) {
                answer.problem = committed.problem;
                return answer;
            }
            // Set only after the commit succeeded: a serial must not reach a unit while its row
            // could still be undone.
            answer.outcome = ReserveOutcome::Reserved;
            answer.serial = *serial;
            return answer;
        }
        connection_->Rollback();
        if (!inserted.problem.ConstraintViolated()) {
            answer.problem = inserted.problem;
            return answer;
        }
        // The serial is taken: the counter moves past it on its own, and the next try takes
        // the one after.
        connection_->Execute("UPDATE trelvik_scheme SET next_number = ? WHERE name = ?", moved);
        answer.problem = inserted.problem;
    }
    return answer;
}

// True means that the statement ran, not that a row changed: a serial that is unknown, or already
// passed, failed or void, is left alone and still gives true.
bool LineDatabase::VoidSerial(const std::wstring& scheme, const std::wstring& serial) {
    const std::array<SqlValue, 5> values{std::string(serial_state::kVoid), LineText(scheme),
                                         LineText(serial), std::string(serial_state::kReserved),
                                         std::string(serial_state::kLeased)};
    return connection_
        ->Execute(
            "UPDATE trelvik_serial SET state = ? WHERE scheme = ? AND serial = ? AND "
            "(state = ? OR state = ?)",
            values)
        .ok;
}

std::optional<int64_t> LineDatabase::VoidLeases(const std::wstring& scheme,
                                                const std::wstring& station) {
    const std::array<SqlValue, 4> values{std::string(serial_state::kVoid), LineText(scheme),
                                         LineText(station), std::string(serial_state::kLeased)};
    const SqlResult voided = connection_->Execute(
        "UPDATE trelvik_serial SET state = ? WHERE scheme = ? AND station = ? AND state = ?",
        values);
    // An ODBC driver may report -1 when it does not know the row count; that is returned as 0, so
    // nullopt remains the only sign of a refusal.
    return voided.ok ? std::optional<int64_t>(std::max<int64_t>(voided.affected, 0)) : std::nullopt;
}

// The record goes in first and the serial's state second, under one commit, so that the database
// never shows a finished unit's record beside a serial still open because of a failure halfway. A
// failed result means the upload can be repeated with the same recordId.
SqlResult LineDatabase::Upload(const LineRecord& line) {
    if (SqlResult begun = connection_->Begin(); !begun.ok) {
        return begun;
    }
    std::vector<SqlValue> values{line.recordId, LineText(line.job)};
    // The values follow insertRecord's placeholders by position: identifier, job, then the
    // record's fields in the order of kRecordFields. A change to that list has to be matched in
    // each dialect's statement.
    for (std::wstring ProductionRecord::*field : kRecordFields) {
        values.emplace_back(LineText(line.record.*field));
    }
    SqlResult inserted = connection_->Execute(dialect_.insertRecord, values);
    if (!inserted.ok) {
        connection_->Rollback();
        return inserted;
    }
    // A serial with no open row in the scheme, such as a void one, matches nothing in the update;
    // that is no error, and the record is still committed.
    if (const std::optional<std::string_view> state = SerialStateAfter(line.record)) {
        // Only a reserved or leased serial moves: a repeated upload finds it moved already.
        const std::array<SqlValue, 6> moved{std::string(*state),
                                            line.recordId,
                                            LineText(line.scheme),
                                            LineText(line.record.serial),
                                            std::string(serial_state::kReserved),
                                            std::string(serial_state::kLeased)};
        SqlResult updated = connection_->Execute(
            "UPDATE trelvik_serial SET state = ?, record_id = ? WHERE scheme = ? AND serial = ? "
            "AND (state = ? OR state = ?)",
            moved);
        if (!updated.ok) {
            connection_->Rollback();
            return updated;
        }
    }
    return connection_->Commit();
}

}  // namespace trelvik
