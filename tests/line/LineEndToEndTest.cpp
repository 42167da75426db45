// The line end to end, on both engines: several stations share one serial space through the
// database, every unit's record reaches it exactly once, an outage refuses units before their
// controller is touched and keeps their records in the spool, and a password never leaves the
// environment.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/Process.h"
#include "platform/Text.h"
#include "tests/line/LineFixture.h"

namespace trelvik::testing {
namespace {

// Message ids such as 43042 do not fit the 8 bits of a POSIX exit status, so the tests compare a
// run's status with the platform layer's own mapping of the id, not with the id itself.
int StatusOf(uint32_t id) {
    return platform::ExitStatusFor(id);
}

// Works on its own copy and takes off only trailing CR and LF, so "LN000001\n" becomes "LN000001"
// while a stray space would stay and fail the later comparison. Text of nothing but line ends, or
// none at all, gives an empty string.
std::string Trimmed(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) {
        text.pop_back();
    }
    return text;
}

// Runs the init command three times against one database: the first makes the tables, the second
// finds the same scheme and changes nothing, the third comes with a differing scheme and is
// refused. The journal is not cleared in between, so the last check covers all three runs.
TEST_P(LineFixture, InitIsIdempotentAndNeverChangesTheLinesScheme) {
    Station& station = AddStation("init");
    const ProgramResult first = station.Run({"--line-init"});
    ASSERT_EQ(first.status, 0) << first.standardError;
    EXPECT_EQ(first.standardOutput, "made the line's tables and its scheme LN######\n");
    const ProgramResult again = station.Run({"--line-init"});
    ASSERT_EQ(again.status, 0) << again.standardError;
    EXPECT_EQ(again.standardOutput, "the line already holds its tables and the scheme LN######\n");
    EXPECT_EQ(Count("SELECT COUNT(*) FROM trelvik_scheme"), 1);

    // Another step is another scheme of the same shape: refused, the line's left as it was.
    station.folder->Write("config.ini",
                          "[Trelvik Production]\r\nSerial Prefix=LN\r\nSerial Digits=6\r\nNext "
                          "Serial=1\r\nSerial Step=2\r\n[Trelvik Line]\r\nDatabase=" +
                              Database() + "\r\n");
    // Both schemes print as LN######, because the step does not show in that form. The refusal
    // therefore has to come from comparing more than the printed shape.
    const ProgramResult changed = station.Run({"--line-init"});
    EXPECT_EQ(changed.status, StatusOf(43043));
    EXPECT_TRUE(changed.standardError.ends_with(
        "43043 The line database does not hold this serial scheme!\n"))
        << changed.standardError;
    // Next number 1 after three inits shows that init spends no serial, and step 1 shows that the
    // refused configuration was not written over the stored one.
    const std::vector<SqlRow> scheme = Query("SELECT step, next_number FROM trelvik_scheme");
    ASSERT_EQ(scheme.size(), 1u);
    EXPECT_EQ(scheme[0][0], "1");
    EXPECT_EQ(scheme[0][1], "1");
    EXPECT_TRUE(station.sim->Journal().empty()) << "the line's commands touch no controller";
}

// Four stations program at the same moment, three rounds over, which makes 12 units. The test then
// looks at the result from three sides: the serial each run printed, the serial on its controller,
// and the rows in the database.
TEST_P(LineFixture, StationsRunningAtOnceGetDistinctSerialsAndOneRecordEach) {
    constexpr int kStations = 4;
    constexpr int kRounds = 3;
    for (int i = 0; i < kStations; ++i) {
        AddStation("station-" + std::to_string(i));
    }
    // One station's init serves them all, since the scheme lives in the shared database. It has to
    // come before the first round, or the stations would find no tables.
    ASSERT_EQ(stations_[0]->Run({"--line-init"}).status, 0);
    std::set<std::string> serials;
    for (int round = 0; round < kRounds; ++round) {
        const std::vector<ProgramResult> runs = RunTogether({"-P", "image.bin"});
        for (size_t i = 0; i < runs.size(); ++i) {
            ASSERT_EQ(runs[i].status, 0) << runs[i].standardError;
            const std::string serial = Trimmed(runs[i].standardOutput);
            EXPECT_TRUE(serials.insert(serial).second) << serial << " was handed out twice";
            // Read within the round, because the next round programs the same controller again and
            // replaces the serial. Result i belongs to station i, which is what ties a printed
            // serial to its controller.
            EXPECT_EQ(stations_[i]->ControllerSerial(), platform::NativeToWide(serial))
                << "the controller holds the serial printed";
        }
    }
    EXPECT_EQ(serials.size(), static_cast<size_t>(kStations * kRounds));
    // The set is ordered as text, and the zero padding to six digits makes that the order of the
    // numbers too. Twelve distinct serials running from LN000001 to LN000012 leave no room for a
    // skipped number.
    EXPECT_EQ(*serials.begin(), "LN000001");
    EXPECT_EQ(*serials.rbegin(), "LN000012") << "no gaps when nothing failed";

    EXPECT_EQ(Count("SELECT COUNT(*) FROM trelvik_serial WHERE state = 'passed'"),
              kStations * kRounds);
    // The row count alone would also hold if one station name stood on every row; this shows that
    // each of the four is named on the serials.
    EXPECT_EQ(Count("SELECT COUNT(DISTINCT station) FROM trelvik_serial"), kStations);
    for (const std::string& serial : serials) {
        EXPECT_EQ(Count("SELECT COUNT(*) FROM trelvik_record WHERE serial = ? AND outcome = "
                        "'passed' AND operation = 'program'",
                        {serial}),
                  1)
            << serial;
        // The serial's row names the record that passed it.
        EXPECT_EQ(Count("SELECT COUNT(*) FROM trelvik_serial s JOIN trelvik_record r ON "
                        "r.record_id = s.record_id WHERE s.serial = ? AND r.outcome = 'passed'",
                        {serial}),
                  1)
            << serial;
    }
    // An empty spool on every station means that the records counted above went straight to the
    // database and none is still held back locally.
    for (const auto& station : stations_) {
        EXPECT_TRUE(station->folder->Read("production.csv.line-spool").empty())
            << "nothing waits while the database answers";
    }
}

// Three units on one station: one passes, one fails on a simulated write fault, one passes after
// the fault is lifted. The failed unit spends LN000002, so the third gets LN000003, and the row of
// the second stays in the table as failed.
TEST_P(LineFixture, AFailedUnitsSerialIsNeverHandedOutAgain) {
    Station& station = AddStation("faulty");
    ASSERT_EQ(station.Run({"--line-init"}).status, 0);
    ASSERT_EQ(station.Run({"-P", "image.bin"}).standardOutput, "LN000001\n");
    station.sim->WriteScenario(
        "controller usb-stor vid=0xF7E1 pid=0x0C31 flash=64K mode=2 eeprom=128 efuse=16\n"
        "fault VSWriteFlash2 always\n");
    const ProgramResult failed = station.Run({"-P", "image.bin"});
    EXPECT_NE(failed.status, 0);
    // Standard output carries a serial only for a unit that passed, so whatever reads it never
    // takes up the serial of a failed one.
    EXPECT_EQ(failed.standardOutput, "");
    station.sim->WriteScenario(
        "controller usb-stor vid=0xF7E1 pid=0x0C31 flash=64K mode=2 eeprom=128 efuse=16\n");
    EXPECT_EQ(station.Run({"-P", "image.bin"}).standardOutput, "LN000003\n");
    const std::vector<SqlRow> states =
        Query("SELECT serial, state FROM trelvik_serial ORDER BY serial");
    // All three serials have a row, the failed one included. That row is what keeps LN000002
    // accounted for, where a missing row would look like a gap.
    ASSERT_EQ(states.size(), 3u);
    EXPECT_EQ(states[0][1], "passed");
    EXPECT_EQ(states[1][0], "LN000002");
    EXPECT_EQ(states[1][1], "failed");
    EXPECT_EQ(states[2][1], "passed");
}

// Follows one station through an outage: a unit refused, a read that still works, a sync that
// cannot deliver, then the upload once the server is back. One unit passes before the server
// stops, so the controller already holds a serial whose survival can be checked.
TEST_P(LineFixture, AnOutageRefusesUnitsUntouchedAndTheSpoolIsUploadedOnce) {
    Station& station = AddStation("offline");
    ASSERT_EQ(station.Run({"--line-init"}).status, 0);
    ASSERT_EQ(station.Run({"-P", "image.bin"}).status, 0);
    StopServer();
    // The unit that passed has left calls in the journal. Without clearing it here, the check for
    // an empty journal after the refusal would fail for the wrong reason.
    station.sim->ClearJournal();
    const ProgramResult refused = station.Run({"-P", "image.bin"});
    EXPECT_EQ(refused.status, StatusOf(43042));
    EXPECT_TRUE(refused.standardError.ends_with("43042 The line database cannot be reached!\n"))
        << refused.standardError;
    EXPECT_TRUE(station.sim->Journal().empty()) << "the controller was not touched";
    EXPECT_EQ(station.ControllerSerial(), L"LN000001");
    // A read while the database is away is recorded all the same.
    ASSERT_EQ(station.Run({"-R", station.folder->PathOf("read.bin")}).status, 0);
    // The two waiting records are the refused unit and the read. Sync reports them and exits with
    // an error status, so a script can tell an incomplete upload from a finished one.
    const ProgramResult waiting = station.Run({"--line-sync"});
    EXPECT_EQ(waiting.status, StatusOf(43044)) << "records are left";
    EXPECT_TRUE(waiting.standardOutput.starts_with("0 uploaded, 2 waiting since "))
        << waiting.standardOutput;
    StartServer();

    // Kept as it is before the upload: a kill between an upload and the spool's rewrite leaves
    // the records uploaded in it.
    const std::string spooled = station.folder->Read("production.csv.line-spool");
    const ProgramResult synced = station.Run({"--line-sync"});
    ASSERT_EQ(synced.status, 0) << synced.standardError;
    EXPECT_EQ(synced.standardOutput, "2 uploaded, 0 waiting\n");
    // The second sync finds nothing to send, which shows that the first one emptied the spool and
    // did not merely copy from it.
    const ProgramResult again = station.Run({"--line-sync"});
    EXPECT_EQ(again.status, 0);
    EXPECT_EQ(again.standardOutput, "0 uploaded, 0 waiting\n");
    // Uploaded in the order they were made, each once: the refusal, then the read.
    const std::vector<SqlRow> records = Query(
        "SELECT operation, result_id FROM trelvik_record WHERE operation <> 'program' OR "
        "result_id = '43042' ORDER BY time");
    // Both records of the first unit have the operation 'program' and another result, so the
    // filter leaves exactly the two that waited in the spool.
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0][1], "43042");
    EXPECT_EQ(records[1][0], "read");
    EXPECT_EQ(Count("SELECT COUNT(*) FROM trelvik_record"), 4)
        << "the first unit's two records and the two that waited";

    // Puts the already uploaded records back, as after a kill before the rewrite. Sync counts them
    // as uploaded again because they leave the spool, but the table stays at four rows: the
    // database side has to recognise a record it already holds.
    station.folder->Write("production.csv.line-spool", spooled);
    const ProgramResult repeated = station.Run({"--line-sync"});
    EXPECT_EQ(repeated.status, 0) << repeated.standardError;
    EXPECT_EQ(repeated.standardOutput, "2 uploaded, 0 waiting\n");
    EXPECT_EQ(Count("SELECT COUNT(*) FROM trelvik_record"), 4) << "a record goes in once";

    // The unit refused during the outage took no number, so the counter goes on at LN000002
    // directly after the first unit.
    ASSERT_EQ(station.Run({"-P", "image.bin"}).standardOutput, "LN000002\n");
    EXPECT_EQ(Count("SELECT COUNT(*) FROM trelvik_serial WHERE state = 'passed'"), 2);
}

