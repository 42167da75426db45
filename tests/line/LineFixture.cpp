/*
 * Gives each line test a database of its own on real servers and takes it away afterwards. SetUp
 * reads the servers' ports and passwords from servers.env, creates the database under a random
 * name and puts the password in the environment, where the programs that AddStation's stations run
 * will look for it. The tests then drive those programs and check the outcome with Query and
 * Count, which go to the database directly. TearDown removes the stations first, then the
 * database, then the accounts made for the test. The instantiations at the end run every test of
 * both fixtures once per engine.
 */
#include "tests/line/LineFixture.h"

#include <cstdlib>
#include <fstream>
#include <random>

#include "core/BuildTarget.h"
#include "platform/Process.h"
#include "platform/Text.h"
#include "targets/DevTypeInfo.h"

namespace trelvik::testing {

namespace {

// The suite's servers; $TRELVIK_LINE_SERVERS names others (servers started by hand).
std::filesystem::path ServersFolderOf(const char* suite) {
    const char* folder = std::getenv("TRELVIK_LINE_SERVERS");
    // Only an unset variable falls back to the suite's folder; one that is set takes precedence
    // for both fixtures.
    return folder != nullptr ? std::filesystem::path(folder) : std::filesystem::path(suite);
}

// The digits are lower case, and names built from them depend on that: PostgreSQL folds unquoted
// names to lower case, so the name in CREATE DATABASE and the one in the connection string stay
// the same.
std::string Hex(size_t digits) {
    std::random_device device;
    std::string text;
    while (text.size() < digits) {
        text += "0123456789abcdef"[device() % 16];
    }
    return text;
}

}  // namespace

int StatusOf(uint32_t id) {
    return platform::ExitStatusFor(id);
}

// Takes off every trailing line end, not just one: "LN000001\r\n\n" becomes "LN000001". Line ends
// inside the text stay.
std::string Trimmed(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) {
        text.pop_back();
    }
    return text;
}

std::vector<std::string> Station::Command(const std::vector<std::string>& arguments) const {
    // env takes assignments only before the program's name, so the order of these three is fixed;
    // the arguments follow them.
    std::vector<std::string> argv{"/usr/bin/env", "TRELVIK_SIM_DIR=" + sim->StateFolder().string(),
                                  folder->Program()};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return argv;
}

ProgramResult Station::Run(const std::vector<std::string>& arguments) const {
    return sim->Run(Command(arguments));
}

// Decodes the serial from the simulator's flash rather than from the program's output, so a test
// can check what a refused run left on the controller.
std::wstring Station::ControllerSerial() const {
    std::unique_ptr<CDevTypeInfo> target = MakeDevTypeInfo(kTargetFlashUsb);
    std::vector<uint8_t> flash = sim->Memory(0, "flash");
    return target->GetSerialNumber(flash);
}

std::filesystem::path LineFixture::ServersFolder() const {
    return ServersFolderOf(TRELVIK_LINE_SERVERS_FOLDER);
}

std::filesystem::path LineRestartFixture::ServersFolder() const {
    return ServersFolderOf(TRELVIK_LINE_RESTART_SERVERS_FOLDER);
}

// A failed assertion here skips the test's body, but GoogleTest still calls TearDown, which then
// meets whatever was set up so far.
void LineFixture::SetUp() {
    std::ifstream env(ServersFolder() / "servers.env");
    ASSERT_TRUE(env) << "no servers.env in " << ServersFolder()
                     << ": the suite's line_servers_start starts them";
    std::string line;
    while (std::getline(env, line)) {
        // Splits at the first equals sign, so a value may hold others: "PG_PASSWORD=a=b" gives the
        // key PG_PASSWORD and the value "a=b". Lines without one are passed over.
        const size_t equals = line.find('=');
        if (equals != std::string::npos) {
            servers_[line.substr(0, equals)] = line.substr(equals + 1);
        }
    }
    // A key that servers.env lacks comes back from the map as an empty string, which the assertion
    // below catches for the port.
    port_ = servers_[std::string(GetParam().prefix) + "_PORT"];
    password_ = servers_[std::string(GetParam().prefix) + "_PASSWORD"];
    ASSERT_FALSE(port_.empty());
    databaseName_ = "line_" + Hex(12);
    // The test's database does not exist yet, so this connection goes to the engine's
    // administrative one.
    std::unique_ptr<OdbcConnection> admin = Connect(GetParam().adminDatabase);
    ASSERT_TRUE(admin);
    const SqlResult made = admin->Execute("CREATE DATABASE " + databaseName_);
    ASSERT_TRUE(made.ok) << platform::WideToNative(made.problem.Text());
    // The stations' programs find it where a station would: in the environment.
    SetEnvironment("TRELVIK_LINE_PASSWORD", password_);
}

