// The line's settings and the station's spool, without a server: what is refused, what the trace
// may show, and records that come back from the spool as they went in.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <variant>
#include <vector>

#include "core/IniFile.h"
#include "core/Sha256.h"
#include "core/StringTable.h"
#include "line/Dialect.h"
#include "line/LineDatabase.h"
#include "line/LineReport.h"
#include "line/LineSettings.h"
#include "line/LineSpool.h"
#include "line/OdbcClient.h"
#include "tests/support/TempFolder.h"

namespace trelvik::testing {
namespace {

// Puts the section's header before the given lines and reads them with "host-7" as the host name,
// so each test writes only the keys it is about.
LineSettingsRead ReadSection(const std::string& section) {
    CIniFile ini(L"config.ini");
    EXPECT_TRUE(ini.LoadFromText("[Trelvik Line]\r\n" + section));
    return ReadLineSettings(ini, L"host-7");
}

// The attribute must be recognised in any letter case, in any place, with spaces around its name,
// with a value in braces and even with an empty value. Each form has to be refused by its own
// message, and that message must not carry the password on into a log.
TEST(LineSettings, APasswordInTheDatabaseValueIsRefusedInEveryForm) {
    const std::vector<std::string> withPassword{
        "Driver={PostgreSQL Unicode};Server=db;Uid=station;Pwd=secret",
        "Driver={PostgreSQL Unicode};PWD=secret;Server=db",
        "DSN=line;pwd = secret",
        "Driver=x;PassWord=secret",
        "Driver=x; password={se;cr}}et}",
        "Driver=x;Pwd=",
    };
    for (const std::string& database : withPassword) {
        const LineSettingsRead read = ReadSection("Database=" + database + "\r\n");
        // get_if gives null when another alternative is held, so the assertion has to stop the
        // test before the refusal is read.
        const auto* refused = std::get_if<LineSettingsRefusal>(&read);
        ASSERT_NE(refused, nullptr) << database;
        EXPECT_EQ(refused->id, ids::kLinePasswordInConfiguration) << database;
        EXPECT_EQ(refused->detail.find(L"secret"), std::wstring::npos)
            << "the words that refuse it do not repeat it";
    }
    // Names that only contain the word, and a password inside another attribute's braces, are
    // no password attribute.
    for (const char* database :
         {"Driver=x;PwdFile=/etc/pw;Uid=u", "Driver=x;Options={Pwd=1};Uid=u", "DSN=line"}) {
        // PwdFile begins with the word but is another name, and in Options={Pwd=1} the braces make
        // the inner text a plain value. A search for the word in the whole string would refuse
        // both.
        const LineSettingsRead read = ReadSection("Database=" + std::string(database) + "\r\n");
        EXPECT_TRUE(std::holds_alternative<LineSettings>(read)) << database;
    }
}

// Reading has three results, and each is met here: the settings, NoLine when there is no database
// to use, and a refusal for a section that cannot be taken as written.
TEST(LineSettings, TheSectionGivesItsValuesAndRefusesWhatItDoesNotKnow) {
    const LineSettingsRead read =
        ReadSection("Database=DSN=line\r\nStation=bench 3\r\nJob=J-42\r\nSerial Block=25\r\n");
    const auto* settings = std::get_if<LineSettings>(&read);
    ASSERT_NE(settings, nullptr);
    EXPECT_EQ(settings->database, "DSN=line");
    EXPECT_EQ(settings->station, L"bench 3");
    EXPECT_EQ(settings->job, L"J-42");
    EXPECT_EQ(settings->serialBlock, 25u);

    const LineSettingsRead defaults = ReadSection("Database=DSN=line\r\n");
    ASSERT_TRUE(std::holds_alternative<LineSettings>(defaults));
    EXPECT_EQ(std::get<LineSettings>(defaults).station, L"host-7") << "the host name by default";
    EXPECT_EQ(std::get<LineSettings>(defaults).serialBlock, 0u);

    // A section without a Database key counts as no line, just like a file without the section,
    // and is not an error.
    EXPECT_TRUE(std::holds_alternative<NoLine>(ReadSection("Station=a\r\n")));
    CIniFile none(L"config.ini");
    none.LoadFromText("[Trelvik Production]\r\nNext Serial=1\r\n");
    EXPECT_TRUE(std::holds_alternative<NoLine>(ReadLineSettings(none, L"h")));

    // The number with text after it is refused instead of being cut to 25. The misspelt key is
    // refused although a valid Database stands beside it, so a typing error cannot pass unnoticed.
    for (const char* bad : {"Database=DSN=line\r\nSerial Block=25 ; ahead\r\n",
                            "Database=DSN=line\r\nDatabse=DSN=other\r\n"}) {
        const LineSettingsRead refused = ReadSection(bad);
        ASSERT_TRUE(std::holds_alternative<LineSettingsRefusal>(refused)) << bad;
        EXPECT_EQ(std::get<LineSettingsRefusal>(refused).id, ids::kLineSettingsInvalid) << bad;
    }
}

// The string is taken apart and put together again, so more than the password changes. Braces go
// where a value does not need them, {A;B} keeps its own because of the semicolon, and spaces
// around a name or value are dropped.
TEST(LineSettings, TheTraceSeesEveryPasswordMasked) {
    struct Case {
        std::string text;
        std::string masked;
    };
    const std::vector<Case> cases{
        {"Driver={PostgreSQL Unicode};Server=db;Uid=u;PWD={s3cr;et}}}",
         "Driver=PostgreSQL Unicode;Server=db;Uid=u;PWD=***"},
        {"DSN=line;password=hunter2;Uid=u", "DSN=line;password=***;Uid=u"},
        {"DSN=line", "DSN=line"},
        {"Driver={A;B};Server = db ", "Driver={A;B};Server=db"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MaskedConnectionString(c.text), c.masked) << c.text;
    }
}

// A closing brace inside braces is written twice, so p;w}d becomes {p;w}}d}. Without the braces
// its semicolon would end the attribute early, and without the doubling its brace would end the
// value.
TEST(LineSettings, ThePasswordJoinsTheConnectionStringInBracesAndIsMaskedInMessages) {
    LineSettings settings;
    settings.database = "Driver={PostgreSQL Unicode};Server=db;Uid=u";
    const LineCredentials credentials =
        CredentialsFor(settings, std::wstring(L"p;w}d"), L"TRELVIK_LINE_PASSWORD");
    EXPECT_EQ(credentials.connectionString,
              "Driver={PostgreSQL Unicode};Server=db;Uid=u;PWD={p;w}}d}");
    const std::vector<ConnectionAttribute> parsed =
        ParseConnectionString(credentials.connectionString);
    ASSERT_EQ(parsed.size(), 4u);
    EXPECT_EQ(parsed[3].value, "p;w}d") << "the driver reads back the password as it is";
    // The password can turn up in a message in three forms: in braces, as it is, and with the
    // brace doubled but no braces around it. The first must be replaced whole, or its outer braces
    // would be left around the mask.
    EXPECT_EQ(MaskSecrets("login failed for PWD={p;w}}d} (p;w}d) [p;w}}d]", credentials.secrets),
              "login failed for PWD=*** (***) [***]");
    // No password adds no PWD at all. An empty PWD={} would be a password of its own and not the
    // absence of one.
    EXPECT_EQ(CredentialsFor(settings, std::nullopt, L"store").connectionString, settings.database)
        << "without a password the driver's own store gives it";
}

// Each run of spaces, tabs and line breaks becomes one space, and those at the ends go altogether,
// so a message of several lines fits on one.
TEST(LineMessages, TheDriversWordsComeOnOneLine) {
    EXPECT_EQ(OneLine(L"connection to server failed: Connection refused\n\tIs the server "
                      L"running?\n"),
              L"connection to server failed: Connection refused Is the server running?");
    EXPECT_EQ(OneLine(L"  a\r\n\r\nb  "), L"a b");
    EXPECT_EQ(OneLine(L""), L"");
}

// MySQL and MariaDB share one dialect, and an unknown engine gives null. The loop then holds each
// dialect's SQL against the list of columns, so a column added to the list but not to a statement
// fails here.
TEST(LineDialect, TheDriverNamesTheEngine) {
    EXPECT_EQ(DialectForDbms("PostgreSQL")->engine, LineEngine::PostgreSql);
    EXPECT_EQ(DialectForDbms("MariaDB")->engine, LineEngine::MariaDb);
    EXPECT_EQ(DialectForDbms("MySQL")->engine, LineEngine::MariaDb);
    EXPECT_EQ(DialectForDbms("Microsoft SQL Server"), nullptr);
    for (LineEngine engine : {LineEngine::PostgreSql, LineEngine::MariaDb}) {
        const LineDialect& dialect = DialectOf(engine);
        EXPECT_EQ(dialect.engine, engine);
        // Every column of the record has its parameter: the log's, record_id and job.
        const std::string_view insert = dialect.insertRecord;
        // One parameter for each column of the list plus two for record_id and job. A missing
        // question mark would otherwise show only when a record is inserted.
        EXPECT_EQ(std::count(insert.begin(), insert.end(), '?'),
                  static_cast<std::ptrdiff_t>(kProductionColumns.size() + 2))
            << dialect.name;
        for (std::string_view column : kProductionColumns) {
            EXPECT_NE(insert.find(column), std::string_view::npos) << column;
            // The columns are looked for in the last of the createTables statements, so the one
            // that makes the record's table has to stay at the end.
            EXPECT_NE(dialect.createTables.back().find(column), std::string_view::npos) << column;
        }
    }
}

// Writes three records, reads them back and compares every field, then drains without a database.
// A record must survive both the trip through the file and a drain that cannot deliver it.
TEST(LineSpool, RecordsComeBackAsTheyWentInAndInOrder) {
    TempFolder folder;
    const LineSpool spool(folder.path().wstring() + L"/production.csv.line-spool");
    std::vector<LineRecord> records;
    for (int i = 0; i < 3; ++i) {
        LineRecord record{NewRecordId(), L"J,1", L"VT######", {}};
        // Going through kRecordFields fills every listed field, so a field added to that list is
        // tested without a change here. The two special values have to be set after the loop, or
        // it would overwrite them.
        for (std::wstring ProductionRecord::*field : kRecordFields) {
            record.record.*field = L"v" + std::to_wstring(i);
        }
        // What a record may hold: separators, quotes, a line break, a formula and text.
        record.record.result = L"a, \"quoted\"\r\nline =1+1 \u00e9";
        // A leading equals sign must come back exactly as it was. A mark put before it for
        // spreadsheets would have to be taken off again on reading.
        record.record.serial = L"=HYPERLINK(x)";
        records.push_back(record);
        ASSERT_TRUE(spool.Add(record));
    }
    const std::vector<LineRecord> back = spool.Waiting();
    ASSERT_EQ(back.size(), records.size());
    for (size_t i = 0; i < back.size(); ++i) {
        EXPECT_EQ(back[i].recordId, records[i].recordId);
        EXPECT_EQ(back[i].job, records[i].job);
        EXPECT_EQ(back[i].scheme, records[i].scheme);
        for (std::wstring ProductionRecord::*field : kRecordFields) {
            EXPECT_EQ(back[i].record.*field, records[i].record.*field);
        }
    }
    EXPECT_NE(records[0].recordId, records[1].recordId);
    // The id has a fixed length of 32 characters and differs between records, though the rest of
    // their contents is nearly the same.
    EXPECT_EQ(records[0].recordId.size(), 32u);
    // Without a database nothing leaves the spool.
    const LineSpool::Drained drained = spool.Drain(nullptr);
    // With no database all three count as left, and the oldest is told by a value of the first
    // record added, v0. Reading the spool again afterwards shows that the drain removed none.
    EXPECT_EQ(drained.uploaded, 0u);
    EXPECT_EQ(drained.left, 3u);
    EXPECT_EQ(drained.oldestLeft, L"v0");
    EXPECT_EQ(spool.Waiting().size(), 3u);
}

// Padding adds one byte and an 8-byte length. With 55 bytes that makes exactly one block of 64,
// with 56 it spills into a second, and 64 bytes need a second block for the padding alone. A
// million bytes fill 15625 blocks and test the state carried from one to the next.
TEST(Sha256, GivesTheDigestsOfTheStandardsExamples) {
    struct Case {
        std::string message;
        std::string digest;
    };
    // FIPS 180-4's examples, and lengths around the padding's edges (55, 56 and 64 bytes, whose
    // digests sha256sum gives).
    const std::vector<Case> cases{
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {std::string(55, 'a'), "9f4390f8d30c2dd92ec9f095b65e2b9ae9b0a925a5258e241c9f1e910f734318"},
        {std::string(56, 'a'), "b35439a4ac6f0948b6d6f9e3c6af0f5f590ce20f1bde7090ef7970686ec6738a"},
        {std::string(64, 'a'), "ffe054fe7ae0cb6dc65c3af9b61d5209f439851db43d0ba5997337df154668eb"},
        {std::string(1000000, 'a'),
         "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    };
    for (const Case& c : cases) {
        // The span takes the string's own size, so the terminating zero is not hashed and the
        // empty message really has no bytes.
        EXPECT_EQ(Sha256Text(std::span(reinterpret_cast<const uint8_t*>(c.message.data()),
                                       c.message.size())),
                  c.digest)
            << c.message.size() << " bytes";
    }
}

// Units come in mixed order and leave sorted by station, then hour. For station a at 13:00 one
// passed and three failed, so the yield is 1 / 4 = 25.0; the stopped unit counts in neither.
// Failures are listed with the most frequent result first, 41753:2 before 43052:1. A time of
// 13:59:59.999 still belongs to 13:00, and a name starting with an equals sign gets an apostrophe
// in front.
TEST(LineReport, CountsEachStationsUnitsPerHourWithTheirFailuresByResult) {
    const std::vector<UnitEnd> units{
        {L"b", L"2027-01-04T13:59:59.999+01:00", L"passed", L"41754"},
        {L"a", L"2027-01-04T14:00:00.000+01:00", L"failed", L"41753"},
        {L"a", L"2027-01-04T13:05:00.000+01:00", L"passed", L"41754"},
        {L"a", L"2027-01-04T13:10:00.000+01:00", L"failed", L"43052"},
        {L"a", L"2027-01-04T13:20:00.000+01:00", L"failed", L"41753"},
        {L"a", L"2027-01-04T13:30:00.000+01:00", L"failed", L"41753"},
        {L"a", L"2027-01-04T13:40:00.000+01:00", L"stopped", L"41753"},
        {L"=cmd", L"2027-01-04T13:00:00.000+01:00", L"passed", L"41754"},
    };
    EXPECT_EQ(ReportCsv(SummariseUnits(units)),
              "station,hour,passed,failed,yield,failures\r\n"
              "'=cmd,2027-01-04 13:00,1,0,100.0,\r\n"
              "a,2027-01-04 13:00,1,3,25.0,41753:2 43052:1\r\n"
              "a,2027-01-04 14:00,0,1,0.0,41753:1\r\n"
              "b,2027-01-04 13:00,1,0,100.0,\r\n");
    // No units still give the header line, so a reader of the file finds its columns.
    EXPECT_EQ(ReportCsv(SummariseUnits({})), "station,hour,passed,failed,yield,failures\r\n");
}

// The name is the prefix and one # for each digit, or #* for a counter without a width. The next
// number and the step are not in it, so two counters that differ only in these have the same name.
TEST(LineScheme, ACounterIsKnownByItsShape) {
    EXPECT_EQ(LineSchemeName(SerialCounter{L"VT", 6, 100, 1, {}}), L"VT######");
    EXPECT_EQ(LineSchemeName(SerialCounter{L"A-", 0, 1, 1, {}}), L"A-#*");
}

}  // namespace
}  // namespace trelvik::testing