// Three stations program through four rounds, with the database going down during the second and
// third. Any single unit may pass or be refused, so the test counts the passes as they happen and
// then asks the database for exactly that many.
TEST_P(LineFixture, ARestartOfTheDatabaseDuringARunCostsNoSerialTwice) {
    constexpr int kStations = 3;
    constexpr int kRounds = 4;
    for (int i = 0; i < kStations; ++i) {
        AddStation("restart-" + std::to_string(i));
    }
    ASSERT_EQ(stations_[0]->Run({"--line-init"}).status, 0);
    std::set<std::string> serials;
    int passed = 0;
    for (int round = 0; round < kRounds; ++round) {
        // The server goes down and comes back while the stations program.
        std::thread restart;
        // The delay grows with the round, 150 ms in round 1 and 300 ms in round 2, so the outage
        // meets the stations at different steps. In the other rounds the thread object stays
        // empty, which is why the join below asks joinable() first.
        if (round == 1 || round == 2) {
            restart = std::thread([this, round] {
                std::this_thread::sleep_for(std::chrono::milliseconds(150 * round));
                // Round 1 is a quick restart: one command for PostgreSQL, a stop followed at once
                // by a start for MariaDB. Round 2 keeps either server down for at least 300 ms,
                // long enough for stations to meet a database that is really away.
                if (round == 1) {
                    Servers(std::string(GetParam().prefix) == "PG" ? "restart-postgresql"
                                                                   : "stop-mariadb");
                    if (std::string(GetParam().prefix) != "PG") {
                        StartServer();
                    }
                } else {
                    StopServer();
                    std::this_thread::sleep_for(std::chrono::milliseconds(300));
                    StartServer();
                }
            });
        }
        const std::vector<ProgramResult> runs = RunTogether({"-P", "image.bin"});
        // Joined before the results are looked at, so the server's start has been carried out
        // before the next round begins. A std::thread destroyed while joinable ends the process,
        // so no ASSERT, which returns early, may stand between its start and this join.
        if (restart.joinable()) {
            restart.join();
        }
        for (size_t i = 0; i < runs.size(); ++i) {
            if (runs[i].status == 0) {
                ++passed;
                const std::string serial = Trimmed(runs[i].standardOutput);
                EXPECT_TRUE(serials.insert(serial).second) << serial << " was handed out twice";
                EXPECT_EQ(stations_[i]->ControllerSerial(), platform::NativeToWide(serial));
            } else {
                // Only a refusal for the outage, which leaves the controller as it was.
                EXPECT_EQ(runs[i].status, StatusOf(43042)) << runs[i].standardError;
            }
        }
    }
    // Rounds 0 and 3 run without a disturbance and can give 6 units, and the other two add up to 6
    // more depending on timing. The bound is kept low so that it does not depend on how the outage
    // fell.
    EXPECT_GT(passed, kStations) << "the rounds before and after the outage passed";
    // Records made while the server was away still lie in the spools. Each station has to deliver
    // its own before the counts below can match, and status 0 means that none is left.
    for (const auto& station : stations_) {
        const ProgramResult synced = station->Run({"--line-sync"});
        EXPECT_EQ(synced.status, 0) << synced.standardOutput << synced.standardError;
    }
    EXPECT_EQ(Count("SELECT COUNT(*) FROM trelvik_serial WHERE state = 'passed'"), passed);
    for (const std::string& serial : serials) {
        EXPECT_EQ(Count("SELECT COUNT(*) FROM trelvik_record WHERE serial = ? AND outcome = "
                        "'passed' AND operation = 'program'",
                        {serial}),
                  1)
            << serial;
    }
}

