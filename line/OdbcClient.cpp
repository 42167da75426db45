#include "line/OdbcClient.h"

#include <cstring>

#include "platform/Library.h"
#include "platform/Text.h"

namespace trelvik {

namespace {

// A statement handle for one Execute: freed on every path.
class Statement {
  public:
    Statement(const odbc::EntryPoints& api, odbc::Handle connection) : api_(api) {
        if (!odbc::Succeeded(api_.SQLAllocHandle(odbc::kHandleStatement, connection, &handle_))) {
            handle_ = nullptr;
        }
    }
    ~Statement() {
        if (handle_ != nullptr) {
            api_.SQLFreeHandle(odbc::kHandleStatement, handle_);
        }
    }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    odbc::Handle Get() const { return handle_; }

  private:
    const odbc::EntryPoints& api_;
    odbc::Handle handle_ = nullptr;
};

// The bound parameters' buffers, which must outlive the statement's execution.
struct BoundValue {
    int64_t number = 0;
    std::string text;
    odbc::Len indicator = 0;
};

// A column's whole text, read in pieces: SQLGetData answers with "data truncated" until the last.
std::optional<std::optional<std::string>> ReadColumn(const odbc::EntryPoints& api,
                                                     odbc::Handle statement, odbc::USmall column) {
    std::string value;
    char piece[512];
    for (;;) {
        odbc::Len indicator = 0;
        const odbc::Return result =
            api.SQLGetData(statement, column, odbc::kCTypeChar, piece, sizeof piece, &indicator);
        if (result == odbc::kNoData) {
            return std::optional<std::string>(value);
        }
        if (!odbc::Succeeded(result)) {
            return std::nullopt;
        }
        if (indicator == odbc::kNullData) {
            return std::optional<std::string>();
        }
        const bool more =
            result == odbc::kSuccessWithInfo &&
            (indicator == odbc::kNoTotal || indicator >= static_cast<odbc::Len>(sizeof piece));
        value.append(piece, more ? sizeof piece - 1 : static_cast<size_t>(indicator));
        if (!more) {
            return std::optional<std::string>(value);
        }
    }
}

}  // namespace

std::wstring OneLine(std::wstring_view text) {
    std::wstring line;
    bool blank = false;
    for (wchar_t c : text) {
        const bool space = c == L'\n' || c == L'\r' || c == L'\t' || c == L' ';
        if (space) {
            blank = !line.empty();
            continue;
        }
        if (blank) {
            line += L' ';
            blank = false;
        }
        line += c;
    }
    return line;
}

bool SqlProblem::ConnectionLost() const {
    return state.starts_with("08") || state == "HYT00" || state == "HYT01";
}

std::wstring SqlProblem::Text() const {
    return L"SQLSTATE " + platform::NativeToWide(state) + L": " + message;
}

std::string MaskSecrets(std::string text, std::span<const std::string> secrets) {
    for (const std::string& secret : secrets) {
        if (secret.empty()) {
            continue;
        }
        for (size_t at = text.find(secret); at != std::string::npos;
             at = text.find(secret, at + 3)) {
            text.replace(at, secret.size(), "***");
        }
    }
    return text;
}

OdbcDriverManager::OdbcDriverManager(std::unique_ptr<platform::DynamicLibrary> library,
                                     const odbc::EntryPoints& api)
    : library_(std::move(library)), api_(api) {}

OdbcDriverManager::~OdbcDriverManager() = default;

std::shared_ptr<const OdbcDriverManager> OdbcDriverManager::Load(std::wstring* reason) {
    std::unique_ptr<platform::DynamicLibrary> library = platform::LoadOdbcDriverManager();
    if (!library) {
        *reason = std::wstring(platform::OdbcDriverManagerName()) + L" cannot be loaded (" +
                  platform::LastLoadError() + L")";
        return nullptr;
    }
    odbc::EntryPoints api;
    std::wstring missing;
    api.ForEach([&](const char* name, auto& slot) {
        void* address = library->Symbol(name);
        if (address == nullptr) {
            missing += (missing.empty() ? L"" : L", ") + platform::NativeToWide(name);
            return;
        }
        std::memcpy(&slot, &address, sizeof slot);
    });
    if (!missing.empty()) {
        *reason = std::wstring(platform::OdbcDriverManagerName()) + L" lacks " + missing;
        return nullptr;
    }
    return std::make_shared<const OdbcDriverManager>(std::move(library), api);
}

OdbcConnection::OdbcConnection(std::shared_ptr<const OdbcDriverManager> manager,
                               std::vector<std::string> secrets)
    : manager_(std::move(manager)), secrets_(std::move(secrets)) {}

OdbcConnection::~OdbcConnection() {
    const odbc::EntryPoints& api = manager_->Api();
    if (connected_) {
        // An open transaction ends with the connection: the engine rolls it back.
        api.SQLDisconnect(connection_);
    }
    if (connection_ != nullptr) {
        api.SQLFreeHandle(odbc::kHandleConnection, connection_);
    }
    if (environment_ != nullptr) {
        api.SQLFreeHandle(odbc::kHandleEnvironment, environment_);
    }
}

SqlProblem OdbcConnection::ProblemOf(odbc::Small type, odbc::Handle handle) const {
    SqlProblem problem{"HY000", L"the driver gave no reason"};
    odbc::Char state[6] = {};
    odbc::Integer native = 0;
    odbc::Char message[1024] = {};
    odbc::Small length = 0;
    if (handle != nullptr &&
        odbc::Succeeded(manager_->Api().SQLGetDiagRec(type, handle, 1, state, &native, message,
                                                      sizeof message, &length))) {
        problem.state.assign(reinterpret_cast<const char*>(state), 5);
        const std::string text(
            reinterpret_cast<const char*>(message),
            std::min<size_t>(static_cast<size_t>(std::max<odbc::Small>(length, 0)),
                             sizeof message - 1));
        problem.message = OneLine(platform::NativeToWide(MaskSecrets(text, secrets_)));
    }
    return problem;
}

std::unique_ptr<OdbcConnection> OdbcConnection::Connect(
    std::shared_ptr<const OdbcDriverManager> manager, const std::string& connectionString,
    std::vector<std::string> secrets, SqlProblem* problem) {
    auto connection = std::make_unique<OdbcConnection>(std::move(manager), std::move(secrets));
    const odbc::EntryPoints& api = connection->manager_->Api();
    if (!odbc::Succeeded(
            api.SQLAllocHandle(odbc::kHandleEnvironment, nullptr, &connection->environment_))) {
        connection->environment_ = nullptr;
        *problem = {"HY001", L"no ODBC environment could be made"};
        return nullptr;
    }
    api.SQLSetEnvAttr(connection->environment_, odbc::kAttributeOdbcVersion,
                      reinterpret_cast<void*>(odbc::kOdbcVersion3), 0);
    if (!odbc::Succeeded(api.SQLAllocHandle(odbc::kHandleConnection, connection->environment_,
                                            &connection->connection_))) {
        connection->connection_ = nullptr;
        *problem = connection->ProblemOf(odbc::kHandleEnvironment, connection->environment_);
        return nullptr;
    }
    // A server that does not answer must not hold a unit for the TCP time-out of minutes.
    api.SQLSetConnectAttr(connection->connection_, odbc::kAttributeLoginTimeout,
                          reinterpret_cast<void*>(intptr_t{5}), 0);
    std::string text = connectionString;
    odbc::Char completed[1024];
    odbc::Small completedLength = 0;
    const odbc::Return result = api.SQLDriverConnect(
        connection->connection_, nullptr, reinterpret_cast<odbc::Char*>(text.data()),
        static_cast<odbc::Small>(text.size()), completed, sizeof completed, &completedLength,
        odbc::kDriverNoPrompt);
    // The completed string may hold the password: it is overwritten, never kept.
    std::memset(completed, 0, sizeof completed);
    std::fill(text.begin(), text.end(), '\0');
    if (!odbc::Succeeded(result)) {
        *problem = connection->ProblemOf(odbc::kHandleConnection, connection->connection_);
        return nullptr;
    }
    connection->connected_ = true;
    return connection;
}

std::string OdbcConnection::DbmsName() const {
    char name[256] = {};
    odbc::Small length = 0;
    if (!odbc::Succeeded(manager_->Api().SQLGetInfo(connection_, odbc::kInfoDbmsName, name,
                                                    sizeof name, &length))) {
        return {};
    }
    return std::string(name);
}

SqlResult OdbcConnection::Execute(std::string_view sql, std::span<const SqlValue> parameters) {
    const odbc::EntryPoints& api = manager_->Api();
    SqlResult result;
    Statement statement(api, connection_);
    if (statement.Get() == nullptr) {
        result.problem = ProblemOf(odbc::kHandleConnection, connection_);
        return result;
    }
    std::vector<BoundValue> bound(parameters.size());
    for (size_t i = 0; i < parameters.size(); ++i) {
        BoundValue& value = bound[i];
        odbc::Return bind = odbc::kSuccess;
        const auto number = static_cast<odbc::USmall>(i + 1);
        if (const auto* integer = std::get_if<int64_t>(&parameters[i])) {
            value.number = *integer;
            value.indicator = 0;
            bind = api.SQLBindParameter(statement.Get(), number, odbc::kParameterInput,
                                        odbc::kCTypeSignedBigInt, odbc::kSqlBigInt, 0, 0,
                                        &value.number, 0, &value.indicator);
        } else {
            const auto* text = std::get_if<std::string>(&parameters[i]);
            value.text = text != nullptr ? *text : std::string();
            value.indicator =
                text != nullptr ? static_cast<odbc::Len>(value.text.size()) : odbc::kNullData;
            bind = api.SQLBindParameter(
                statement.Get(), number, odbc::kParameterInput, odbc::kCTypeChar, odbc::kSqlVarchar,
                std::max<size_t>(value.text.size(), 1), 0, value.text.data(),
                static_cast<odbc::Len>(value.text.size()), &value.indicator);
        }
        if (!odbc::Succeeded(bind)) {
            result.problem = ProblemOf(odbc::kHandleStatement, statement.Get());
            return result;
        }
    }
    std::string text(sql);
    const odbc::Return executed =
        api.SQLExecDirect(statement.Get(), reinterpret_cast<odbc::Char*>(text.data()),
                          static_cast<odbc::Integer>(text.size()));
    if (!odbc::Succeeded(executed) && executed != odbc::kNoData) {
        result.problem = ProblemOf(odbc::kHandleStatement, statement.Get());
        return result;
    }
    odbc::Len affected = -1;
    if (odbc::Succeeded(api.SQLRowCount(statement.Get(), &affected))) {
        result.affected = affected;
    }
    odbc::Small columns = 0;
    api.SQLNumResultCols(statement.Get(), &columns);
    while (columns > 0) {
        const odbc::Return fetched = api.SQLFetch(statement.Get());
        if (fetched == odbc::kNoData) {
            break;
        }
        if (!odbc::Succeeded(fetched)) {
            result.problem = ProblemOf(odbc::kHandleStatement, statement.Get());
            return result;
        }
        SqlRow row;
        for (odbc::Small column = 1; column <= columns; ++column) {
            std::optional<std::optional<std::string>> value =
                ReadColumn(api, statement.Get(), static_cast<odbc::USmall>(column));
            if (!value) {
                result.problem = ProblemOf(odbc::kHandleStatement, statement.Get());
                return result;
            }
            row.push_back(std::move(*value));
        }
        result.rows.push_back(std::move(row));
    }
    result.ok = true;
    return result;
}

SqlResult OdbcConnection::Begin() {
    SqlResult result;
    result.ok = odbc::Succeeded(manager_->Api().SQLSetConnectAttr(
        connection_, odbc::kAttributeAutocommit, reinterpret_cast<void*>(odbc::kAutocommitOff), 0));
    if (!result.ok) {
        result.problem = ProblemOf(odbc::kHandleConnection, connection_);
    }
    return result;
}

SqlResult OdbcConnection::EndTransaction(odbc::Small completion) {
    const odbc::EntryPoints& api = manager_->Api();
    SqlResult result;
    result.ok = odbc::Succeeded(api.SQLEndTran(odbc::kHandleConnection, connection_, completion));
    if (!result.ok) {
        result.problem = ProblemOf(odbc::kHandleConnection, connection_);
    }
    api.SQLSetConnectAttr(connection_, odbc::kAttributeAutocommit,
                          reinterpret_cast<void*>(odbc::kAutocommitOn), 0);
    return result;
}

SqlResult OdbcConnection::Commit() {
    return EndTransaction(odbc::kCommit);
}

void OdbcConnection::Rollback() {
    // A rollback that fails leaves nothing to keep: the engine drops the transaction with the
    // connection, which the caller gives up after a failure anyway.
    EndTransaction(odbc::kRollback);
}

}  // namespace trelvik