void LineFixture::TearDown() {
    while (!stations_.empty()) {
        stations_.pop_back();
    }
    // Connects outside the test's database, because PostgreSQL does not drop a database that a
    // session is connected to.
    if (std::unique_ptr<OdbcConnection> admin = Connect(GetParam().adminDatabase)) {
        // Left behind, they cost room in the suite's own server folder only.
        admin->Execute("DROP DATABASE " + databaseName_);
        // After the database, since PostgreSQL refuses to drop a role while grants on its tables
        // still name it.
        for (const std::string& account : accounts_) {
            admin->Execute(IsPostgreSql() ? "DROP ROLE " + account
                                          : "DROP USER '" + account + "'@'127.0.0.1'");
        }
    }
}

// Tests edit this text: one replaces "Uid=trelvik" with a station's account, others append
// ";Pwd=...". Keep that key as it is and the end without a semicolon.
std::string LineFixture::Database() const {
    return std::string("Driver={") + GetParam().driver + "};Server=127.0.0.1;Port=" + port_ +
           ";Database=" + databaseName_ + ";Uid=trelvik";
}

// An empty password stands for the fixture's own. A failure marks the test as failed without
// ending it and returns null, so callers check the pointer.
std::unique_ptr<OdbcConnection> LineFixture::Connect(const std::string& database,
                                                     const std::string& user,
                                                     const std::string& password) const {
    std::wstring reason;
    std::shared_ptr<const OdbcDriverManager> manager = OdbcDriverManager::Load(&reason);
    EXPECT_TRUE(manager) << platform::WideToNative(reason);
    if (!manager) {
        return nullptr;
    }
    std::string text = std::string("Driver={") + GetParam().driver +
                       "};Server=127.0.0.1;Port=" + port_ + ";Uid=" + user +
                       ";Pwd=" + (password.empty() ? password_ : password);
    if (!database.empty()) {
        text += ";Database=" + database;
    }
    SqlProblem problem;
    std::unique_ptr<OdbcConnection> connection =
        OdbcConnection::Connect(manager, text, {password_, password}, &problem);
    EXPECT_TRUE(connection) << platform::WideToNative(problem.Text());
    return connection;
}

// The extra text comes last, still inside the line's section: "Job=J-7\r\n" becomes a setting of
// the line, while text that begins with "[Trelvik Log]" opens a section of its own. It must bring
// its own line ends. With these counter settings the first unit gets LN000001.
std::string LineFixture::Configuration(const std::string& station, const std::string& extraLine,
                                       const std::string& database) const {
    return "[Trelvik Production]\r\nSerial Prefix=LN\r\nSerial Digits=6\r\nNext Serial=1\r\n"
           "[Trelvik Line]\r\nDatabase=" +
           (database.empty() ? Database() : database) + "\r\nStation=" + station + "\r\n" +
           extraLine;
}

// The reference stays valid when more stations are added, because the vector holds pointers and
// only those move.
Station& LineFixture::AddStation(const std::string& name, const std::string& configuration) {
    auto station = std::make_unique<Station>();
    station->sim = std::make_unique<SimFixture>();
    station->folder = std::make_unique<ProgramFolder>();
    station->name = name;
    // Only the first station reads its controller; later ones get a copy of the same image.
    if (image_.empty()) {
        // Before the station joins the line: this read is the test's, not the line's.
        const ProgramResult read = station->Run({"-R", station->folder->PathOf("image.bin")});
        EXPECT_EQ(read.status, 0) << read.standardError;
        image_ = station->folder->Read("image.bin");
        // Otherwise the local log would already hold the record of this read when the test begins.
        std::filesystem::remove(station->folder->path() / "production.csv");
    }
    station->folder->Write("image.bin", image_);
    station->folder->Write("config.ini",
                           configuration.empty() ? Configuration(name) : configuration);
    // Tests take an empty journal as proof that the controller was not touched, so the read above
    // must not show in it.
    station->sim->ClearJournal();
    stations_.push_back(std::move(station));
    return *stations_.back();
}

// The first station's simulator starts all the commands, and each command names its own state
// folder. At least one station must have been added.
std::vector<ProgramResult> LineFixture::RunTogether(
    const std::vector<std::string>& arguments) const {
    std::vector<std::vector<std::string>> commands;
    for (const auto& station : stations_) {
        commands.push_back(station->Command(arguments));
    }
    return stations_.front()->sim->RunTogether(commands);
}

// Opens a new connection for each statement, so a server stopped and started between two calls
// leaves no stale one behind.
std::vector<SqlRow> LineFixture::Query(const std::string& sql,
                                       const std::vector<SqlValue>& values) {
    std::unique_ptr<OdbcConnection> connection = Connect(databaseName_);
    if (!connection) {
        return {};
    }
    SqlResult result = connection->Execute(sql, values);
    EXPECT_TRUE(result.ok) << sql << ": " << platform::WideToNative(result.problem.Text());
    return result.rows;
}