// Kills the stations after different times, with a server restart in one round, and checks that no
// serial ever turns up on two controllers. Printed serials alone cannot show this, because a
// killed run may have written its serial without printing it; so the controllers are read after
// every round as well.
TEST_P(LineFixture, StationsKilledAtAnyMomentAndARestartNeverShareASerial) {
    constexpr int kStations = 3;
    for (int i = 0; i < kStations; ++i) {
        AddStation("killed-" + std::to_string(i));
        // Slow library calls spread a unit's steps over time, so each kill lands on another.
        stations_.back()->sim->WriteScenario(
            "controller usb-stor vid=0xF7E1 pid=0x0C31 flash=64K mode=2 eeprom=128 efuse=16\n"
            "latency * ms=15\n");
    }
    ASSERT_EQ(stations_[0]->Run({"--line-init"}).status, 0);
    // Which station's controller was seen holding which serial of the line.
    std::map<std::string, std::set<size_t>> holders;
    std::set<std::string> printed;
    int killed = 0;
    // Time limits in milliseconds, one per round. The 60000 at both ends lets the units finish,
    // and the five short ones cut them off at ever later steps. Round 3, with 500 ms, also has the
    // server restarted 200 ms in.
    const std::vector<int> limits{60000, 90, 250, 500, 800, 1200, 60000};
    for (size_t round = 0; round < limits.size(); ++round) {
        std::thread restart;
        if (round == 3) {
            restart = std::thread([this] {
                std::this_thread::sleep_for(std::chrono::milliseconds(200));
                StopServer();
                StartServer();
            });
        }
        std::vector<std::vector<std::string>> commands;
        for (const auto& station : stations_) {
            commands.push_back(station->Command({"-P", "image.bin"}));
        }
        // This is the simulator's RunTogether, which takes a full command for each station and a
        // time limit, not the fixture's. The commands are built in station order, so result i
        // again belongs to station i.
        const std::vector<ProgramResult> runs =
            stations_.front()->sim->RunTogether(commands, std::chrono::milliseconds(limits[round]));
        if (restart.joinable()) {
            restart.join();
        }
        for (size_t i = 0; i < runs.size(); ++i) {
            if (runs[i].status == 0) {
                const std::string serial = Trimmed(runs[i].standardOutput);
                // A status of 128 or more counts as a kill, following the usual form of 128 plus
                // the signal number, 137 for SIGKILL. This works only while the program's own exit
                // statuses stay below 128; a refusal above that would be counted as a kill.
                EXPECT_TRUE(printed.insert(serial).second) << serial << " was printed twice";
            } else if (runs[i].status >= 128) {
                ++killed;
            } else {
                EXPECT_EQ(runs[i].status, StatusOf(43042)) << runs[i].standardError;
            }
            // Read whatever the run's outcome was. The prefix test leaves out a controller that
            // holds no serial of this line.
            const std::string held = platform::WideToNative(stations_[i]->ControllerSerial());
            if (held.starts_with("LN")) {
                // A station may be seen with one serial in several rounds, for instance when it is
                // killed before it writes the next. The set then still has one member, and only a
                // second station would make it two.
                holders[held].insert(i);
            }
        }
    }
    EXPECT_GT(killed, 0) << "some runs were killed";
    // The first and last rounds have time to finish on all three stations, which gives at least 6
    // printed serials. The short rounds may add more.
    EXPECT_GE(printed.size(), static_cast<size_t>(2 * kStations))
        << "the first and the last round passed";
    for (const auto& [serial, stations] : holders) {
        EXPECT_EQ(stations.size(), 1u) << serial << " was on more than one controller";
    }
    for (const auto& station : stations_) {
        const ProgramResult synced = station->Run({"--line-sync"});
        EXPECT_EQ(synced.status, 0) << synced.standardOutput << synced.standardError;
    }
    // Every unit that passed has exactly one passed row; a killed unit's serial stays spent.
    for (const std::string& serial : printed) {
        EXPECT_EQ(Count("SELECT COUNT(*) FROM trelvik_record WHERE serial = ? AND outcome = "
                        "'passed' AND operation = 'program'",
                        {serial}),
                  1)
            << serial;
    }
    // Together with the check of each printed serial, equal totals mean that no passed row or
    // record exists beyond the units that reported success.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM trelvik_serial WHERE state = 'passed'"),
              static_cast<int64_t>(printed.size()));
    EXPECT_EQ(Count("SELECT COUNT(*) FROM trelvik_record WHERE operation = 'program' AND "
                    "outcome = 'passed'"),
              static_cast<int64_t>(printed.size()));
}

