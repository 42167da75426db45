// Serial numbers: the settings read as data, and the reservation that never hands a serial out
// twice, whatever config.ini says.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <set>
#include <thread>

#include "core/IniFile.h"
#include "platform/Files.h"
#include "platform/Text.h"
#include "production/SerialScheme.h"
#include "tests/support/LockWait.h"
#include "tests/support/TempFolder.h"

namespace trelvik {

// A failed comparison of peeks shows their texts.
static void PrintTo(const SerialPeek& peek, std::ostream* out) {
    *out << (peek.next ? '"' + platform::WideToNative(*peek.next) + '"' : std::string("none"))
         << ", highest \"" << platform::WideToNative(peek.highestReserved) << '"';
}

}  // namespace trelvik

namespace trelvik::testing {
namespace {

std::variant<SerialScheme, std::wstring> SchemeOf(const std::string& section,
                                                  const TempFolder& folder) {
    CIniFile ini(L"");
    ini.LoadFromText("[Trelvik Production]\n" + section);
    return ReadSerialScheme(ini, folder.WideFolder());
}

TEST(SerialSettings, ReadStrictlyAsData) {
    TempFolder folder;
    struct Case {
        const char* section;
        bool valid;
        const char* firstSerial;  // FormatSerial of Next Serial, for a valid counter
    };
    const Case cases[] = {
        {"Serial Prefix=VT\nSerial Digits=6\nNext Serial=100\n", true, "VT000100"},
        {"Next Serial=7\n", true, "7"},
        {"Serial Prefix=%s%n\nNext Serial=1\nSerial Digits=3\n", true, "%s%n001"},
        {"Next Serial= 42 \nSerial Digits=2\n", true, "42"},
        {"Next Serial=18446744073709551615\n", true, "18446744073709551615"},
        {"Next Serial=18446744073709551616\n", false, nullptr},
        {"Next Serial=12abc\n", false, nullptr},
        {"Next Serial=-1\n", false, nullptr},
        {"Next Serial=0x10\n", false, nullptr},
        {"Next Serial=\n", false, nullptr},
        {"Next Serial=1\nSerial Digits=0\n", false, nullptr},
        {"Next Serial=1\nSerial Digits=20\n", true, "00000000000000000001"},
        {"Next Serial=1\nSerial Digits=21\n", false, nullptr},
        {"Next Serial=1\nSerial Step=0\n", false, nullptr},
        {"Next Serial=1\nLast Serial=ten\n", false, nullptr},
        {"Serial Prefix=VT\n", false, nullptr},
        {"Next Serial=1\nSerial List=list.txt\n", false, nullptr},
        {"Serial List=missing.txt\n", false, nullptr},
        {"serial prefix=ln\nNEXT SERIAL=1\n", true, "ln1"},
        {"Serial Prefix LN\nNext Serial=1\n", false, nullptr},
        {"Serail Prefix=LN\nNext Serial=1\n", false, nullptr},
        {"Serial Prefix =LN\nNext Serial=1\n", false, nullptr},
        // A prefix saved as UTF-8 is read as UTF-8; other text in the code page (0xC4: Ä).
        {"Serial Prefix=\xC3\x84"
         "B\nNext Serial=7\n",
         true,
         "\xC3\x84"
         "B7"},
        {"Serial Prefix=\xC4"
         "B\nNext Serial=7\n",
         true,
         "\xC3\x84"
         "B7"},
        // Control characters: C0, DEL, and C1 as a code-page byte or as UTF-8.
        {"Serial Prefix=A\x01\nNext Serial=1\n", false, nullptr},
        {"Serial Prefix=A\x7F\nNext Serial=1\n", false, nullptr},
        {"Serial Prefix=\x85X\nNext Serial=1\n", false, nullptr},
        {"Serial Prefix=\xC2\x85X\nNext Serial=1\n", false, nullptr},
    };
    for (const Case& c : cases) {
        auto scheme = SchemeOf(c.section, folder);
        ASSERT_EQ(std::holds_alternative<SerialScheme>(scheme), c.valid) << c.section;
        if (!c.valid) {
            EXPECT_FALSE(std::get<std::wstring>(scheme).empty()) << "says why: " << c.section;
            continue;
        }
        const auto& counter = std::get<SerialCounter>(std::get<SerialScheme>(scheme));
        EXPECT_EQ(FormatSerial(counter, counter.next),
                  std::optional<std::wstring>(platform::NativeToWide(c.firstSerial)))
            << c.section;
    }
}

TEST(SerialSettings, ALineThatIsNoneOfTheSettingsIsNamedWithItsLineNumber) {
    // Read as a missing prefix, it would change every serial without a word.
    TempFolder folder;
    CIniFile ini(L"");
    ini.LoadFromText(
        "[Other]\r\nAnything=1\r\n[Trelvik Production]\r\n; a comment\r\n"
        "Next Serial=1\r\n\r\nSerial Prefix LN\r\n");
    const auto scheme = ReadSerialScheme(ini, folder.WideFolder());
    ASSERT_TRUE(std::holds_alternative<std::wstring>(scheme));
    EXPECT_EQ(std::get<std::wstring>(scheme),
              L"line 7 of the section [Trelvik Production], \"Serial Prefix LN\", is none of its "
              L"settings (a misspelt name, or no \"=\")");
}

TEST(SerialSettings, AListIsReadFromTheConfigurationFolder) {
    TempFolder folder;
    // Saved by an editor: a byte-order mark, CRLF ends, blank lines that hold blanks.
    folder.Write("serials.txt",
                 "\xEF\xBB\xBF"
                 "A-1\r\n\r\n \r\n\t\r\n  B-2 \nC-3");
    auto scheme = SchemeOf("Serial List=serials.txt\n", folder);
    ASSERT_TRUE(std::holds_alternative<SerialScheme>(scheme)) << std::get<std::wstring>(scheme);
    const auto& list = std::get<SerialList>(std::get<SerialScheme>(scheme));
    EXPECT_EQ(list.serials, (std::vector<std::wstring>{L"A-1", L"B-2", L"C-3"}));
}

#ifndef _WIN32
TEST(SerialSettings, AListThatIsNoRegularFileOrTooLargeIsRefusedUnread) {
    // A FIFO would block the read for ever, /dev/zero never ends: neither is waited on or read.
    TempFolder folder;
    const std::string fifo = (folder.path() / "fifo.txt").string();
    ASSERT_EQ(std::system(("mkfifo '" + fifo + "'").c_str()), 0);
    folder.Write("huge.txt", "");
    std::filesystem::resize_file(folder.path() / "huge.txt", kLargestSerialList + 1);
    struct Case {
        std::string list;
        const wchar_t* why;
    };
    const Case cases[] = {
        {fifo, L"it is not a regular file"},
        {"/dev/zero", L"it is not a regular file"},
        {(folder.path() / "huge.txt").string(), L"it is larger than 67108864 bytes"},
    };
    for (const Case& c : cases) {
        auto scheme = SchemeOf("Serial List=" + c.list + "\n", folder);
        ASSERT_TRUE(std::holds_alternative<std::wstring>(scheme)) << c.list;
        EXPECT_NE(std::get<std::wstring>(scheme).find(c.why), std::wstring::npos)
            << platform::WideToNative(std::get<std::wstring>(scheme));
    }
}
#endif

TEST(SerialSettings, AListThatIsNotUtf8TextIsRefusedWithItsLine) {
    // Such a serial cannot be logged as it is: the log would never show it as used.
    TempFolder folder;
    folder.Write("serials.txt",
                 "SN000\nSN\xe9"
                 "001\nSN\xe9"
                 "002\n");
    auto scheme = SchemeOf("Serial List=serials.txt\n", folder);
    ASSERT_TRUE(std::holds_alternative<std::wstring>(scheme));
    EXPECT_NE(std::get<std::wstring>(scheme).find(L"is not UTF-8 text at line 2"),
              std::wstring::npos)
        << std::get<std::wstring>(scheme);
}

TEST(SerialSettings, NumbersThatNoLongerFitTheDigitsAreNoSerial) {
    SerialCounter counter{L"X", 3, 998, 1, std::nullopt};
    EXPECT_EQ(FormatSerial(counter, 999), std::optional<std::wstring>(L"X999"));
    EXPECT_EQ(FormatSerial(counter, 1000), std::nullopt);
    EXPECT_EQ(CounterNumberOf(counter, L"X042"), std::optional<uint64_t>(42));
    EXPECT_EQ(CounterNumberOf(counter, L"X42"), std::nullopt) << "another shape";
    EXPECT_EQ(CounterNumberOf(counter, L"Y042"), std::nullopt);
}

class ReservationFixture : public ::testing::Test {
  protected:
    // Reserves with a stamp that accepts everything; the serial, or the problem as text.
    std::wstring Reserve(const SerialScheme& scheme) {
        Reservation reservation;
        ProductionRecord started;
        started.operation = L"program";
        const ReserveProblem problem = ReserveNextSerial(
            log_, scheme, started, [](const std::wstring&) { return true; }, reservation);
        switch (problem) {
            case ReserveProblem::None:
                next_ = reservation.nextNumber;
                return reservation.serial;
            case ReserveProblem::RangeUsedUp:
                return L"used up";
            case ReserveProblem::DoesNotFit:
                return L"does not fit";
            case ReserveProblem::LogNotWritable:
                return L"log";
            case ReserveProblem::Refused:
                return L"refused";
        }
        return L"?";
    }
    std::vector<std::wstring> Started() const {
        std::vector<std::wstring> serials;
        for (const ProductionRecord& record : log_.NewestRecords(1000)) {
            if (record.outcome == outcome::kStarted) {
                serials.push_back(record.serial);
            }
        }
        return serials;
    }

