// The line's serial space end to end, on both engines: stations at once, kills at any moment
// and server restarts never put one serial on two controllers; a failed unit's serial, a lease
// through an outage and a shared list are never handed out twice.
#include <gtest/gtest.h>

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

// Runs the init command twice against one database, then once more with a changed step. Each run's
// output tells which path it took: made, already there, or refused. The row count and the final
// read of the scheme's row show that neither repeat altered what the first run stored.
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
    const ProgramResult changed = station.Run({"--line-init"});
    EXPECT_EQ(changed.status, StatusOf(43053));
    // Only the end of the error text is compared, so words put in front of the numbered message do
    // not matter here.
    EXPECT_TRUE(changed.standardError.ends_with(
        "43053 The line database does not hold this serial scheme!\n"))
        << changed.standardError;
    // The step is still 1 and not 2. The next number is also still 1, because an init makes the
    // scheme without taking a serial from it.
    const std::vector<SqlRow> scheme = Query("SELECT step, next_number FROM trelvik_scheme");
    ASSERT_EQ(scheme.size(), 1u);
    EXPECT_EQ(scheme[0][0], "1");
    EXPECT_EQ(scheme[0][1], "1");
    EXPECT_TRUE(station.sim->Journal().empty()) << "the line's commands touch no controller";
}

// Four stations program together in each of three rounds, so 12 serials are drawn from one counter
// under contention. The set outlives the rounds and therefore also catches a serial that comes
// back in a later round.
TEST_P(LineFixture, StationsRunningAtOnceGetDistinctSerialsAndOneRecordEach) {
    constexpr int kStations = 4;
    constexpr int kRounds = 3;
    for (int i = 0; i < kStations; ++i) {
        AddStation("station-" + std::to_string(i));
    }
    // One station's init serves them all, because the tables are in the shared database. It has to
    // finish before the first round, which needs the scheme to draw from.
    ASSERT_EQ(stations_[0]->Run({"--line-init"}).status, 0);
    std::set<std::string> serials;
    for (int round = 0; round < kRounds; ++round) {
        const std::vector<ProgramResult> runs = RunTogether({"-P", "image.bin"});
        for (size_t i = 0; i < runs.size(); ++i) {
            ASSERT_EQ(runs[i].status, 0) << runs[i].standardError;
            const std::string serial = Trimmed(runs[i].standardOutput);
            EXPECT_TRUE(serials.insert(serial).second) << serial << " was handed out twice";
            // Result i belongs to station i, so the printed serial is checked against that
            // station's own controller and not just against some controller of the line.
            EXPECT_EQ(stations_[i]->ControllerSerial(), platform::NativeToWide(serial))
                << "the controller holds the serial printed";
        }
    }
    // Twelve distinct serials from LN000001 to LN000012 leave no room for a gap. The set sorts
    // them as text, and that is also the order of their numbers because the counter pads each one
    // to six digits.
    EXPECT_EQ(serials.size(), static_cast<size_t>(kStations * kRounds));
    EXPECT_EQ(*serials.begin(), "LN000001");
    EXPECT_EQ(*serials.rbegin(), "LN000012") << "no gaps when nothing failed";

    EXPECT_EQ(Count("SELECT COUNT(*) FROM trelvik_serial WHERE state = 'passed'"),
              kStations * kRounds);
    // With 12 passed rows, four distinct stations show that each row keeps the name of the station
    // that drew it, not that of the one that ran the init.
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
    for (const auto& station : stations_) {
        EXPECT_TRUE(station->folder->Read("production.csv.line-spool").empty())
            << "nothing waits while the database answers";
    }
}