// Has two halves. First a password written into the connection string must be refused by every
// command that would use the database; then, with the password taken from the environment and full
// tracing on, the station's whole folder is searched for it.
TEST_P(LineFixture, APasswordInConfigIsRefusedAndNoPasswordReachesAFile) {
    Station& station = AddStation("secret");
    ASSERT_EQ(station.Run({"--line-init"}).status, 0);
    // The three spellings cover the short and the long keyword, mixed case, blanks around the
    // equals sign and a value in braces, so a plain search for "Pwd=" would not be enough to catch
    // them.
    for (const std::string& written :
         {";Pwd=" + password_, ";PASSWORD=" + password_, ";pWd = {" + password_ + "}"}) {
        station.folder->Write("config.ini", Configuration("secret", "", Database() + written));
        station.sim->ClearJournal();
        const ProgramResult refused = station.Run({"-P", "image.bin"});
        EXPECT_EQ(refused.status, StatusOf(43041)) << written;
        EXPECT_TRUE(refused.standardError.ends_with(
            "43041 A password may not be written in the line settings!\n"))
            << refused.standardError;
        // The message may name the mistake but must not quote the setting, or the refusal itself
        // would put the password on the screen and into captured output.
        EXPECT_EQ(refused.standardError.find(password_), std::string::npos);
        EXPECT_TRUE(station.sim->Journal().empty()) << "the controller was not touched";
        EXPECT_EQ(station.Run({"--line-sync"}).status, StatusOf(43041));
        EXPECT_EQ(station.Run({"--line-init"}).status, StatusOf(43041));
    }
    EXPECT_EQ(Count("SELECT COUNT(*) FROM trelvik_record"), 0) << "the database was not used";

    // With the password where it belongs, every trace category on, and a unit that passed and
    // one refused (another engine's port: no server there): no file holds the password.
    station.folder->Write("config.ini",
                          Configuration("secret", "[Trelvik Log]\r\nLogCategory=255\r\n"));
    ASSERT_EQ(station.Run({"-P", "image.bin"}).status, 0);
    station.folder->Write("config.ini",
                          Configuration("secret", "[Trelvik Log]\r\nLogCategory=255\r\n",
                                        std::string("Driver={") + GetParam().driver +
                                            "};Server=127.0.0.1;Port=1;Uid=trelvik"));
    // Nothing answers on port 1, so this run goes through the path of a failed connection, where
    // an error text could easily repeat the connection string.
    const ProgramResult unreachable = station.Run({"-P", "image.bin"});
    EXPECT_EQ(unreachable.status, StatusOf(43042));
    EXPECT_EQ(unreachable.standardError.find(password_), std::string::npos);
    size_t files = 0;
    for (const auto& entry :
         std::filesystem::recursive_directory_iterator(station.folder->path())) {
        if (!entry.is_regular_file() || entry.path().filename() == "trelvik") {
            continue;
        }
        ++files;
        std::string content = station.folder->Read(
            std::filesystem::relative(entry.path(), station.folder->path()).string());
        // Trelvik.log is UTF-16: its text is looked at without the zero bytes.
        std::erase(content, '\0');
        EXPECT_EQ(content.find(password_), std::string::npos) << entry.path();
    }
    // Guards the loop above: had it found no files, every check in it would have passed without
    // looking at anything.
    EXPECT_GE(files, 4u) << "config.ini, Trelvik.log, production.csv and the spool were looked at";
    // In UTF-16 an ASCII letter is stored with a zero byte beside it, so "PWD=" would not be found
    // in the raw bytes. Taking the zeros out makes the plain search work.
    const std::string trace = [&] {
        std::string text = station.folder->Read("Trelvik.log");
        std::erase(text, '\0');
        return text;
    }();
    // Finding the masked form proves that the connection string was traced at all. Without this, a
    // trace that had written nothing would pass the search for the password too.
    EXPECT_NE(trace.find("PWD=***"), std::string::npos) << "the trace shows the masked string";
}

