// The station's settings, its image and its next serial: what Start waits for, how the worker is
// asked for the next serial and how its answer is shown, and the saves of "Next Serial".
#include <gtest/gtest.h>

#include "tests/ui/StationFixture.h"

namespace trelvik::testing {
namespace {

TEST_F(StationModelFixture, StartWaitsForValidSettingsAnImageAndAnIdleMainWindow) {
    struct Case {
        const char* name;
        const char* key;
        const char* value;
        bool schemeValid;
    };
    for (const Case& c : {Case{"digits out of range", "Serial Digits", "21", false},
                          Case{"next serial not a number", "Next Serial", "1e3", false},
                          Case{"no image", "Image File", "", true}}) {
        SCOPED_TRACE(c.name);
        SetUp();
        g_pIniFile->SetEntry("Trelvik Production", c.key, c.value, true);
        FakeView view;
        FakeHost host;
        StationModel model(view, host, {folder_.WideFolder(), folder_.WideFolder()});
        model.OnOpen();
        model.OnNextSerialPeeked(host.Peek());
        host.posted.clear();
        EXPECT_EQ(view.screen.schemeValid, c.schemeValid) << view.screen.schemeText;
        EXPECT_FALSE(view.screen.startEnabled);
        model.OnStart();
        EXPECT_EQ(model.Phase(), StationPhase::Stopped);
        EXPECT_EQ(host.posted, "");
        EXPECT_FALSE(host.holding);
    }
    SetUp();
    FakeView view;
    FakeHost host;
    host.canRun = false;  // the main window runs an operation
    StationModel model(view, host, {folder_.WideFolder(), folder_.WideFolder()});
    model.OnOpen();
    model.OnNextSerialPeeked(host.Peek());
    host.posted.clear();
    EXPECT_TRUE(view.screen.schemeValid);
    EXPECT_EQ(view.screen.imageInfo, L"9 bytes, CRC-32 CBF43926");
    EXPECT_FALSE(view.screen.startEnabled);
    model.OnStart();
    EXPECT_EQ(host.posted, "");
}

TEST_F(StationModelFixture, TheNextSerialIsAskedOfTheWorkerAndShownWhenItAnswers) {
    // The log holds VR0040: a model that walked it itself would show VR0041.
    ProductionRecord started;
    started.operation = L"program";
    started.serial = L"VR0040";
    started.outcome = L"started";
    ASSERT_TRUE(ProductionLog(folder_.WidePath("production.csv")).Append(started));
    FakeView view;
    FakeHost host;
    StationModel model(view, host, {folder_.WideFolder(), folder_.WideFolder()});
    model.OnOpen();
    EXPECT_EQ(host.posted, "peek ");
    EXPECT_EQ(host.lastPeekJob.scheme, SerialScheme(SerialCounter{L"VR", 4, 7, 1, std::nullopt}));
    EXPECT_EQ(host.lastPeekJob.logPath, folder_.WidePath("production.csv"));
    // The rest of the window is there at once; Start and the counter wait for the answer.
    EXPECT_EQ(view.screen.nextSerial, StationModel::kReadingTheLog);
    EXPECT_EQ(view.screen.imageInfo, L"9 bytes, CRC-32 CBF43926");
    EXPECT_EQ(view.screen.schemeText, L"Counter VR{4 digits}, step 1");
    EXPECT_FALSE(view.screen.startEnabled);
    EXPECT_FALSE(view.screen.counterEditable);
    model.OnStart();
    EXPECT_EQ(model.Phase(), StationPhase::Stopped);
    EXPECT_FALSE(model.OnSaveNextSerial(L"9"));
    EXPECT_EQ(g_pIniFile->GetEntry("Trelvik Production", "Next Serial", ""), "7");
    EXPECT_EQ(host.posted, "peek ");

    host.peek = L"VR0123";
    model.OnNextSerialPeeked(host.Peek());
    EXPECT_EQ(view.screen.nextSerial, L"VR0123");
    EXPECT_TRUE(view.screen.startEnabled);
    EXPECT_TRUE(view.screen.counterEditable);

    // A peek that found none left, or could not read the log, says so; Start is not held back,
    // as the unit is then refused with its reason.
    ASSERT_TRUE(model.OnSaveNextSerial(L"9"));
    EXPECT_EQ(view.screen.nextSerial, StationModel::kReadingTheLog);
    host.peek = std::nullopt;
    model.OnNextSerialPeeked(host.Peek());
    EXPECT_EQ(view.screen.nextSerial, L"none left");
    EXPECT_TRUE(view.screen.startEnabled);
    // An answer that nothing waits for changes nothing.
    host.peek = L"VR9999";
    model.OnNextSerialPeeked(host.Peek());
    EXPECT_EQ(view.screen.nextSerial, L"none left");
}

TEST_F(StationModelFixture, SettingsThatBecomeInvalidNeedNoPeek) {
    FakeView view;
    FakeHost host;
    StationModel model(view, host, {folder_.WideFolder(), folder_.WideFolder()});
    model.OnOpen();
    model.OnNextSerialPeeked(host.Peek());
    g_pIniFile->SetEntry("Trelvik Production", "Serial Digits", "21", true);
    host.posted.clear();
    host.unit = Passed(L"VR0007", 8, L"VR0008");
    model.OnUnitProgrammed(host.unit);
    EXPECT_FALSE(view.screen.schemeValid);
    EXPECT_EQ(view.screen.nextSerial, L"");
    EXPECT_EQ(host.posted, "");
}

// On a line the serials are the line's: this window would take them from its own log, so it
// takes none, asks the worker for nothing and cannot start; a refused line section counts too.
TEST_F(StationModelFixture, OnALineTheStationTakesNoSerialAndCannotStart) {
    for (const char* database : {"DSN=trelvik-line", "Driver={X};Pwd=secret"}) {
        SCOPED_TRACE(database);
        g_pIniFile->SetEntry("Trelvik Line", "Database", database, true);
        FakeView view;
        FakeHost host;
        StationModel model(view, host, {folder_.WideFolder(), folder_.WideFolder()});
        model.OnOpen();
        EXPECT_FALSE(view.screen.schemeValid);
        EXPECT_EQ(view.screen.schemeText, kOnALineText);
        EXPECT_EQ(host.posted, "") << "no peek of the local log";
        EXPECT_FALSE(view.screen.startEnabled);
        model.OnStart();
        EXPECT_EQ(host.posted, "");
        EXPECT_FALSE(host.holding);
    }
}

// The worker's peek holds the log's lock for its whole walk, and the window's thread reads the
// last records under the same lock: it reads them before it asks, never waiting for its own peek.
TEST_F(StationModelFixture, TheLastRecordsAreReadBeforeThePeekTakesTheLog) {
    ProductionRecord started;
    started.operation = L"program";
    started.serial = L"VR0007";
    started.outcome = L"started";
    const ProductionLog log(folder_.WidePath("production.csv"));
    ASSERT_TRUE(log.Append(started));
    // Another program moved "Next Serial" on, so a unit's end asks for a peek too.
    folder_.Write("config.ini", "[Trelvik Production]\r\nNext Serial=500\r\n");
    struct Case {
        const char* name;
        bool openedBefore;
        std::function<void(StationModel&, FakeHost&)> ask;
    };
    const Case cases[] = {
        {"at the opening", false, [](StationModel& model, FakeHost&) { model.OnOpen(); }},
        {"after a unit", true,
         [](StationModel& model, FakeHost& host) {
             host.unit = Passed(L"VR0007", 8, L"VR0008");
             model.OnUnitProgrammed(host.unit);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeView view;
        FakeHost host;
        StationModel model(view, host, {folder_.WideFolder(), folder_.WideFolder()});
        if (c.openedBefore) {
            model.OnOpen();
            model.OnNextSerialPeeked(host.Peek());
        }
        std::unique_ptr<platform::LockedAppendFile> walking;
        std::atomic<bool> peekTaken = false;
        host.onPeek = [&] {
            walking = platform::OpenLockedAppendFile(log.Path());
            peekTaken = true;
        };
        std::atomic<bool> done = false;
        std::thread ask([&] {
            c.ask(model, host);
            done = true;
        });
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        while (!done && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        EXPECT_TRUE(done) << "the window's thread waited for its own peek";
        while (!peekTaken && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        EXPECT_TRUE(peekTaken);
        if (peekTaken) {
            walking.reset();
        }
        ask.join();
        ASSERT_EQ(view.screen.log.size(), 1u);
        EXPECT_EQ(view.screen.log[0].serial, L"VR0007");
    }
}

// The saves of the window's thread wait for the log's lock, which another program holds from its
// reservation until it has saved its own number; the larger number is then kept.
TEST_F(StationModelFixture, SavesOfNextSerialWaitForTheLogsLock) {
    struct Case {
        const char* name;
        std::function<void(StationModel&, FakeHost&)> save;
    };
    const Case cases[] = {
        {"after a unit",
         [](StationModel& model, FakeHost& host) {
             host.unit = Passed(L"VR0007", 8, L"VR0008");
             model.OnUnitProgrammed(host.unit);
         }},
        {"the operator's number",
         [](StationModel& model, FakeHost&) { EXPECT_TRUE(model.OnSaveNextSerial(L"42")); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(folder_.path() / "config.ini");
        SetUp();
        FakeView view;
        FakeHost host;
        StationModel model(view, host, {folder_.WideFolder(), folder_.WideFolder()});
        model.OnOpen();
        model.OnNextSerialPeeked(host.Peek());
        EXPECT_TRUE(WaitsForTheLock(
            folder_.WidePath("production.csv"), [&] { c.save(model, host); },
            [&] { folder_.Write("config.ini", "[Trelvik Production]\r\nNext Serial=60\r\n"); }))
            << "saved while another program held the log's lock";
        EXPECT_EQ(g_pIniFile->GetEntry("Trelvik Production", "Next Serial", ""), "60");
    }
}

// The counter goes on from the highest serial the log has reserved, whatever "Next Serial" says:
// when the two differ the window names that serial, so that a number saved below it is not a
// riddle; when they agree it says nothing.
TEST_F(StationModelFixture, ANextSerialTheLogIsPastIsExplainedByTheLogsHighestSerial) {
    const std::wstring past = L"VR0049 is already in the log, so the next unit takes VR0050.";
    const struct {
        const char* name;
        const char* list;  // a list file's content: the scheme is that list
        PeekedSerial peek;
        std::wstring highest;
        std::wstring note;
    } cases[] = {
        {"nothing in the log", nullptr, L"VR0007", L"", L""},
        {"the log below Next Serial", nullptr, L"VR0007", L"VR0003", L""},
        {"the log past Next Serial", nullptr, L"VR0050", L"VR0049", past},
        {"none left after the log", nullptr, std::nullopt, L"VR9999", L""},
        {"a list has no Next Serial", "A1\nA2\n", L"A2", L"", L""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        if (c.list != nullptr) {
            folder_.Write("serials.txt", c.list);
            folder_.Write("config.ini",
                          "[Trelvik Production]\r\nSerial List=serials.txt\r\nImage File=" +
                              image_.string() + "\r\n");
            g_pIniFile = std::make_unique<CIniFile>(folder_.WidePath("config.ini"));
            ASSERT_TRUE(g_pIniFile->Load());
        }
        FakeView view;
        FakeHost host;
        host.peek = c.peek;
        host.peekHighest = c.highest;
        StationModel model(view, host, {folder_.WideFolder(), folder_.WideFolder()});
        model.OnOpen();
        ASSERT_TRUE(view.screen.schemeValid) << view.screen.schemeText;
        EXPECT_EQ(view.screen.nextSerialNote, L"") << "said before the log was read";
        model.OnNextSerialPeeked(host.Peek());
        EXPECT_EQ(view.screen.nextSerialNote, c.note);
    }

    // The operator saves a number below the log's highest, then one above it.
    SetUp();
    FakeView view;
    FakeHost host;
    StationModel model(view, host, {folder_.WideFolder(), folder_.WideFolder()});
    model.OnOpen();
    model.OnNextSerialPeeked(host.Peek());
    EXPECT_EQ(view.screen.nextSerialNote, L"");
    ASSERT_TRUE(model.OnSaveNextSerial(L"20"));
    EXPECT_EQ(view.screen.nextSerialNote, L"") << "said while the log is read again";
    host.peek = L"VR0050";
    host.peekHighest = L"VR0049";
    model.OnNextSerialPeeked(host.Peek());
    EXPECT_EQ(view.screen.counterNext, L"20");
    EXPECT_EQ(view.screen.nextSerial, L"VR0050");
    EXPECT_EQ(view.screen.nextSerialNote, past);
    // A unit then takes that serial, and "Next Serial" follows it: the two agree again.
    model.OnStart();
    model.OnDeviceCount(1);
    host.unit = Passed(L"VR0050", 51, L"VR0051");
    model.OnUnitProgrammed(host.unit);
    EXPECT_EQ(view.screen.counterNext, L"51");
    EXPECT_EQ(view.screen.nextSerial, L"VR0051");
    EXPECT_EQ(view.screen.nextSerialNote, L"");
    model.OnStop();
    ASSERT_TRUE(model.OnSaveNextSerial(L"80"));
    host.peek = L"VR0080";
    host.peekHighest = L"VR0050";
    model.OnNextSerialPeeked(host.Peek());
    EXPECT_EQ(view.screen.nextSerialNote, L"");
}

TEST_F(StationModelFixture, TheCounterIsSavedOnlyAsANumberAndOnlyWhileStopped) {
    FakeView view;
    FakeHost host;
    StationModel model(view, host, {folder_.WideFolder(), folder_.WideFolder()});
    model.OnOpen();
    model.OnNextSerialPeeked(host.Peek());
    EXPECT_EQ(view.screen.nextSerial, L"VR0007");
    EXPECT_TRUE(view.screen.counterEditable);
    host.posted.clear();
    for (const wchar_t* refused : {L"", L"-3", L"12a", L"%s", L"99999999999999999999999"}) {
        EXPECT_FALSE(model.OnSaveNextSerial(refused)) << refused;
    }
    EXPECT_EQ(g_pIniFile->GetEntry("Trelvik Production", "Next Serial", ""), "7");
    EXPECT_EQ(host.posted, "") << "nothing changed, nothing to read again";
    EXPECT_TRUE(model.OnSaveNextSerial(L" 42 "));
    // The serial that number gives is read from the log again, by the worker.
    EXPECT_EQ(host.posted, "peek ");
    EXPECT_EQ(host.lastPeekJob.scheme, SerialScheme(SerialCounter{L"VR", 4, 42, 1, std::nullopt}));
    EXPECT_EQ(view.screen.nextSerial, StationModel::kReadingTheLog);
    host.peek = L"VR0042";
    model.OnNextSerialPeeked(host.Peek());
    EXPECT_EQ(view.screen.nextSerial, L"VR0042");
    CIniFile written(folder_.WidePath("config.ini"));
    ASSERT_TRUE(written.Load());
    EXPECT_EQ(written.GetEntry("Trelvik Production", "Next Serial", ""), "42");
    model.OnStart();
    EXPECT_FALSE(view.screen.counterEditable);
    EXPECT_FALSE(model.OnSaveNextSerial(L"50"));
    EXPECT_EQ(g_pIniFile->GetEntry("Trelvik Production", "Next Serial", ""), "42");
}

}  // namespace
}  // namespace trelvik::testing