// Takes each counter to its last serial and then asks for one more. C98 and C99 use up two digits,
// as 100 would need a third. From 5 in steps of 2 with a last serial of 7 come L5 and L7, and 9
// lies beyond. In the third case the width and the last serial end the range at the same number,
// 9999.
TEST_P(LineFixture, TheCountersWidthAndRangeEndItsSerials) {
    struct Case {
        std::string production;
        std::vector<std::string> serials;  // then the range is used up
    };
    const std::vector<Case> cases{
        {"Serial Prefix=C\r\nSerial Digits=2\r\nNext Serial=98\r\n", {"C98", "C99"}},
        {"Serial Prefix=L\r\nSerial Digits=1\r\nNext Serial=5\r\nLast Serial=7\r\nSerial "
         "Step=2\r\n",
         {"L5", "L7"}},
        {"Serial Digits=4\r\nNext Serial=9998\r\nLast Serial=9999\r\n", {"9998", "9999"}},
    };
    Station& station = AddStation("edges");
    for (const Case& c : cases) {
        station.folder->Write("config.ini", "[Trelvik Production]\r\n" + c.production +
                                                "[Trelvik Line]\r\nDatabase=" + Database() +
                                                "\r\n");
        // The tables are there from the second case on, but each case brings a new scheme. The
        // init therefore has to add a scheme to a line that already holds others.
        ASSERT_EQ(station.Run({"--line-init"}).status, 0) << c.production;
        for (const std::string& serial : c.serials) {
            EXPECT_EQ(station.Run({"-P", "image.bin"}).standardOutput, serial + "\n")
                << c.production;
        }
        // The units that passed have filled the journal. Emptying it here means that an entry
        // found after the next run can only come from the refused one.
        station.sim->ClearJournal();
        const ProgramResult usedUp = station.Run({"-P", "image.bin"});
        EXPECT_EQ(usedUp.status, StatusOf(43001)) << c.production << usedUp.standardOutput;
        EXPECT_TRUE(station.sim->Journal().empty());
    }
    // A counter without a width goes on past any number of digits.
    station.folder->Write("config.ini",
                          "[Trelvik Production]\r\nSerial Prefix=Z\r\nNext Serial=9\r\n"
                          "[Trelvik Line]\r\nDatabase=" +
                              Database() + "\r\n");
    ASSERT_EQ(station.Run({"--line-init"}).status, 0);
    // Without Serial Digits the number is not padded and has no width to run out of, so Z9 is
    // followed by Z10 where a width of one digit would have ended the range.
    EXPECT_EQ(station.Run({"-P", "image.bin"}).standardOutput, "Z9\n");
    EXPECT_EQ(station.Run({"-P", "image.bin"}).standardOutput, "Z10\n");
}

// Three runs with a failure in the middle. The second draws LN000002 before its flash write fails,
// and the third gets LN000003, so a serial is spent when it is drawn and not when its unit passes.
TEST_P(LineFixture, AFailedUnitsSerialIsNeverHandedOutAgain) {
    Station& station = AddStation("faulty");
    ASSERT_EQ(station.Run({"--line-init"}).status, 0);
    ASSERT_EQ(station.Run({"-P", "image.bin"}).standardOutput, "LN000001\n");
    // The controller line is the same in both scenarios and only the fault line comes and goes, so
    // the failure has no other cause than the flash write.
    station.sim->WriteScenario(
        "controller usb-stor vid=0xF7E1 pid=0x0C31 flash=64K mode=2 eeprom=128 efuse=16\n"
        "fault VSWriteFlash2 always\n");
    const ProgramResult failed = station.Run({"-P", "image.bin"});
    EXPECT_NE(failed.status, 0);
    // Standard output stays empty on a failure, so whoever reads a serial from it never takes the
    // number of a unit that did not pass.
    EXPECT_EQ(failed.standardOutput, "");
    station.sim->WriteScenario(
        "controller usb-stor vid=0xF7E1 pid=0x0C31 flash=64K mode=2 eeprom=128 efuse=16\n");
    EXPECT_EQ(station.Run({"-P", "image.bin"}).standardOutput, "LN000003\n");
    // Sorting by serial fixes the rows' places: index 1 is the failed LN000002, between the two
    // units that passed.
    const std::vector<SqlRow> states =
        Query("SELECT serial, state FROM trelvik_serial ORDER BY serial");
    ASSERT_EQ(states.size(), 3u);
    EXPECT_EQ(states[0][1], "passed");
    EXPECT_EQ(states[1][0], "LN000002");
    EXPECT_EQ(states[1][1], "failed");
    EXPECT_EQ(states[2][1], "passed");
}