// With a block of 4 the first unit takes LN000001 to LN000004 at once, uses the first and holds
// three. Those carry the station through three units offline; the fourth is refused because a new
// lease needs the database.
TEST_P(LineFixture, ALeaseKeepsTheStationProgrammingThroughAnOutageUntilItIsUsedUp) {
    Station& station = AddStation("leased", Configuration("leased", "Serial Block=4\r\n"));
    ASSERT_EQ(station.Run({"--line-init"}).status, 0);
    ASSERT_EQ(station.Run({"-P", "image.bin"}).standardOutput, "LN000001\n");
    EXPECT_EQ(Count("SELECT COUNT(*) FROM trelvik_serial WHERE state = 'leased' AND station = "
                    "'leased'"),
              3)
        << "three more serials are held ahead";

    StopServer();
    for (const char* serial : {"LN000002\n", "LN000003\n", "LN000004\n"}) {
        const ProgramResult unit = station.Run({"-P", "image.bin"});
        EXPECT_EQ(unit.status, 0) << unit.standardError;
        EXPECT_EQ(unit.standardOutput, serial);
    }
    EXPECT_EQ(station.ControllerSerial(), L"LN000004");
    station.sim->ClearJournal();
    // The lease is empty now, so this unit ends like any unit without a lease during an outage:
    // refused before a controller call, with its refusal waiting in the spool.
    const ProgramResult usedUp = station.Run({"-P", "image.bin"});
    EXPECT_EQ(usedUp.status, StatusOf(43042)) << usedUp.standardError;
    EXPECT_TRUE(station.sim->Journal().empty()) << "the controller was not touched";
    StartServer();

    // Seven is three units with two records each, plus one refusal. The output is compared whole,
    // so an added line about void serials would fail here.
    const ProgramResult synced = station.Run({"--line-sync"});
    EXPECT_EQ(synced.status, 0) << synced.standardError;
    EXPECT_EQ(synced.standardOutput, "7 uploaded, 0 waiting\n")
        << "three units' two records and the refusal; no leased serial was left to void";
    EXPECT_EQ(Count("SELECT COUNT(*) FROM trelvik_serial WHERE state = 'passed'"), 4)
        << "the units made offline passed their leased serials";

    // A new lease; the end of the shift makes what is left of it void, never to come back.
    ASSERT_EQ(station.Run({"-P", "image.bin"}).standardOutput, "LN000005\n");
    // The new lease is LN000005 to LN000008, and only its first serial was used. Sync with the
    // server reachable gives up the other three, even though there is no record to upload.
    const ProgramResult ended = station.Run({"--line-sync"});
    EXPECT_EQ(ended.status, 0);
    EXPECT_EQ(ended.standardOutput, "0 uploaded, 0 waiting\n3 leased serials made void\n");
    const std::vector<SqlRow> states =
        Query("SELECT serial, state FROM trelvik_serial WHERE serial > 'LN000004' ORDER BY serial");
    ASSERT_EQ(states.size(), 4u);
    EXPECT_EQ(states[0][1], "passed");
    for (size_t i = 1; i < states.size(); ++i) {
        EXPECT_EQ(states[i][1], "void") << *states[i][0];
    }
    // Numbering goes on behind the void serials: 6, 7 and 8 are skipped, not handed out again.
    EXPECT_EQ(station.Run({"-P", "image.bin"}).standardOutput, "LN000009\n");
}

