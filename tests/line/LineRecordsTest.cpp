// The line's records end to end, on both engines: an outage refuses units before their
// controller is touched and keeps their records in the spool until they go up once; a password
// never leaves the environment; a station on a job programs only its image; the report; and the
// grants a station's account needs.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/Process.h"
#include "platform/Text.h"
#include "tests/line/LineFixture.h"

namespace trelvik::testing {
namespace {

TEST_P(LineRestartFixture, AnOutageRefusesUnitsUntouchedAndTheSpoolIsUploadedOnce) {
    Station& station = AddStation("offline");
    ASSERT_EQ(station.Run({"--line-init"}).status, 0);
    ASSERT_EQ(station.Run({"-P", "image.bin"}).status, 0);
    StopServer();
    station.sim->ClearJournal();
    const ProgramResult refused = station.Run({"-P", "image.bin"});
    EXPECT_EQ(refused.status, StatusOf(43052));
    EXPECT_TRUE(refused.standardError.ends_with("43052 The line database cannot be reached!\n"))
        << refused.standardError;
    EXPECT_TRUE(station.sim->Journal().empty()) << "the controller was not touched";
    EXPECT_EQ(station.ControllerSerial(), L"LN000001");
    // A read while the database is away is recorded all the same.
    ASSERT_EQ(station.Run({"-R", station.folder->PathOf("read.bin")}).status, 0);
    const ProgramResult waiting = station.Run({"--line-sync"});
    EXPECT_EQ(waiting.status, StatusOf(43054)) << "records are left";
    EXPECT_TRUE(waiting.standardOutput.starts_with("0 uploaded, 2 waiting since "))
        << waiting.standardOutput;
    StartServer();

    // Kept as it is before the upload: a kill between an upload and the spool's rewrite leaves
    // the records uploaded in it.
    const std::string spooled = station.folder->Read("production.csv.line-spool");
    const ProgramResult synced = station.Run({"--line-sync"});
    ASSERT_EQ(synced.status, 0) << synced.standardError;
    EXPECT_EQ(synced.standardOutput, "2 uploaded, 0 waiting\n");
    const ProgramResult again = station.Run({"--line-sync"});
    EXPECT_EQ(again.status, 0);
    EXPECT_EQ(again.standardOutput, "0 uploaded, 0 waiting\n");
    // Uploaded in the order they were made, each once: the refusal, then the read.
    const std::vector<SqlRow> records = Query(
        "SELECT operation, result_id FROM trelvik_record WHERE operation <> 'program' OR "
        "result_id = '43052' ORDER BY time");
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0][1], "43052");
    EXPECT_EQ(records[1][0], "read");
    EXPECT_EQ(Count("SELECT COUNT(*) FROM trelvik_record"), 4)
        << "the first unit's two records and the two that waited";

    station.folder->Write("production.csv.line-spool", spooled);
    const ProgramResult repeated = station.Run({"--line-sync"});
    EXPECT_EQ(repeated.status, 0) << repeated.standardError;
    EXPECT_EQ(repeated.standardOutput, "2 uploaded, 0 waiting\n");
    EXPECT_EQ(Count("SELECT COUNT(*) FROM trelvik_record"), 4) << "a record goes in once";

    ASSERT_EQ(station.Run({"-P", "image.bin"}).standardOutput, "LN000002\n");
    EXPECT_EQ(Count("SELECT COUNT(*) FROM trelvik_serial WHERE state = 'passed'"), 2);

    // A unit named by where it is plugged in carries its location up, as in the local log.
    const ProgramResult located = station.Run({"--at", "1-1", "-P", "image.bin"});
    ASSERT_EQ(located.standardOutput, "LN000003\n") << located.standardError;
    EXPECT_EQ(Count("SELECT COUNT(*) FROM trelvik_record WHERE serial = 'LN000003' AND "
                    "outcome = 'passed' AND location = '1-1'"),
              1);
}