// Four rounds of three stations, with the server restarted during rounds 1 and 2 and left alone in
// rounds 0 and 3. A run may pass or be refused for the outage, and nothing else is accepted. The
// passes counted here must then agree with the database once the stations have synced.
TEST_P(LineRestartFixture, ARestartOfTheDatabaseDuringARunCostsNoSerialTwice) {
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
        // In the other rounds the thread object stays empty, which is why it is asked whether it
        // is joinable before the join.
        if (round == 1 || round == 2) {
            // The thread starts before the stations do and sleeps first, 150 ms in round 1 and 300
            // ms in round 2, so that the server goes away while they are at work.
            restart = std::thread([this, round] {
                std::this_thread::sleep_for(std::chrono::milliseconds(150 * round));
                // Round 1 is a restart without a pause, which PostgreSQL does through a command of
                // its own. Round 2 keeps either engine down for a further 300 ms.
                if (round == 1) {
                    if (IsPostgreSql()) {
                        Servers("restart-postgresql");
                    } else {
                        StopServer();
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
        // Destroying a thread that is still joinable ends the program, so the join must come
        // before this round's scope closes. It also makes sure the server has been started again
        // before the next round.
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
                EXPECT_EQ(runs[i].status, StatusOf(43052)) << runs[i].standardError;
            }
        }
    }
    // One round gives at most three passes, so more than three means that at least two rounds had
    // units that passed.
    EXPECT_GT(passed, kStations) << "the rounds before and after the outage passed";
    // A unit that passed during the outage may have its record still waiting at its station.
    // Without a sync of every station the counts below could fall short of the passes.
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

// Kills the stations after a different time in each round and restarts the server in one of them.
// After every round it notes which controller holds which serial, so a serial is followed even
// when its run died before printing it.
TEST_P(LineRestartFixture, StationsKilledAtAnyMomentAndARestartNeverShareASerial) {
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
    // Time limits in milliseconds, one per round. The 60000 at both ends lets every unit finish;
    // the five between, from 90 to 1200, cut the runs off at later and later steps.
    const std::vector<int> limits{60000, 90, 250, 500, 800, 1200, 60000};
    for (size_t round = 0; round < limits.size(); ++round) {
        std::thread restart;
        // This round's limit is 500 ms and the server stops after 200 ms, so the outage and the
        // kill fall into the same runs.
        if (round == 3) {
            restart = std::thread([this] {
                std::this_thread::sleep_for(std::chrono::milliseconds(200));
                StopServer();
                StartServer();
            });
        }
        // The commands are built in the order of the stations, so that result i below can be
        // matched with controller i.
        std::vector<std::vector<std::string>> commands;
        for (const auto& station : stations_) {
            commands.push_back(station->Command({"-P", "image.bin"}));
        }
        const std::vector<ProgramResult> runs =
            stations_.front()->sim->RunTogether(commands, std::chrono::milliseconds(limits[round]));
        if (restart.joinable()) {
            restart.join();
        }
        for (size_t i = 0; i < runs.size(); ++i) {
            // Three ends are allowed: a pass with its serial, a kill, which shows as a status of
            // 128 or more, and a refusal for the outage. Another status fails the test.
            if (runs[i].status == 0) {
                const std::string serial = Trimmed(runs[i].standardOutput);
                EXPECT_TRUE(printed.insert(serial).second) << serial << " was printed twice";
            } else if (runs[i].status >= 128) {
                ++killed;
            } else {
                EXPECT_EQ(runs[i].status, StatusOf(43052)) << runs[i].standardError;
            }
            // The controller is read whatever the run's end was, because a killed run may have
            // written its serial without printing it. The prefix check leaves out a controller
            // that holds no serial of this line.
            const std::string held = platform::WideToNative(stations_[i]->ControllerSerial());
            if (held.starts_with("LN")) {
                holders[held].insert(i);
            }
        }
    }
    // Without this check the test would also pass if every run finished within its limit, and then
    // nothing about kills would have been shown.
    EXPECT_GT(killed, 0) << "some runs were killed";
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
    // Counted over the whole table and not by printed serial, so a passed row left by a run that
    // printed nothing would show up as a surplus.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM trelvik_serial WHERE state = 'passed'"),
              static_cast<int64_t>(printed.size()));
    EXPECT_EQ(Count("SELECT COUNT(*) FROM trelvik_record WHERE operation = 'program' AND "
                    "outcome = 'passed'"),
              static_cast<int64_t>(printed.size()));
}

// A block of 4 gives the station LN000001 to LN000004 at the first unit. One is used at once and
// three carry it through the outage, after which a further unit is refused. The second half
// follows a new lease, LN000005 to LN000008, that is given up after one unit.
TEST_P(LineRestartFixture, ALeaseKeepsTheStationProgrammingThroughAnOutageUntilItIsUsedUp) {
    Station& station = AddStation("leased", Configuration("leased", "Serial Block=4\r\n"));
    ASSERT_EQ(station.Run({"--line-init"}).status, 0);
    ASSERT_EQ(station.Run({"-P", "image.bin"}).standardOutput, "LN000001\n");
    EXPECT_EQ(Count("SELECT COUNT(*) FROM trelvik_serial WHERE state = 'leased' AND station = "
                    "'leased'"),
              3)
        << "three more serials are held ahead";

    // The server may stop only now: the lease was taken by the unit above, and a station without
    // one would have no serial to go on with.
    StopServer();
    for (const char* serial : {"LN000002\n", "LN000003\n", "LN000004\n"}) {
        const ProgramResult unit = station.Run({"-P", "image.bin"});
        EXPECT_EQ(unit.status, 0) << unit.standardError;
        EXPECT_EQ(unit.standardOutput, serial);
    }
    EXPECT_EQ(station.ControllerSerial(), L"LN000004");
    station.sim->ClearJournal();
    // The fourth run of the outage finds the lease empty and cannot reach the database for
    // another, so it ends before the controller is opened.
    const ProgramResult usedUp = station.Run({"-P", "image.bin"});
    EXPECT_EQ(usedUp.status, StatusOf(43052)) << usedUp.standardError;
    EXPECT_TRUE(station.sim->Journal().empty()) << "the controller was not touched";
    StartServer();

    // The sync sends 3 × 2 + 1 = 7 records. Its output has no line about void serials, as all four
    // of the block were used.
    const ProgramResult synced = station.Run({"--line-sync"});
    EXPECT_EQ(synced.status, 0) << synced.standardError;
    EXPECT_EQ(synced.standardOutput, "7 uploaded, 0 waiting\n")
        << "three units' two records and the refusal; no leased serial was left to void";
    EXPECT_EQ(Count("SELECT COUNT(*) FROM trelvik_serial WHERE state = 'passed'"), 4)
        << "the units made offline passed their leased serials";

    // A new lease; the end of the shift makes what is left of it void, never to come back.
    ASSERT_EQ(station.Run({"-P", "image.bin"}).standardOutput, "LN000005\n");
    // The unit before reached the database and left nothing to upload, yet the sync still ends the
    // lease and gives up the three serials not used.
    const ProgramResult ended = station.Run({"--line-sync"});
    EXPECT_EQ(ended.status, 0);
    EXPECT_EQ(ended.standardOutput, "0 uploaded, 0 waiting\n3 leased serials made void\n");
    // Comparing serials as text works because they all have the same length. It leaves the second
    // block alone, with the passed LN000005 first.
    const std::vector<SqlRow> states =
        Query("SELECT serial, state FROM trelvik_serial WHERE serial > 'LN000004' ORDER BY serial");
    ASSERT_EQ(states.size(), 4u);
    EXPECT_EQ(states[0][1], "passed");
    for (size_t i = 1; i < states.size(); ++i) {
        EXPECT_EQ(states[i][1], "void") << *states[i][0];
    }
    // The void LN000006 to LN000008 are passed over, and a new block starts at LN000009.
    EXPECT_EQ(station.Run({"-P", "image.bin"}).standardOutput, "LN000009\n");
}

// Two stations share one list of five serials. Two rounds together take four, a single run takes
// the fifth and the next is refused, until a longer file is loaded and the line goes on from
// there.
TEST_P(LineFixture, AListIsSharedInItsOrderAndGrowsByLoading) {
    const std::string list =
        "[Trelvik Production]\r\nSerial List=serials.txt\r\n[Trelvik Line]\r\n"
        "Database=" +
        Database() + "\r\n";
    for (int i = 0; i < 2; ++i) {
        Station& station = AddStation("list-" + std::to_string(i), list);
        // The file starts with a UTF-8 byte order mark and has an empty line in the middle.
        // Neither may become part of a serial or a serial of its own, so the table must hold
        // exactly five rows.
        station.folder->Write("serials.txt", "\xEF\xBB\xBFL-1\nL-2\n\nL-3\nL-4\nL-5\n");
    }
    const ProgramResult init = stations_[0]->Run({"--line-init"});
    ASSERT_EQ(init.status, 0) << init.standardError;
    EXPECT_EQ(init.standardOutput, "made the line's tables and its scheme list serials.txt\n");
    EXPECT_EQ(Count("SELECT COUNT(*) FROM trelvik_list"), 5);
    std::set<std::string> serials;
    for (int round = 0; round < 2; ++round) {
        for (const ProgramResult& run : RunTogether({"-P", "image.bin"})) {
            ASSERT_EQ(run.status, 0) << run.standardError;
            EXPECT_TRUE(serials.insert(Trimmed(run.standardOutput)).second) << run.standardOutput;
        }
    }
    // Which station got which serial is left open, since they ran at once. Together they must have
    // taken the first four and not skipped ahead to L-5.
    EXPECT_EQ(serials, (std::set<std::string>{"L-1", "L-2", "L-3", "L-4"}));
    EXPECT_EQ(stations_[0]->Run({"-P", "image.bin"}).standardOutput, "L-5\n");
    // The other station is refused as well, so the list is used up for the line and not just for
    // the station that took the last serial.
    const ProgramResult usedUp = stations_[1]->Run({"-P", "image.bin"});
    EXPECT_EQ(usedUp.status, StatusOf(43001)) << usedUp.standardError;

    // The list loaded again, grown: what the line does not hold yet goes after what it holds,
    // in the file's order; loaded once more, nothing.
    stations_[0]->folder->Write("serials.txt", "L-1\nL-6\nL-3\nL-7\n");
    const std::string path = stations_[0]->folder->PathOf("serials.txt");
    // L-1 and L-3 are already held and are passed over although both are spent; only L-6 and L-7
    // count as loaded. Loading a used serial again would hand it out twice.
    const ProgramResult loaded = stations_[0]->Run({"--line-load-list", path});
    ASSERT_EQ(loaded.status, 0) << loaded.standardError;
    EXPECT_EQ(loaded.standardOutput, "loaded 2 serials into list serials.txt\n");
    EXPECT_EQ(stations_[0]->Run({"--line-load-list", path}).standardOutput,
              "loaded 0 serials into list serials.txt\n");
    // This station's own serials.txt was never changed and does not contain L-6, so serials are
    // drawn from the line's list and not from the local file.
    EXPECT_EQ(stations_[1]->Run({"-P", "image.bin"}).standardOutput, "L-6\n");
    EXPECT_EQ(Count("SELECT COUNT(*) FROM trelvik_serial WHERE state = 'passed'"), 6);
}

}  // namespace
}  // namespace trelvik::testing