// Two stations draw from one list held in the database. The test uses up its five serials, sees
// the next unit refused, then loads a longer list and goes on from there.
TEST_P(LineFixture, AListIsSharedInItsOrderAndGrowsByLoading) {
    const std::string list =
        "[Trelvik Production]\r\nSerial List=serials.txt\r\n[Trelvik Line]\r\n"
        "Database=" +
        Database() + "\r\n";
    for (int i = 0; i < 2; ++i) {
        Station& station = AddStation("list-" + std::to_string(i), list);
        // The file starts with a UTF-8 byte order mark and has a blank line, neither of which may
        // become part of a serial or a serial of its own. A hex escape runs on over every hex
        // digit, so a first serial beginning with A to F would have to stand in a separate string
        // literal.
        station.folder->Write("serials.txt", "\xEF\xBB\xBFL-1\nL-2\n\nL-3\nL-4\nL-5\n");
    }
    const ProgramResult init = stations_[0]->Run({"--line-init"});
    ASSERT_EQ(init.status, 0) << init.standardError;
    EXPECT_EQ(init.standardOutput, "made the line's tables and its scheme list serials.txt\n");
    // Five rows, not six: the blank line was left out.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM trelvik_list"), 5);
    std::set<std::string> serials;
    for (int round = 0; round < 2; ++round) {
        for (const ProgramResult& run : RunTogether({"-P", "image.bin"})) {
            ASSERT_EQ(run.status, 0) << run.standardError;
            EXPECT_TRUE(serials.insert(Trimmed(run.standardOutput)).second) << run.standardOutput;
        }
    }
    // Which station gets which serial depends on timing, so only the set is compared. After two
    // rounds of two stations it must be the first four of the list, which leaves L-5 for the
    // single run that follows.
    EXPECT_EQ(serials, (std::set<std::string>{"L-1", "L-2", "L-3", "L-4"}));
    EXPECT_EQ(stations_[0]->Run({"-P", "image.bin"}).standardOutput, "L-5\n");
    // An exhausted list has its own result, different from the 43042 of an unreachable database,
    // and it holds for the station that did not take the last serial as well.
    const ProgramResult usedUp = stations_[1]->Run({"-P", "image.bin"});
    EXPECT_EQ(usedUp.status, StatusOf(43001)) << usedUp.standardError;

    // The list loaded again, grown: what the line does not hold yet goes after what it holds,
    // in the file's order; loaded once more, nothing.
    stations_[0]->folder->Write("serials.txt", "L-1\nL-6\nL-3\nL-7\n");
    const std::string path = stations_[0]->folder->PathOf("serials.txt");
    // Of the four lines in the file, L-1 and L-3 are already known, so only L-6 and L-7 are added.
    const ProgramResult loaded = stations_[0]->Run({"--line-load-list", path});
    ASSERT_EQ(loaded.status, 0) << loaded.standardError;
    EXPECT_EQ(loaded.standardOutput, "loaded 2 serials into list serials.txt\n");
    EXPECT_EQ(stations_[0]->Run({"--line-load-list", path}).standardOutput,
              "loaded 0 serials into list serials.txt\n");
    // L-6 comes next although L-1 stands first in the new file: loading a serial again does not
    // bring a spent one back. Six units have passed by then, and L-7 is still free.
    EXPECT_EQ(stations_[1]->Run({"-P", "image.bin"}).standardOutput, "L-6\n");
    EXPECT_EQ(Count("SELECT COUNT(*) FROM trelvik_serial WHERE state = 'passed'"), 6);
}

