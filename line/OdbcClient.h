// A small ODBC client over the driver manager loaded at run time: an environment, a connection
// and one statement at a time, each released by its owner. Values only ever travel as bound
// parameters, never inside the statement's text. Failures carry the SQLSTATE and the driver's
// message with every secret the connection was given masked out.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "line/OdbcApi.h"

namespace trelvik::platform {
class DynamicLibrary;
}

namespace trelvik {

// A parameter or nothing (SQL NULL). Text is UTF-8.
using SqlValue = std::variant<std::monostate, int64_t, std::string>;
// A row of a result, each column as text (UTF-8), nullopt for SQL NULL.
using SqlRow = std::vector<std::optional<std::string>>;

struct SqlProblem {
    std::string state;     // the SQLSTATE, "HY000" when the driver gave none
    std::wstring message;  // the driver's words, secrets masked
    // Class 08: the connection could not be made or was lost; the statement may be tried again
    // on a new one. HYT00/HYT01: a time-out, the same for our purposes.
    bool ConnectionLost() const;
    // Class 23: a constraint (the unique keys) refused the row.
    bool ConstraintViolated() const { return state.starts_with("23"); }
    std::wstring Text() const;  // "SQLSTATE 08001: ..."
};

struct SqlResult {
    bool ok = false;
    SqlProblem problem;
    std::vector<SqlRow> rows;
    int64_t affected = -1;  // rows changed, as the driver tells it
};

// The driver manager with its entry points bound.
class OdbcDriverManager {
  public:
    // Loads the host's driver manager; null with the reason when it cannot be loaded or lacks an
    // entry point.
    static std::shared_ptr<const OdbcDriverManager> Load(std::wstring* reason);
    // For tests: a table filled by the caller.
    OdbcDriverManager(std::unique_ptr<platform::DynamicLibrary> library,
                      const odbc::EntryPoints& api);
    ~OdbcDriverManager();
    const odbc::EntryPoints& Api() const { return api_; }

  private:
    std::unique_ptr<platform::DynamicLibrary> library_;
    odbc::EntryPoints api_;
};

class OdbcConnection {
  public:
    // Connects without a prompt. `secrets` are masked out of every message (the password).
    // Null with the problem when it fails.
    static std::unique_ptr<OdbcConnection> Connect(std::shared_ptr<const OdbcDriverManager> manager,
                                                   const std::string& connectionString,
                                                   std::vector<std::string> secrets,
                                                   SqlProblem* problem);
    ~OdbcConnection();
    OdbcConnection(const OdbcConnection&) = delete;
    OdbcConnection& operator=(const OdbcConnection&) = delete;

    // The engine's name as the driver reports it ("PostgreSQL", "MariaDB", "MySQL").
    std::string DbmsName() const;
    // One statement with its parameters bound in order ("?" marks), every row read as text.
    SqlResult Execute(std::string_view sql, std::span<const SqlValue> parameters = {});
    // Transactions: Begin turns autocommit off until Commit or Rollback ends it.
    SqlResult Begin();
    SqlResult Commit();
    void Rollback();

    // Not connected yet: Connect makes one.
    OdbcConnection(std::shared_ptr<const OdbcDriverManager> manager,
                   std::vector<std::string> secrets);

  private:
    SqlProblem ProblemOf(odbc::Small type, odbc::Handle handle) const;
    SqlResult EndTransaction(odbc::Small completion);

    std::shared_ptr<const OdbcDriverManager> manager_;
    std::vector<std::string> secrets_;
    odbc::Handle environment_ = nullptr;
    odbc::Handle connection_ = nullptr;
    bool connected_ = false;
};

// The driver's words on one line, as a script reads a message: line breaks, tabs and runs of
// blanks as one blank, none at either end.
std::wstring OneLine(std::wstring_view text);

// The text with every occurrence of each secret replaced by "***".
std::string MaskSecrets(std::string text, std::span<const std::string> secrets);

}  // namespace trelvik