    TempFolder folder_;
    ProductionLog log_{folder_.WidePath("production.csv")};
    std::optional<uint64_t> next_;
};

TEST_F(ReservationFixture, TheLogWinsOverAStaleNextSerial) {
    // "Next Serial" stays at 5 throughout, as when config.ini was never saved.
    const SerialScheme scheme = SerialCounter{L"VT", 4, 5, 2, std::nullopt};
    EXPECT_EQ(Reserve(scheme), L"VT0005");
    EXPECT_EQ(next_, std::optional<uint64_t>(7));
    EXPECT_EQ(Reserve(scheme), L"VT0007");
    EXPECT_EQ(Reserve(scheme), L"VT0009");
    // A larger "Next Serial" moves ahead; a gap is allowed, a repeat is not.
    EXPECT_EQ(Reserve(SerialCounter{L"VT", 4, 20, 2, std::nullopt}), L"VT0020");
    EXPECT_EQ(Reserve(scheme), L"VT0022");
    EXPECT_EQ(Started(),
              (std::vector<std::wstring>{L"VT0005", L"VT0007", L"VT0009", L"VT0020", L"VT0022"}));
}

TEST_F(ReservationFixture, RecordsOfAnotherSchemeNeverBringASerialBack) {
    // A station with three-digit serials, then one with four digits and "Next Serial=1" on the
    // same log, then the first config.ini back.
    const SerialScheme plain = SerialCounter{L"SN", 0, 100, 1, std::nullopt};
    const SerialScheme padded = SerialCounter{L"SN", 4, 1, 1, std::nullopt};
    EXPECT_EQ(Reserve(plain), L"SN100");
    EXPECT_EQ(Reserve(plain), L"SN101");
    EXPECT_EQ(Reserve(padded), L"SN0001");
    EXPECT_EQ(Reserve(plain), L"SN102");
    EXPECT_EQ(Reserve(padded), L"SN0002") << "above every reserved text of its own shape";
    // A prefix that is the start of another's serials: "SN1" reads SN100 to SN102 as 00 to 02,
    // and the first again reads SN13 as 13.
    const SerialScheme longer = SerialCounter{L"SN1", 0, 0, 1, std::nullopt};
    EXPECT_EQ(Reserve(longer), L"SN13");
    EXPECT_EQ(Reserve(plain), L"SN103");
    const std::vector<std::wstring> started = Started();
    EXPECT_EQ(std::set<std::wstring>(started.begin(), started.end()).size(), started.size())
        << "no serial twice";
}

TEST_F(ReservationFixture, ARangeIsUsedUpAtItsLastSerialOrItsDigits) {
    EXPECT_EQ(Reserve(SerialCounter{L"R", 0, 9, 1, 10}), L"R9");
    EXPECT_EQ(Reserve(SerialCounter{L"R", 0, 9, 1, 10}), L"R10");
    EXPECT_EQ(Reserve(SerialCounter{L"R", 0, 9, 1, 10}), L"used up");
    EXPECT_EQ(Reserve(SerialCounter{L"D", 2, 98, 1, std::nullopt}), L"D98");
    EXPECT_EQ(Reserve(SerialCounter{L"D", 2, 98, 1, std::nullopt}), L"D99");
    EXPECT_EQ(Reserve(SerialCounter{L"D", 2, 98, 1, std::nullopt}), L"used up");
    EXPECT_EQ(Started(), (std::vector<std::wstring>{L"R9", L"R10", L"D98", L"D99"}));
}

TEST_F(ReservationFixture, AListGivesItsFirstLineNotYetReserved) {
    const SerialScheme list = SerialList{L"", {L"L-1", L"L-2", L"L-3"}};
    EXPECT_EQ(Reserve(list), L"L-1");
    EXPECT_EQ(Reserve(list), L"L-2");
    // A line put in front later is still unused, so it comes next.
    const SerialScheme edited = SerialList{L"", {L"L-0", L"L-1", L"L-2", L"L-3"}};
    EXPECT_EQ(Reserve(edited), L"L-0");
    EXPECT_EQ(Reserve(edited), L"L-3");
    EXPECT_EQ(Reserve(edited), L"used up");
}

TEST_F(ReservationFixture, ASerialThatDoesNotFitIsNotReserved) {
    Reservation reservation;
    const ReserveProblem problem = ReserveNextSerial(
        log_, SerialCounter{L"VT", 4, 5, 1, std::nullopt}, ProductionRecord{},
        [](const std::wstring&) { return false; }, reservation);
    EXPECT_EQ(problem, ReserveProblem::DoesNotFit);
    EXPECT_TRUE(Started().empty());
    EXPECT_EQ(Reserve(SerialCounter{L"VT", 4, 5, 1, std::nullopt}), L"VT0005")
        << "the refused serial is still free";
}

// The station shows the next serial from the unit's own reservation instead of walking the log
// a second time: that must be exactly what a peek right after it says, with "Next Serial" as the
// unit leaves it and as it was.
TEST_F(ReservationFixture, TheSerialAfterAReservationIsWhatAPeekThenSays) {
    constexpr uint64_t kLargest = std::numeric_limits<uint64_t>::max();
    const SerialScheme list = SerialList{L"", {L"A", L"A", L"B"}};
    struct Case {
        const char* name;
        std::vector<SerialScheme> before;  // reserved first, in this order
        SerialScheme scheme;
        bool fits;
        const wchar_t* reserved;  // the serial, or the problem as Reserve names it
        PeekedSerial after;
        std::wstring highest;  // the highest reserved serial of the counter's shape after it
    };
    const Case cases[] = {
        {"a counter steps on",
         {},
         SerialCounter{L"VT", 4, 5, 2, std::nullopt},
         true,
         L"VT0005",
         L"VT0007",
         L"VT0005"},
        {"the log is ahead of Next Serial",
         {SerialCounter{L"VT", 4, 40, 1, std::nullopt}},
         SerialCounter{L"VT", 4, 5, 1, std::nullopt},
         true,
         L"VT0041",
         L"VT0042",
         L"VT0041"},
        {"another shape in between is passed over",
         {SerialCounter{L"VT", 4, 9, 1, std::nullopt}, SerialCounter{L"VT", 0, 3, 1, std::nullopt}},
         SerialCounter{L"VT", 4, 1, 1, std::nullopt},
         true,
         L"VT0010",
         L"VT0011",
         L"VT0010"},
        {"the last serial is used",
         {},
         SerialCounter{L"R", 0, 10, 1, 10},
         true,
         L"R10",
         std::nullopt,
         L"R10"},
        {"the digits are used",
         {},
         SerialCounter{L"D", 2, 99, 1, std::nullopt},
         true,
         L"D99",
         std::nullopt,
         L"D99"},
        {"no number after the largest",
         {},
         SerialCounter{L"", 0, kLargest, 1, std::nullopt},
         true,
         L"18446744073709551615",
         std::nullopt,
         L"18446744073709551615"},
        {"a range already used up",
         {SerialCounter{L"R", 0, 10, 1, 10}},
         SerialCounter{L"R", 0, 10, 1, 10},
         false,
         L"used up",
         std::nullopt,
         L"R10"},
        {"a serial that does not fit stays next",
         {},
         SerialCounter{L"VT", 4, 5, 1, std::nullopt},
         false,
         L"does not fit",
         L"VT0005",
         L""},
        // The highest as the log spells it, which a counter without digits reads as its number.
        {"a counter without digits names the log's own text",
         {SerialCounter{L"VT", 4, 12, 1, std::nullopt}},
         SerialCounter{L"VT", 0, 3, 1, std::nullopt},
         false,
         L"does not fit",
         L"VT13",
         L"VT0012"},
        {"a list skips its line twice over", {}, list, true, L"A", L"B", L""},
        {"a list's last line", {list}, list, true, L"B", std::nullopt, L""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(folder_.path() / "production.csv");
        for (const SerialScheme& earlier : c.before) {
            Reservation reservation;
            ASSERT_EQ(ReserveNextSerial(
                          log_, earlier, ProductionRecord{},
                          [](const std::wstring&) { return true; }, reservation),
                      ReserveProblem::None);
        }
        Reservation reservation;
        const ReserveProblem problem = ReserveNextSerial(
            log_, c.scheme, ProductionRecord{}, [&](const std::wstring&) { return c.fits; },
            reservation);
        const std::wstring reserved = problem == ReserveProblem::None          ? reservation.serial
                                      : problem == ReserveProblem::RangeUsedUp ? L"used up"
                                      : problem == ReserveProblem::DoesNotFit  ? L"does not fit"
                                                                               : L"log";
        EXPECT_EQ(reserved, c.reserved);
        const SerialPeek after{c.after, c.highest};
        EXPECT_EQ(reservation.peekAfter, after);
        EXPECT_EQ(PeekNextSerial(log_, c.scheme), after) << "with Next Serial as it was";
        SerialScheme saved = c.scheme;
        if (auto* counter = std::get_if<SerialCounter>(&saved); counter && reservation.nextNumber) {
            counter->next = *reservation.nextNumber;
        }
        EXPECT_EQ(PeekNextSerial(log_, saved), after) << "with the Next Serial it leaves";
    }
}

TEST_F(ReservationFixture, ALogThatCannotBeReadShowsNoSerialAfterIt) {
    folder_.Write("production.csv", "some notes\r\nmore notes\r\n");
    const SerialScheme counter = SerialCounter{L"VT", 4, 5, 1, std::nullopt};
    Reservation reservation;
    reservation.peekAfter = {L"left from before", L"left from before"};
    EXPECT_EQ(ReserveNextSerial(
                  log_, counter, ProductionRecord{}, [](const std::wstring&) { return true; },
                  reservation),
              ReserveProblem::LogNotWritable);
    EXPECT_EQ(reservation.peekAfter, SerialPeek{});
    EXPECT_EQ(PeekNextSerial(log_, counter), SerialPeek{});
}

TEST_F(ReservationFixture, ALogWithContentButNoRecordOfOursIsRefusedNotTakenForEmpty) {
    // The log of two units, then saved again as a spreadsheet or an old editor saves it.
    const SerialScheme list = SerialList{L"", {L"U001", L"U002", L"U003"}};
    const SerialScheme counter = SerialCounter{L"U", 3, 1, 1, std::nullopt};
    ASSERT_EQ(Reserve(list), L"U001");
    ASSERT_EQ(Reserve(list), L"U002");
    const std::string saved = folder_.Read("production.csv");
    auto replaced = [](std::string text, const std::string& from, const std::string& to) {
        for (size_t at = text.find(from); at != std::string::npos;
             at = text.find(from, at + to.size())) {
            text.replace(at, from.size(), to);
        }
        return text;
    };
    struct Case {
        const char* why;
        std::string content;
        const wchar_t* serial;  // what the next reservation gives; nullptr: refused
    };
    const Case cases[] = {
        {"CR-only line ends", replaced(saved, "\r\n", "\r"), nullptr},
        {"';' as separator", replaced(saved, ",", ";"), nullptr},
        {"no production log at all", "some notes\r\nmore notes\r\n", nullptr},
        {"the header alone", HeaderLine(), L"U001"},
        {"the header and a record cut short", HeaderLine() + "2026-12-16T09:05", L"U001"},
        {"the log as it was", saved, L"U003"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        folder_.Write("production.csv", c.content);
        for (const SerialScheme& scheme : {list, counter}) {
            Reservation reservation;
            std::wstring reason;
            const ReserveProblem problem = ReserveNextSerial(
                log_, scheme, ProductionRecord{}, [](const std::wstring&) { return true; },
                reservation, &reason);
            if (c.serial == nullptr) {
                EXPECT_EQ(problem, ReserveProblem::LogNotWritable);
                EXPECT_NE(reason.find(L"no record this program can read"), std::wstring::npos)
                    << platform::WideToNative(reason);
                EXPECT_EQ(folder_.Read("production.csv"), c.content) << "nothing was appended";
            } else if (std::holds_alternative<SerialList>(scheme)) {
                EXPECT_EQ(problem, ReserveProblem::None);
                EXPECT_EQ(reservation.serial, c.serial);
            }
            folder_.Write("production.csv", c.content);
        }
    }
}

TEST_F(ReservationFixture, ALineLongerThanAnyRecordIsPassedOver) {
    // A line of several MiB between records (a file pasted in, a broken writer): the walk back
    // passes over it without holding it, and still finds the records before it.
    const SerialScheme counter = SerialCounter{L"L", 4, 1, 1, std::nullopt};
    ASSERT_EQ(Reserve(counter), L"L0001");
    ASSERT_EQ(Reserve(counter), L"L0002");
    std::string text = folder_.Read("production.csv");
    text += std::string(5 * detail::kLongestRecordLine + 123, 'x') + "\r\n";
    folder_.Write("production.csv", text);
    EXPECT_EQ(Reserve(counter), L"L0003");
    EXPECT_EQ(Started(), (std::vector<std::wstring>{L"L0001", L"L0002", L"L0003"}));
    // ... also when the long line is the file's last, still unfinished.
    folder_.Write("production.csv", folder_.Read("production.csv") +
                                        std::string(2 * detail::kLongestRecordLine, 'y'));
    EXPECT_EQ(Reserve(counter), L"L0004");
}

TEST(NextSerialSetting, OnlyEverGrowsWhenProgramsSaveItInAnyOrder) {
    // Two programs that read config.ini at once: the one that reserved later saves first.
    TempFolder folder;
    folder.Write("config.ini", "[Trelvik Production]\r\nNext Serial=5\r\n");
    const std::wstring path = folder.WidePath("config.ini");
    const std::wstring log = folder.WidePath("production.csv");
    CIniFile first(path);
    CIniFile second(path);
    ASSERT_TRUE(first.Load());
    ASSERT_TRUE(second.Load());
    auto onDisk = [&] {
        CIniFile disk(path);
        disk.Load();
        return disk.GetEntry(kProductionSection, kNextSerialKey, "");
    };
    ASSERT_TRUE(SaveNextSerial(second, 8));
    ASSERT_TRUE(SaveNextSerial(first, 6));
    EXPECT_EQ(onDisk(), "8") << "the older reservation's number is not written back";
    // At exit each writes config.ini again, as do programs that only read it.
    ASSERT_TRUE(SaveKeepingLargerNextSerial(first, log));
    EXPECT_EQ(onDisk(), "8");
    folder.Write("config.ini", "[Trelvik Production]\r\nNext Serial=20\r\n");
    ASSERT_TRUE(SaveKeepingLargerNextSerial(second, log));
    EXPECT_EQ(onDisk(), "20");
    ASSERT_TRUE(SaveNextSerial(second, 21));
    EXPECT_EQ(onDisk(), "21") << "a larger number is written";
}

// A save of the station window's thread must not slip in between another program's reservation
// and its own save: it waits for the log's lock, then keeps the larger number it finds.
TEST(NextSerialSetting, ASaveOutsideAReservationWaitsForTheLogsLock) {
    TempFolder folder;
    folder.Write("config.ini", "[Trelvik Production]\r\nNext Serial=5\r\n");
    const std::wstring log = folder.WidePath("production.csv");
    CIniFile station(folder.WidePath("config.ini"));
    ASSERT_TRUE(station.Load());
    // Another program reserves: it holds the lock until it has saved its number.
    EXPECT_TRUE(WaitsForTheLock(
        log, [&] { EXPECT_TRUE(SaveNextSerialUnderLock(station, 9, log)); },
        [&] { folder.Write("config.ini", "[Trelvik Production]\r\nNext Serial=50\r\n"); }))
        << "saved while another program held the log's lock";
    EXPECT_EQ(station.GetEntry(kProductionSection, kNextSerialKey, ""), "50");
    CIniFile disk(folder.WidePath("config.ini"));
    ASSERT_TRUE(disk.Load());
    EXPECT_EQ(disk.GetEntry(kProductionSection, kNextSerialKey, ""), "50")
        << "the other program's larger number stays";
}

TEST_F(ReservationFixture, ALogThatCannotBeWrittenReservesNothing) {
    std::filesystem::create_directories(folder_.path() / "production.csv");
    EXPECT_EQ(Reserve(SerialCounter{L"VT", 4, 5, 1, std::nullopt}), L"log");
}

}  // namespace
}  // namespace trelvik::testing