// Takes a job through its life: refused before approval, approved with one image, closed to any
// other image, and enforced both online and offline. The block of 2 gives the station a second
// serial to use while the server is down.
TEST_P(LineFixture, AStationOnAJobProgramsOnlyTheApprovedImage) {
    Station& station = AddStation("job", Configuration("job", "Job=J-7\r\nSerial Block=2\r\n"));
    ASSERT_EQ(station.Run({"--line-init"}).status, 0);
    // Before the job is approved, nothing is programmed.
    station.sim->ClearJournal();
    const ProgramResult early = station.Run({"-P", "image.bin"});
    EXPECT_EQ(early.status, StatusOf(43045)) << early.standardError;
    EXPECT_TRUE(station.sim->Journal().empty());

    const std::string image = station.folder->PathOf("image.bin");
    const ProgramResult approved = station.Run({"--line-approve", image, "J-7"});
    ASSERT_EQ(approved.status, 0) << approved.standardError;
    // The digest as sha256sum prints it.
    const std::string command = "sha256sum '" + image + "'";
    // A SHA-256 digest is 64 hex digits, and sha256sum prints it before the file name, so reading
    // exactly 64 bytes leaves the name out. Using a separate tool keeps the program's digest from
    // being checked only against itself.
    std::string digest(64, '\0');
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    ASSERT_EQ(fread(digest.data(), 1, digest.size(), pipe), digest.size());
    pclose(pipe);
    const std::vector<SqlRow> job = Query("SELECT sha256, size, target, scheme FROM trelvik_job");
    ASSERT_EQ(job.size(), 1u);
    EXPECT_EQ(job[0][0], digest);
    EXPECT_EQ(job[0][1], std::to_string(image_.size()));
    EXPECT_EQ(job[0][2], "FLASH USB");
    EXPECT_EQ(job[0][3], "LN######");
    EXPECT_EQ(station.Run({"--line-approve", image, "J-7"}).status, 0) << "the same again";

    // One flipped bit keeps the size the same, so only the digest can tell the two images apart.
    // The image has to be longer than 0x100 bytes for this.
    std::string other = image_;
    other[0x100] = static_cast<char>(other[0x100] ^ 0x01);
    station.folder->Write("other.bin", other);
    const ProgramResult taken =
        station.Run({"--line-approve", station.folder->PathOf("other.bin"), "J-7"});
    // An approved job keeps its image: the same one may be approved again, as above, but another
    // under the same name is refused.
    EXPECT_EQ(taken.status, StatusOf(43046)) << taken.standardError;

    const ProgramResult first = station.Run({"-P", "image.bin"});
    ASSERT_EQ(first.standardOutput, "LN000001\n") << first.standardError;
    EXPECT_EQ(Count("SELECT COUNT(*) FROM trelvik_record WHERE job = 'J-7' AND outcome = "
                    "'passed' AND serial = 'LN000001'"),
              1)
        << "the record carries the job";
    // Another image is refused before the controller is touched, online and, with the job kept
    // from the last check, through an outage as well; the approved one goes on from the lease.
    for (bool online : {true, false}) {
        // The server is stopped in the second pass and stays down past the loop, so the approved
        // image that follows must be programmed from the lease. It gets LN000002, which shows that
        // the two refusals spent no serial.
        if (!online) {
            StopServer();
        }
        station.sim->ClearJournal();
        const ProgramResult refused = station.Run({"-P", "other.bin"});
        EXPECT_EQ(refused.status, StatusOf(43045)) << refused.standardError;
        EXPECT_TRUE(
            refused.standardError.ends_with("43045 This image is not the approved job's!\n"))
            << refused.standardError;
        EXPECT_TRUE(station.sim->Journal().empty()) << "the controller was not touched";
        EXPECT_EQ(station.ControllerSerial(), L"LN000001");
    }
    EXPECT_EQ(station.Run({"-P", "image.bin"}).standardOutput, "LN000002\n");
    StartServer();
    EXPECT_EQ(station.Run({"--line-sync"}).status, 0);

    // A station asking for a job the line does not know programs nothing.
    station.folder->Write("config.ini", Configuration("job", "Job=J-8\r\n"));
    station.sim->ClearJournal();
    EXPECT_EQ(station.Run({"-P", "image.bin"}).status, StatusOf(43045));
    EXPECT_TRUE(station.sim->Journal().empty());
}