int64_t LineFixture::Count(const std::string& sql, const std::vector<SqlValue>& values) {
    const std::vector<SqlRow> rows = Query(sql, values);
    // A count is exactly one row whose first column is not null. Anything else fails the test and
    // gives -1, which no COUNT can equal.
    if (rows.size() != 1 || rows[0].empty() || !rows[0][0]) {
        ADD_FAILURE() << sql << " gave no count";
        return -1;
    }
    return std::stoll(*rows[0][0]);
}

// Call it after --line-init, as the grants name the line's tables.
std::pair<std::string, std::string> LineFixture::StationAccount() {
    const std::string name = "station_" + Hex(10);
    const std::string password = "st-" + Hex(16);
    // Noted before the account is created, so that TearDown drops it even if a later statement
    // fails. Accounts belong to the server and do not go with the database.
    accounts_.push_back(name);
    std::vector<std::string> statements;
    if (IsPostgreSql()) {
        statements = {"CREATE ROLE " + name + " LOGIN PASSWORD '" + password + "'",
                      "GRANT SELECT, UPDATE ON trelvik_scheme TO " + name,
                      "GRANT SELECT, INSERT, UPDATE ON trelvik_serial TO " + name,
                      "GRANT SELECT, INSERT ON trelvik_record TO " + name,
                      "GRANT SELECT ON trelvik_list, trelvik_job TO " + name};
    } else {
        // MariaDB identifies an account by user and host together, so the DROP USER in TearDown
        // has to name the same pair.
        const std::string user = "'" + name + "'@'127.0.0.1'";
        const std::string db = databaseName_ + ".";
        statements = {"CREATE USER " + user + " IDENTIFIED BY '" + password + "'",
                      "GRANT SELECT, UPDATE ON " + db + "trelvik_scheme TO " + user,
                      "GRANT SELECT, INSERT, UPDATE ON " + db + "trelvik_serial TO " + user,
                      "GRANT SELECT, INSERT, UPDATE ON " + db + "trelvik_record TO " + user,
                      "GRANT SELECT ON " + db + "trelvik_list TO " + user,
                      "GRANT SELECT ON " + db + "trelvik_job TO " + user};
    }
    for (const std::string& statement : statements) {
        Query(statement);
    }
    return {name, password};
}

// Unlike Query, leaves an SQL error to the caller, because a refused statement is what the tests
// look for here. A failed connection still fails the test, in Connect.
SqlResult LineFixture::ExecuteAs(const std::pair<std::string, std::string>& account,
                                 const std::string& sql) {
    std::unique_ptr<OdbcConnection> connection =
        Connect(databaseName_, account.first, account.second);
    return connection ? connection->Execute(sql) : SqlResult{};
}

bool LineFixture::IsPostgreSql() const {
    // Compared as a std::string, since == on two char pointers would compare addresses.
    return std::string(GetParam().prefix) == "PG";
}

// The assertion returns from this method only: after a failed command the test is marked as failed
// but its body goes on. The folder comes from the virtual ServersFolder, so a restart test acts on
// its own servers.
void LineFixture::Servers(const std::string& command) const {
    const std::string script = std::string(TRELVIK_LINE_SERVERS_SCRIPT);
    const std::string line =
        "bash '" + script + "' " + command + " '" + ServersFolder().string() + "'";
    ASSERT_EQ(std::system(line.c_str()), 0) << line;
}

// A test that stops the server has to start it again before it ends, as TearDown connects to it to
// drop the database.
void LineFixture::StopServer() const {
    Servers(IsPostgreSql() ? "stop-postgresql" : "stop-mariadb");
}

void LineFixture::StartServer() const {
    Servers(IsPostgreSql() ? "start-postgresql" : "start-mariadb");
}

namespace {

// The prefix selects the keys, PG_PORT or MARIADB_PORT, and also decides IsPostgreSql. MariaDB's
// empty administrative database makes Connect leave the Database key out.
const auto kEngines =
    ::testing::Values(LineEngineCase{"PostgreSQL", "PostgreSQL Unicode", "PG", "postgres"},
                      LineEngineCase{"MariaDB", "MariaDB Unicode", "MARIADB", ""});

// GoogleTest accepts only letters, digits and underscores here, and each name must be unique,
// which rules out the driver names with their spaces.
std::string EngineName(const ::testing::TestParamInfo<LineEngineCase>& info) {
    return info.param.name;
}

}  // namespace

INSTANTIATE_TEST_SUITE_P(Engines, LineFixture, kEngines, EngineName);
// Instantiating the base fixture does not cover a derived one, so this one needs its own line.
INSTANTIATE_TEST_SUITE_P(Engines, LineRestartFixture, kEngines, EngineName);

}  // namespace trelvik::testing
