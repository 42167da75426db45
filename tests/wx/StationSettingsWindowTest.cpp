// The production station window's settings against the simulated card reader, driven with real
// input: opened from the main window with the image and the scheme, the next serial saved and
// explained, images refused or offered, the progress and the next serial as the worker reads it.
#include "tests/wx/StationWindowFixture.h"

namespace trelvik::testing {
namespace {

TEST_F(StationWindowFixture, TheMainWindowsContextMenuOpensTheStationWithTheImageAndTheScheme) {
    ASSERT_NO_FATAL_FAILURE(PrepareFixture());
    // The popup menu runs a loop of its own and holds the keyboard: once it is open, the arrow
    // key and Enter choose its first entry.
    const MenuKeys choose(*dialog_, [] {
        wxUIActionSimulator input;
        input.Char(WXK_DOWN);
        input.Char(WXK_RETURN);
    });
    // A right click on the window's own margin, where no control has a menu of its own.
    ASSERT_TRUE(RealClick(dialog_, wxPoint(3, 3), wxMOUSE_BTN_RIGHT));
    ASSERT_NO_FATAL_FAILURE(WaitForStation());
    EXPECT_EQ(choose.MenusOpened(), 1);
    EXPECT_TRUE(station_->IsShown());
    EXPECT_EQ(station_->GetTitle(), L"Production Station");

    const std::optional<std::string> image = platform::ReadWholeFile(image_.wstring());
    ASSERT_TRUE(image);
    const std::wstring info = Label(control::kStationImageInfo);
    ASSERT_EQ(image->size(), 65536u);
    EXPECT_NE(info.find(L"65,536 bytes, CRC-32 " +
                        Crc32Text(Crc32(std::span(reinterpret_cast<const uint8_t*>(image->data()),
                                                  image->size())))),
              std::wstring::npos)
        << info;
    EXPECT_EQ(Label(control::kStationScheme), L"Counter VT{6 digits}, step 1");
    EXPECT_EQ(Label(control::kStationNextSerial), L"VT000100");
    EXPECT_TRUE(PanelShows(L"STOPPED"));
    // The keyboard is on Start: Enter starts the loop, it never presses "..." by surprise.
    RealKey(WXK_RETURN);
    ASSERT_NO_FATAL_FAILURE(WaitForPanel(L"WAITING", L"Attach one controller"));
}

// The next serial is read by the worker: until it answers, the window says that it reads the
// log and Start waits, while the rest of the window is there and answers; then Start has the
// keyboard. The test keeps the worker from answering by holding the log's lock, as another
// program that reserves does, from after the station asked until it has looked.
// Enter in the Next Serial field saves the number and starts nothing: the loop is the Start
// button's, and a number typed half-way must not begin programming.
TEST_F(StationWindowFixture, EnterInTheNextSerialFieldSavesItAndStartsNothing) {
    ASSERT_NO_FATAL_FAILURE(PrepareStation());
    auto* field = dynamic_cast<wxTextCtrl*>(station_->FindWindow(control::kStationCounterNext));
    ASSERT_NE(field, nullptr);
    TypeInto(field, "250");
    RealKey(WXK_RETURN);
    ASSERT_TRUE(PumpUntil([&] {
        return g_pIniFile->GetEntry("Trelvik Production", "Next Serial", "") == "250";
    })) << "Enter did not save the number";
    ASSERT_TRUE(PumpUntil([&] { return Label(control::kStationNextSerial) == L"VT000250"; }))
        << wxString(Label(control::kStationNextSerial));
    SettleInput();
    EXPECT_TRUE(PanelShows(L"STOPPED")) << "Enter started the loop";
    EXPECT_TRUE(Button(control::kStationStart)->IsEnabled());
}

// "Next Serial" saved below what the log has already reserved brings no serial back: the window
// says so, naming the log's highest serial, and the unit then takes the serial it announced;
// once the field and the next unit agree, the note is gone.
TEST_F(StationWindowFixture, ANumberBelowTheLogsHighestSerialIsExplainedBesideTheField) {
    ASSERT_NO_FATAL_FAILURE(PrepareFixture());
    g_pIniFile->SetEntry("Trelvik Production", "Next Serial", "10", true);
    // Units of another station sharing the log, the newest first reserved last.
    for (const wchar_t* serial : {L"VT000109", L"VT000042"}) {
        ProductionRecord started;
        started.operation = L"program";
        started.serial = serial;
        started.outcome = L"started";
        ASSERT_TRUE(ProductionLog(logPath_).Append(started));
    }
    dialog_->ShowStation();
    ASSERT_NO_FATAL_FAILURE(WaitForStation());
    const std::wstring why = L"VT000109 is already in the log, so the next unit takes VT000110.";
    auto* field = dynamic_cast<wxTextCtrl*>(station_->FindWindow(control::kStationCounterNext));
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(Label(control::kStationNextSerial), L"VT000110");
    EXPECT_EQ(Label(control::kStationNextSerialNote), why);
    EXPECT_TRUE(station_->FindWindow(control::kStationNextSerialNote)->IsShownOnScreen());

    TypeInto(field, "50");
    ClickControl(Button(control::kStationSaveNext));
    ASSERT_TRUE(PumpUntil([&] {
        return g_pIniFile->GetEntry("Trelvik Production", "Next Serial", "") == "50" &&
               Label(control::kStationNextSerial) != StationModel::kReadingTheLog;
    })) << wxString(Label(control::kStationNextSerial));
    EXPECT_EQ(field->GetValue(), L"50");
    EXPECT_EQ(Label(control::kStationNextSerial), L"VT000110");
    EXPECT_EQ(Label(control::kStationNextSerialNote), why);

    ClickControl(Button(control::kStationStart));
    ASSERT_NO_FATAL_FAILURE(WaitForPanel(L"WAITING", L"Attach one controller"));
    sim_->SwapControllers(kOneUnit);
    ASSERT_NO_FATAL_FAILURE(WaitForPanel(L"PASS", L"VT000110"));
    EXPECT_TRUE(FlashHolds(0, L"VT000110"));
    EXPECT_EQ(field->GetValue(), L"111");
    EXPECT_EQ(Label(control::kStationNextSerial), L"VT000111");
    EXPECT_EQ(Label(control::kStationNextSerialNote), L"") << "the field and the next unit agree";

    ClickControl(Button(control::kStationStop));
    ASSERT_NO_FATAL_FAILURE(WaitForPanel(L"STOPPED"));
    TypeInto(field, "200");
    RealKey(WXK_RETURN);
    ASSERT_TRUE(PumpUntil([&] { return Label(control::kStationNextSerial) == L"VT000200"; }))
        << wxString(Label(control::kStationNextSerial));
    EXPECT_EQ(Label(control::kStationNextSerialNote), L"");
}

// An image every Start would refuse never enables Start: the station says which check it fails,
// as the download file's box does, and a good file chosen with "..." enables it.
TEST_F(StationWindowFixture, AnImageWithoutARecordKeepsStartDisabledAndSaysWhy) {
    ASSERT_NO_FATAL_FAILURE(PrepareFixture());
    const std::optional<std::string> good = platform::ReadWholeFile(image_.wstring());
    ASSERT_TRUE(good);
    programFolder_.Write("unit.bin", std::string(good->size(), '\xFF'));
    dialog_->ShowStation();
    ASSERT_TRUE(PumpUntil([&] { return dialog_->StationDialog() != nullptr; }));
    station_ = dialog_->StationDialog();
    ASSERT_TRUE(PumpUntil([&] {
        return Label(control::kStationImageInfo).find(L"It cannot be programmed") !=
               std::wstring::npos;
    })) << wxString(Label(control::kStationImageInfo));
    EXPECT_NE(Label(control::kStationImageInfo).find(L"record"), std::wstring::npos)
        << wxString(Label(control::kStationImageInfo));
    SettleInput();
    EXPECT_FALSE(Button(control::kStationStart)->IsEnabled());

    chosenFile_ = programFolder_.Write("good.bin", *good).wstring();
    ClickControl(station_->FindWindow(control::kStationBrowse));
    ASSERT_TRUE(PumpUntil([&] { return Button(control::kStationStart)->IsEnabled(); }))
        << wxString(Label(control::kStationImageInfo));
}

// "Image File" written by hand with '/' (on Windows too): the unit is programmed from it.
TEST_F(StationWindowFixture, AnImageFileWrittenWithSlashesIsProgrammed) {
    ASSERT_NO_FATAL_FAILURE(PrepareFixture());
    g_pIniFile->SetEntry("Trelvik Production", "Image File", image_.generic_string(), true);
    dialog_->ShowStation();
    ASSERT_NO_FATAL_FAILURE(WaitForStation());
    ClickControl(Button(control::kStationStart));
    ASSERT_NO_FATAL_FAILURE(WaitForPanel(L"WAITING", L"Attach one controller"));
    sim_->SwapControllers(kOneUnit);
    ASSERT_NO_FATAL_FAILURE(WaitForPanel(L"PASS", L"VT000100"));
    EXPECT_TRUE(FlashHolds(0, L"VT000100"));
}

// Opened after a download file was armed in the main window, a station without an image of its
// own offers that file, and programs from it.
TEST_F(StationWindowFixture, WithoutAnImageOfItsOwnItOffersTheMainWindowsFile) {
    ASSERT_NO_FATAL_FAILURE(PrepareFixture());
    g_pIniFile->SetEntry("Trelvik Production", "Image File", "", true);
    chosenFile_ = image_.wstring();
    Click(control::kBrowse);
    ASSERT_TRUE(PumpUntil([&] { return Control(control::kDownload)->IsEnabled(); })) << "not armed";
    dialog_->ShowStation();
    ASSERT_NO_FATAL_FAILURE(WaitForStation());
    auto* path = dynamic_cast<wxTextCtrl*>(station_->FindWindow(control::kStationImagePath));
    ASSERT_NE(path, nullptr);
    EXPECT_EQ(path->GetValue(), image_.wstring());
    ClickControl(Button(control::kStationStart));
    ASSERT_NO_FATAL_FAILURE(WaitForPanel(L"WAITING", L"Attach one controller"));
    sim_->SwapControllers(kOneUnit);
    ASSERT_NO_FATAL_FAILURE(WaitForPanel(L"PASS", L"VT000100"));
}

// While PROGRAMMING the operator sees the unit go forward: its percent, as the main window's
// gauge gets it, and the seconds it has taken.
TEST_F(StationWindowFixture, WhileProgrammingThePanelShowsTheProgressAndTheTime) {
    ASSERT_NO_FATAL_FAILURE(PrepareStation());
    ClickControl(Button(control::kStationStart));
    ASSERT_NO_FATAL_FAILURE(WaitForPanel(L"WAITING", L"Attach one controller"));
    sim_->SwapControllers("controller usb-stor\nlatency VSWriteFlash2 ms=15\n");
    std::vector<std::wstring> details;
    ASSERT_TRUE(PumpUntil(
        [&] {
            if (PanelShows(L"PROGRAMMING") &&
                (details.empty() || details.back() != Label(control::kStationDetail))) {
                details.push_back(Label(control::kStationDetail));
            }
            return PanelShows(L"PASS");
        },
        std::chrono::seconds(60)));
    const bool progressShown = std::any_of(details.begin(), details.end(), [](const auto& text) {
        return text.starts_with(L"Serial VT000100: ") && text.find(L" %, ") != std::wstring::npos &&
               text.ends_with(L" s") && !text.starts_with(L"Serial VT000100: 0 %");
    });
    EXPECT_TRUE(progressShown) << "the panel showed " << details.size() << " texts, the last "
                               << (details.empty() ? wxString() : wxString(details.back()));
}

TEST_F(StationWindowFixture, TheNextSerialIsReadByTheWorkerAndStartWaitsForIt) {
    ASSERT_NO_FATAL_FAILURE(PrepareFixture());
    // The station's log is its own, so that the main window's record of its Read does not wait
    // for the lock the test holds.
    const std::wstring stationLog = programFolder_.WidePath("station.csv");
    g_pIniFile->SetEntry("Trelvik Production", "Log File", platform::WideToAnsi(stationLog), true);
    // A slow Read of the main window keeps the worker busy until the station has asked.
    sim_->SwapControllers(std::string(kOneUnit) + "latency VSReadFlash2 ms=200\n");
    const size_t before = sim_->Journal("VSReadFlash2").size();
    Click(control::kRead);
    ASSERT_TRUE(PumpUntil([&] { return sim_->Journal("VSReadFlash2").size() > before; }));
    dialog_->ShowStation();
    ASSERT_TRUE(dialog_->StationDialog() != nullptr);
    station_ = dialog_->StationDialog();
    std::unique_ptr<platform::LockedAppendFile> reserving =
        platform::OpenLockedAppendFile(stationLog);
    ASSERT_TRUE(reserving);
    // A Read takes 16 blocks; the worker takes the station's request after it.
    ASSERT_LT(sim_->Journal("VSReadFlash2").size(), before + 16)
        << "the Read ended before the lock was held: the worker may have answered already";

    ASSERT_TRUE(PumpUntil([&] { return Control(control::kRead)->IsEnabled(); }))
        << "the main window's Read never ended";
    sim_->SwapControllers(kNoController);
    // The window answers meanwhile: another image is chosen, and shown.
    const std::filesystem::path other =
        programFolder_.Write("unit-2.bin", platform::ReadWholeFile(image_.wstring()).value_or(""));
    chosenFile_ = other.wstring();
    ClickControl(Button(control::kStationBrowse));
    ASSERT_TRUE(PumpUntil([&] {
        return dynamic_cast<wxTextCtrl*>(station_->FindWindow(control::kStationImagePath))
                   ->GetValue() == other.wstring();
    }));
    EXPECT_EQ(Label(control::kStationNextSerial), StationModel::kReadingTheLog);
    EXPECT_FALSE(Button(control::kStationStart)->IsEnabled()) << "with the main window idle";
    EXPECT_FALSE(station_->FindWindow(control::kStationCounterNext)->IsEnabled());
    EXPECT_EQ(Label(control::kStationScheme), L"Counter VT{6 digits}, step 1");
    // Enter starts no loop whose next serial is unknown.
    ASSERT_TRUE(RealClick(station_->FindWindow(control::kStationLog)));
    RealKey(WXK_RETURN);
    SettleInput();
    EXPECT_TRUE(PanelShows(L"STOPPED"));
    EXPECT_TRUE(Control(control::kRead)->IsEnabled()) << "the main window was not taken";

    reserving.reset();
    ASSERT_TRUE(PumpUntil([&] { return Label(control::kStationNextSerial) == L"VT000100"; }))
        << wxString(Label(control::kStationNextSerial));
    EXPECT_TRUE(Button(control::kStationStart)->IsEnabled());
    // Space presses the button that has the keyboard: Start, once it was enabled.
    RealKey(WXK_SPACE);
    ASSERT_NO_FATAL_FAILURE(WaitForPanel(L"WAITING", L"Attach one controller"));
}

// Escape in the main window closes the program, also while the station waits for a unit, once
// the operator has said yes: the station window goes with it and nothing is programmed.
TEST_F(StationWindowFixture, EscapeInTheMainWindowWhileTheStationWaitsAsksThenEndsBoth) {
    ASSERT_NO_FATAL_FAILURE(PrepareStation());
    ClickControl(Button(control::kStationStart));
    ASSERT_NO_FATAL_FAILURE(WaitForPanel(L"WAITING", L"Attach one controller"));
    // Without a window manager both windows sit at the top left; the station steps aside so
    // that the pointer can reach the main window.
    station_->Move(dialog_->GetScreenRect().GetRight() + 20, 0);
    ASSERT_TRUE(RealClick(Control(control::kProgress)));
    ASSERT_TRUE(dialog_->IsActive());
    for (const BoxAnswer answer : {BoxAnswer::No, BoxAnswer::Yes}) {
        questionAnswer_ = answer;
        const size_t boxesBefore = boxes_.size();
        RealKey(WXK_ESCAPE);
        ASSERT_TRUE(PumpUntil([&] { return boxes_.size() > boxesBefore; }))
            << "closing while the station waits asks first";
        EXPECT_NE(boxes_.back().text.find(L"waiting for a unit"), std::wstring::npos)
            << wxString(boxes_.back().text);
        if (answer == BoxAnswer::No) {
            SettleInput();
            EXPECT_FALSE(dialog_->Ended());
            EXPECT_TRUE(PanelShows(L"WAITING"));
        }
    }
    ASSERT_TRUE(PumpUntil([&] { return dialog_->Ended(); }));
    EXPECT_FALSE(station_) << "the station window went with the main window";
    EXPECT_TRUE(ProductionLog(logPath_).NewestRecords(1).empty()) << "no unit was started";
}

}  // namespace
}  // namespace trelvik::testing