// Makes a known mix of units, two passed on one station and one passed and one failed on the
// other, and compares the whole report as text. The hour and the failure id are read from the
// database first, as neither can be fixed in advance.
TEST_P(LineFixture, TheReportCountsEveryStationsUnitsPerHour) {
    Station& first = AddStation("report-a");
    Station& second = AddStation("report-b");
    ASSERT_EQ(first.Run({"--line-init"}).status, 0);
    for (int i = 0; i < 2; ++i) {
        ASSERT_EQ(first.Run({"-P", "image.bin"}).status, 0);
    }
    ASSERT_EQ(second.Run({"-P", "image.bin"}).status, 0);
    second.sim->WriteScenario(
        "controller usb-stor vid=0xF7E1 pid=0x0C31 flash=64K mode=2 eeprom=128 efuse=16\n"
        "fault VSWriteFlash2 always\n");
    const ProgramResult failed = second.Run({"-P", "image.bin"});
    ASSERT_NE(failed.status, 0);
    // The hour of the units, from the line's own records.
    const std::vector<SqlRow> hours =
        Query("SELECT DISTINCT SUBSTR(" + std::string(IsPostgreSql() ? "\"time\"" : "`time`") +
              ", 1, 13) FROM trelvik_record WHERE operation = 'program'");
    // The expected report has one line for each station, which holds only when every unit falls
    // into the same hour. A run that crosses the full hour stops here with a clear reason.
    ASSERT_EQ(hours.size(), 1u) << "the test ran within one hour";
    std::string hour = hours[0][0].value_or("");
    // The first 13 characters of the time are the date, one separator and the hour. Index 10 is
    // that separator, and the report prints a blank there.
    hour[10] = ' ';
    const std::vector<SqlRow> failedId = Query(
        "SELECT result_id FROM trelvik_record WHERE outcome = 'failed' AND station = 'report-b'");
    ASSERT_EQ(failedId.size(), 1u);

    const ProgramResult report = first.Run({"--line-report"});
    ASSERT_EQ(report.status, 0) << report.standardError;
    EXPECT_EQ(report.standardOutput,
              "station,hour,passed,failed,yield,failures\n"
              "report-a," +
                  hour +
                  ":00,2,0,100.0,\n"
                  "report-b," +
                  hour + ":00,1,1,50.0," + *failedId[0][0] + ":1\n");
    // A start far in the future leaves no units, and the report is then its header line alone with
    // status 0, not an error. An option given without its value is refused instead.
    const ProgramResult later = first.Run({"--line-report", "--since", "2999-01-01"});
    EXPECT_EQ(later.status, 0);
    EXPECT_EQ(later.standardOutput, "station,hour,passed,failed,yield,failures\n");
    EXPECT_EQ(first.Run({"--line-report", "--since"}).status, StatusOf(43000));
}

// An administrator's account makes the tables, then a station under a restricted account programs
// and syncs. The two statements at the end must fail, since otherwise the unit might have passed
// only because the account could do more than intended.
TEST_P(LineFixture, AStationsAccountNeedsNoRightToChangeTheSchema) {
    Station& admin = AddStation("admin");
    ASSERT_EQ(admin.Run({"--line-init"}).status, 0);
    const std::pair<std::string, std::string> account = StationAccount();
    std::string database = Database();
    // 11 is the length of "Uid=trelvik", so just the account name changes and the rest of the
    // connection string stays. The text has to occur in it, because replace throws when find
    // returns npos.
    database.replace(database.find("Uid=trelvik"), 11, "Uid=" + account.first);
    Station& station = AddStation("granted", Configuration("granted", "", database));
    // The station reads its password from the environment, so this must be set after the
    // administrator's init and before the station's first run.
    SetEnvironment("TRELVIK_LINE_PASSWORD", account.second);
    const ProgramResult unit = station.Run({"-P", "image.bin"});
    ASSERT_EQ(unit.status, 0) << unit.standardError;
    EXPECT_EQ(unit.standardOutput, "LN000001\n");
    EXPECT_EQ(station.Run({"--line-sync"}).standardOutput, "0 uploaded, 0 waiting\n");
    EXPECT_EQ(Count("SELECT COUNT(*) FROM trelvik_record WHERE station = 'granted'"), 2);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM trelvik_serial WHERE state = 'passed'"), 1);
    // The grants are only those: the account cannot change the schema.
    EXPECT_FALSE(ExecuteAs(account, "DROP TABLE trelvik_record").ok);
    EXPECT_FALSE(ExecuteAs(account, "CREATE TABLE trelvik_other (a INTEGER)").ok);
}

// Runs every test above once for each engine. The prefix is also what the restart test compares
// with "PG" to choose its server command, and the driver name goes between braces in a connection
// string. GoogleTest puts the returned name into the test's name, so it must be unique and made of
// letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Engines, LineFixture,
    ::testing::Values(LineEngineCase{"PostgreSQL", "PostgreSQL Unicode", "PG", "postgres"},
                      LineEngineCase{"MariaDB", "MariaDB Unicode", "MARIADB", ""}),
    [](const ::testing::TestParamInfo<LineEngineCase>& info) {
        return std::string(info.param.name);
    });

}  // namespace
}  // namespace trelvik::testing