TEST_P(LineFixture, ARecordOfAFileNameThatIsNoUtf8GoesUpAndHoldsNothingBack) {
    Station& station = AddStation("bytes");
    ASSERT_EQ(station.Run({"--line-init"}).status, 0);
    // A Linux file name may hold any bytes; no engine takes them as text. (The drivers here
    // would replace the byte themselves; the station sends U+FFFD, so that none has to.)
    station.folder->Write("image-\xff.bin", image_);
    const ProgramResult unit = station.Run({"-P", station.folder->PathOf("image-\xff.bin")});
    ASSERT_EQ(unit.status, 0) << unit.standardError;
    EXPECT_TRUE(station.folder->Read("production.csv.line-spool").empty())
        << "nothing waits: the record went up";
    const std::vector<SqlRow> files =
        Query("SELECT " + std::string(IsPostgreSql() ? "\"file\"" : "`file`") +
              " FROM trelvik_record WHERE outcome = 'passed'");
    ASSERT_EQ(files.size(), 1u);
    EXPECT_TRUE(files[0][0].value_or("").ends_with("image-\xEF\xBF\xBD.bin")) << *files[0][0];
}

TEST_P(LineFixture, APasswordInConfigIsRefusedAndNoPasswordReachesAFile) {
    Station& station = AddStation("secret");
    ASSERT_EQ(station.Run({"--line-init"}).status, 0);
    for (const std::string& written :
         {";Pwd=" + password_, ";PASSWORD=" + password_, ";pWd = {" + password_ + "}"}) {
        station.folder->Write("config.ini", Configuration("secret", "", Database() + written));
        station.sim->ClearJournal();
        const ProgramResult refused = station.Run({"-P", "image.bin"});
        EXPECT_EQ(refused.status, StatusOf(43051)) << written;
        EXPECT_TRUE(refused.standardError.ends_with(
            "43051 A password may not be written in the line settings!\n"))
            << refused.standardError;
        EXPECT_EQ(refused.standardError.find(password_), std::string::npos);
        EXPECT_TRUE(station.sim->Journal().empty()) << "the controller was not touched";
        EXPECT_EQ(station.Run({"--line-sync"}).status, StatusOf(43051));
        EXPECT_EQ(station.Run({"--line-init"}).status, StatusOf(43051));
        // A read is no line's business: it goes on, recorded locally, with a word that says so.
        const ProgramResult read = station.Run({"-R", station.folder->PathOf("read.bin")});
        EXPECT_EQ(read.status, 0);
        EXPECT_NE(read.standardError.find("warning: "), std::string::npos) << read.standardError;
        EXPECT_NE(read.standardError.find("the record stays in the local log only"),
                  std::string::npos);
        EXPECT_EQ(read.standardError.find(password_), std::string::npos);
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
    const ProgramResult unreachable = station.Run({"-P", "image.bin"});
    EXPECT_EQ(unreachable.status, StatusOf(43052));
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
    EXPECT_GE(files, 4u) << "config.ini, Trelvik.log, production.csv and the spool were looked at";
    const std::string trace = [&] {
        std::string text = station.folder->Read("Trelvik.log");
        std::erase(text, '\0');
        return text;
    }();
    EXPECT_NE(trace.find("PWD=***"), std::string::npos) << "the trace shows the masked string";
}

TEST_P(LineRestartFixture, AStationOnAJobProgramsOnlyTheApprovedImage) {
    Station& station = AddStation("job", Configuration("job", "Job=J-7\r\nSerial Block=2\r\n"));
    ASSERT_EQ(station.Run({"--line-init"}).status, 0);
    // Before the job is approved, nothing is programmed.
    station.sim->ClearJournal();
    const ProgramResult early = station.Run({"-P", "image.bin"});
    EXPECT_EQ(early.status, StatusOf(43055)) << early.standardError;
    EXPECT_TRUE(station.sim->Journal().empty());

    const std::string image = station.folder->PathOf("image.bin");
    const ProgramResult approved = station.Run({"--line-approve", image, "J-7"});
    ASSERT_EQ(approved.status, 0) << approved.standardError;
    // The digest as sha256sum prints it.
    const std::string command = "sha256sum '" + image + "'";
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

    std::string other = image_;
    other[0x100] = static_cast<char>(other[0x100] ^ 0x01);
    station.folder->Write("other.bin", other);
    const ProgramResult taken =
        station.Run({"--line-approve", station.folder->PathOf("other.bin"), "J-7"});
    EXPECT_EQ(taken.status, StatusOf(43056)) << taken.standardError;

    const ProgramResult first = station.Run({"-P", "image.bin"});
    ASSERT_EQ(first.standardOutput, "LN000001\n") << first.standardError;
    EXPECT_EQ(Count("SELECT COUNT(*) FROM trelvik_record WHERE job = 'J-7' AND outcome = "
                    "'passed' AND serial = 'LN000001'"),
              1)
        << "the record carries the job";
    // Another image is refused before the controller is touched, online and, with the job kept
    // from the last check, through an outage as well; the approved one goes on from the lease.
    for (bool online : {true, false}) {
        if (!online) {
            StopServer();
        }
        station.sim->ClearJournal();
        const ProgramResult refused = station.Run({"-P", "other.bin"});
        EXPECT_EQ(refused.status, StatusOf(43055)) << refused.standardError;
        EXPECT_TRUE(
            refused.standardError.ends_with("43055 This image is not the approved job's!\n"))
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
    EXPECT_EQ(station.Run({"-P", "image.bin"}).status, StatusOf(43055));
    EXPECT_TRUE(station.sim->Journal().empty());
}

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
    ASSERT_EQ(hours.size(), 1u) << "the test ran within one hour";
    std::string hour = hours[0][0].value_or("");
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
    const ProgramResult later = first.Run({"--line-report", "--since", "2999-01-01"});
    EXPECT_EQ(later.status, 0);
    EXPECT_EQ(later.standardOutput, "station,hour,passed,failed,yield,failures\n");
    EXPECT_EQ(first.Run({"--line-report", "--since"}).status, StatusOf(43000));
}

TEST_P(LineFixture, AStationsAccountNeedsNoRightToChangeTheSchema) {
    Station& admin = AddStation("admin");
    ASSERT_EQ(admin.Run({"--line-init"}).status, 0);
    ASSERT_EQ(admin.Run({"--line-approve", admin.folder->PathOf("image.bin"), "J-1"}).status, 0);
    const std::pair<std::string, std::string> account = StationAccount();
    std::string database = Database();
    database.replace(database.find("Uid=trelvik"), 11, "Uid=" + account.first);
    // On a job and a lease, so that every table a station reads and writes is used.
    Station& station =
        AddStation("granted", Configuration("granted", "Job=J-1\r\nSerial Block=2\r\n", database));
    SetEnvironment("TRELVIK_LINE_PASSWORD", account.second);
    const ProgramResult unit = station.Run({"-P", "image.bin"});
    ASSERT_EQ(unit.status, 0) << unit.standardError;
    EXPECT_EQ(unit.standardOutput, "LN000001\n");
    EXPECT_EQ(station.Run({"--line-sync"}).standardOutput,
              "0 uploaded, 0 waiting\n1 leased serials made void\n");
    EXPECT_EQ(Count("SELECT COUNT(*) FROM trelvik_record WHERE station = 'granted' AND job = "
                    "'J-1'"),
              2);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM trelvik_serial WHERE state = 'passed'"), 1);
    // The grants are only those: the account cannot change the schema.
    EXPECT_FALSE(ExecuteAs(account, "DROP TABLE trelvik_record").ok);
    EXPECT_FALSE(ExecuteAs(account, "CREATE TABLE trelvik_other (a INTEGER)").ok);
}

}  // namespace
}  // namespace trelvik::testing
