// What differs between the engines the line runs on, in one table: the statements whose text is
// not the same in PostgreSQL and MariaDB. Everything else is plain SQL shared by both.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace trelvik {

enum class LineEngine { PostgreSql, MariaDb };

struct LineDialect {
    LineEngine engine;
    std::string_view name;
    // The record's "time" column, quoted: a word of SQL in both.
    std::string_view timeColumn;
    // The tables, in the order they are made (IF NOT EXISTS: making them again changes nothing).
    std::array<std::string_view, 5> createTables;
    // A record with every column, "?" for each; a record_id already there is left as it is.
    std::string_view insertRecord;
    // A counter's next serial taken in one statement (the scheme's row locked only for it), with
    // the parameters scheme, scheme, station, state; it answers the serial, or no row when the
    // scheme is no counter or is used up. Empty: the engine takes it in several statements.
    std::string_view reserveCounter;
};

// The dialect of an engine, from the name the driver reports (SQLGetInfo's DBMS name); null for
// an engine the line does not know.
const LineDialect* DialectForDbms(std::string_view dbmsName);
const LineDialect& DialectOf(LineEngine engine);

}  // namespace trelvik
