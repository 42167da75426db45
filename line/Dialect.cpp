#include "line/Dialect.h"

namespace trelvik {

namespace {

// The production log's 16 columns under the same names, with the station's record_id and the
// job. "time", "file" and "result" are words of SQL, so every column is quoted the engine's way.
constexpr LineDialect kPostgreSql{
    LineEngine::PostgreSql,
    "PostgreSQL",
    "\"time\"",
    {
        "CREATE TABLE IF NOT EXISTS trelvik_scheme (name VARCHAR(255) PRIMARY KEY, "
        "kind VARCHAR(16) NOT NULL, prefix VARCHAR(255) NOT NULL, digits INTEGER NOT NULL, "
        "next_number BIGINT NOT NULL, step BIGINT NOT NULL, last_number BIGINT)",
        "CREATE TABLE IF NOT EXISTS trelvik_list (scheme VARCHAR(255) NOT NULL, list_position "
        "BIGINT NOT NULL, serial VARCHAR(255) NOT NULL, PRIMARY KEY (scheme, list_position), "
        "UNIQUE (scheme, serial))",
        "CREATE TABLE IF NOT EXISTS trelvik_job (name VARCHAR(255) PRIMARY KEY, sha256 "
        "VARCHAR(64) NOT NULL, size BIGINT NOT NULL, target VARCHAR(255) NOT NULL, scheme "
        "VARCHAR(255) NOT NULL, program VARCHAR(255) NOT NULL, station VARCHAR(255) NOT NULL, "
        "approved TIMESTAMP WITH TIME ZONE NOT NULL DEFAULT CURRENT_TIMESTAMP)",
        "CREATE TABLE IF NOT EXISTS trelvik_serial (scheme VARCHAR(255) NOT NULL, "
        "serial VARCHAR(255) NOT NULL, station VARCHAR(255) NOT NULL, state VARCHAR(16) NOT "
        "NULL, record_id VARCHAR(64), changed TIMESTAMP WITH TIME ZONE NOT NULL DEFAULT "
        "CURRENT_TIMESTAMP, UNIQUE (scheme, serial))",
        "CREATE TABLE IF NOT EXISTS trelvik_record (record_id VARCHAR(64) PRIMARY KEY, "
        "job TEXT NOT NULL, \"time\" TEXT NOT NULL, station TEXT NOT NULL, program TEXT NOT "
        "NULL, target TEXT NOT NULL, operation TEXT NOT NULL, \"file\" TEXT NOT NULL, "
        "file_crc32 TEXT NOT NULL, image_crc32 TEXT NOT NULL, serial TEXT NOT NULL, vid TEXT NOT "
        "NULL, pid TEXT NOT NULL, result_id TEXT NOT NULL, \"result\" TEXT NOT NULL, outcome "
        "TEXT NOT NULL, duration_ms TEXT NOT NULL, location TEXT NOT NULL)",
    },
    "INSERT INTO trelvik_record (record_id, job, \"time\", station, program, target, operation, "
    "\"file\", file_crc32, image_crc32, serial, vid, pid, result_id, \"result\", outcome, "
    "duration_ms, location) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?) "
    "ON CONFLICT (record_id) DO NOTHING",
    // The counter moves on and the serial is taken in one statement: the row lock is held for
    // it alone, not across the client's round trips. RETURNING sees the moved counter, WHERE
    // the one before; the serial is formatted as FormatSerial does (zero-padded to the digits,
    // none when the number has more).
    "WITH taken AS (UPDATE trelvik_scheme SET next_number = next_number + step WHERE name = ? "
    "AND kind = 'counter' AND (last_number IS NULL OR next_number <= last_number) AND (digits = "
    "0 OR LENGTH(CAST(next_number AS TEXT)) <= digits) RETURNING prefix || CASE WHEN digits = 0 "
    "THEN CAST(next_number - step AS TEXT) ELSE LPAD(CAST(next_number - step AS TEXT), digits, "
    "'0') END AS serial) INSERT INTO trelvik_serial (scheme, serial, station, state) SELECT ?, "
    "serial, ?, ? FROM taken RETURNING serial",
};

constexpr LineDialect kMariaDb{
    LineEngine::MariaDb,
    "MariaDB",
    "`time`",
    {
        "CREATE TABLE IF NOT EXISTS trelvik_scheme (name VARCHAR(255) PRIMARY KEY, "
        "kind VARCHAR(16) NOT NULL, prefix VARCHAR(255) NOT NULL, digits INTEGER NOT NULL, "
        "next_number BIGINT NOT NULL, step BIGINT NOT NULL, last_number BIGINT) "
        "ENGINE=InnoDB DEFAULT CHARSET=utf8mb4",
        "CREATE TABLE IF NOT EXISTS trelvik_list (scheme VARCHAR(255) NOT NULL, list_position "
        "BIGINT NOT NULL, serial VARCHAR(255) NOT NULL, PRIMARY KEY (scheme, list_position), "
        "UNIQUE (scheme, serial)) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4",
        "CREATE TABLE IF NOT EXISTS trelvik_job (name VARCHAR(255) PRIMARY KEY, sha256 "
        "VARCHAR(64) NOT NULL, size BIGINT NOT NULL, target VARCHAR(255) NOT NULL, scheme "
        "VARCHAR(255) NOT NULL, program VARCHAR(255) NOT NULL, station VARCHAR(255) NOT NULL, "
        "approved TIMESTAMP(3) NOT NULL DEFAULT CURRENT_TIMESTAMP(3)) ENGINE=InnoDB DEFAULT "
        "CHARSET=utf8mb4",
        "CREATE TABLE IF NOT EXISTS trelvik_serial (scheme VARCHAR(255) NOT NULL, "
        "serial VARCHAR(255) NOT NULL, station VARCHAR(255) NOT NULL, state VARCHAR(16) NOT "
        "NULL, record_id VARCHAR(64), changed TIMESTAMP(3) NOT NULL DEFAULT "
        "CURRENT_TIMESTAMP(3), UNIQUE (scheme, serial)) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4",
        "CREATE TABLE IF NOT EXISTS trelvik_record (record_id VARCHAR(64) PRIMARY KEY, "
        "job TEXT NOT NULL, `time` TEXT NOT NULL, station TEXT NOT NULL, program TEXT NOT NULL, "
        "target TEXT NOT NULL, operation TEXT NOT NULL, `file` TEXT NOT NULL, file_crc32 TEXT "
        "NOT NULL, image_crc32 TEXT NOT NULL, serial TEXT NOT NULL, vid TEXT NOT NULL, pid TEXT "
        "NOT NULL, result_id TEXT NOT NULL, `result` TEXT NOT NULL, outcome TEXT NOT NULL, "
        "duration_ms TEXT NOT NULL, location TEXT NOT NULL) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4",
    },
    // INSERT IGNORE would also pass over a value the column cannot take; only the key may.
    "INSERT INTO trelvik_record (record_id, job, `time`, station, program, target, operation, "
    "`file`, file_crc32, image_crc32, serial, vid, pid, result_id, `result`, outcome, "
    "duration_ms, location) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?) "
    "ON DUPLICATE KEY UPDATE record_id = record_id",
    // MariaDB has no UPDATE ... RETURNING: it takes the serial in a transaction of several.
    "",
};

}  // namespace

const LineDialect& DialectOf(LineEngine engine) {
    return engine == LineEngine::PostgreSql ? kPostgreSql : kMariaDb;
}

const LineDialect* DialectForDbms(std::string_view dbmsName) {
    if (dbmsName.starts_with("PostgreSQL")) {
        return &kPostgreSql;
    }
    // MariaDB Connector/ODBC names the engine after the server, which may answer as MySQL.
    if (dbmsName.starts_with("MariaDB") || dbmsName.starts_with("MySQL")) {
        return &kMariaDb;
    }
    return nullptr;
}

}  // namespace trelvik
