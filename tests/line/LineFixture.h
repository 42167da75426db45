// The line end to end: real PostgreSQL and MariaDB servers (started for the suite by
// line-servers.sh, their ports and passwords in its servers.env), a database
// of each test's own on them, and stations that each have their program folder and their
// simulated controller.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "line/OdbcClient.h"
#include "tests/support/ProgramFolder.h"
#include "tests/support/SimFixture.h"

namespace trelvik::testing {

struct LineEngineCase {
    const char* name;    // for the test's name
    const char* driver;  // the ODBC driver's registered name
    const char* prefix;  // of the keys in servers.env
    const char* adminDatabase;
};
// Its name in the test's listing, which names the same test on every run.
inline void PrintTo(const LineEngineCase& engine, std::ostream* out) {
    *out << engine.name;
}

// The exit status of a failure's identifier, as the program ends with it.
int StatusOf(uint32_t id);
// Standard output without its line end.
std::string Trimmed(std::string text);

// One station: the program in a folder of its own with its config.ini, and its controller.
struct Station {
    std::unique_ptr<SimFixture> sim;
    std::unique_ptr<ProgramFolder> folder;
    std::string name;
    // The command that runs the program on this station's controller: the state folder is
    // named on the command, so that stations run at once each see their own.
    std::vector<std::string> Command(const std::vector<std::string>& arguments) const;
    ProgramResult Run(const std::vector<std::string>& arguments) const;
    std::wstring ControllerSerial() const;
};

class LineFixture : public ::testing::TestWithParam<LineEngineCase> {
  protected:
    // Where the servers' servers.env lies.
    virtual std::filesystem::path ServersFolder() const;
    void SetUp() override;
    void TearDown() override;

    // The connection string of this test's database, without its password.
    std::string Database() const;
    // A config.ini for a station of this line: the counter and the line's section.
    std::string Configuration(const std::string& station, const std::string& extraLine = "",
                              const std::string& database = "") const;
    Station& AddStation(const std::string& name, const std::string& configuration = "");
    // Every station's programs at once, each `arguments`.
    std::vector<ProgramResult> RunTogether(const std::vector<std::string>& arguments) const;

    // A statement on this test's database, as its owner; fails the test on an error.
    std::vector<SqlRow> Query(const std::string& sql, const std::vector<SqlValue>& values = {});
    int64_t Count(const std::string& sql, const std::vector<SqlValue>& values = {});
    // An account of the engine with only the grants the README gives a station, on this test's
    // database; its name and password. It goes with the test.
    std::pair<std::string, std::string> StationAccount();
    // A statement as that account.
    SqlResult ExecuteAs(const std::pair<std::string, std::string>& account, const std::string& sql);
    // line-servers.sh on the running servers (restart-postgresql, stop-mariadb, ...).
    void Servers(const std::string& command) const;
    // The engine's own start and stop, as the case names it.
    void StopServer() const;
    void StartServer() const;
    bool IsPostgreSql() const;

    std::map<std::string, std::string> servers_;
    std::string password_;
    std::string port_;
    std::string databaseName_;
    std::string image_;  // the controller as it comes, -R of the first station
    std::vector<std::unique_ptr<Station>> stations_;

  private:
    std::unique_ptr<OdbcConnection> Connect(const std::string& database,
                                            const std::string& user = "trelvik",
                                            const std::string& password = "") const;
    std::vector<std::string> accounts_;
};

// The tests that stop and start the servers, on servers of their own: the other tests go on at
// the same time on theirs.
class LineRestartFixture : public LineFixture {
  protected:
    std::filesystem::path ServersFolder() const override;
};

}  // namespace trelvik::testing
