// The window's writes against the simulated card reader: a backup of the controller before each
// one, what a failed or stopped write left on the controller, and restoring a backup.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "core/BuildTarget.h"
#include "core/Configuration.h"
#include "core/IniFile.h"
#include "core/StringTable.h"
#include "platform/Files.h"
#include "targets/WriteSafety.h"
#include "tests/ui/ModelFixture.h"
#include "ui/ControlIds.h"

namespace trelvik::testing {
namespace {

using namespace control;
using Bytes = std::vector<uint8_t>;
namespace fs = std::filesystem;

// The offsets in the helpers below (0x8000, 0xA000, 0xB000, 0xF000) assume content of this length.
// Open asserts the length before it uses them.
constexpr size_t kFlashSize = 0x10000;

// The code between 0x8000 and the last 4 KiB, which hold the configuration record.
Bytes WithMiddle(Bytes bytes, uint8_t value) {
    // The end 0xF000 is exclusive, so 0xEFFF is the last byte changed and the record above it
    // survives. The vector comes in by value, so the caller's copy keeps its content.
    std::fill(bytes.begin() + 0x8000, bytes.begin() + 0xF000, value);
    return bytes;
}

// What a download leaves when it stops at 0x8000: the lower half written, the rest still 0xFF from
// the erase. Unlike WithMiddle, this also wipes the record in the last 4 KiB.
Bytes WithUpperHalfErased(Bytes bytes) {
    std::fill(bytes.begin() + 0x8000, bytes.end(), 0xFF);
    return bytes;
}

// An unreadable file gives an empty vector, the same as an empty file. Compared with 64 KiB of
// expected content, either one fails the test.
Bytes ReadBytes(const fs::path& path) {
    const std::optional<std::string> text = platform::ReadWholeFile(path.wstring());
    return text ? Bytes(text->begin(), text->end()) : Bytes{};
}

// Brings the window and the controller to a known state and offers the checks the tests share.
// Open comes first: it sets before_, image_ and imagePath_, which ChooseImage and the expectations
// rely on.
class WriteSafetyFixture : public ModelFixture {
  protected:
    // Opens the FLASH/USB window and reads. The controller then holds the simulator's content
    // with 0x33 from 0x8000 to 0xEFFF, and "image.bin" the same content with 0x5A there: any mix
    // of the two shows.
    // `backupSettings`: the lines of [Trelvik Backup], none by default.
    void Open(const std::string& faults = "", const std::string& backupSettings = "",
              const std::string& controller = "controller usb-stor\n") {
        // The two strings are joined into one scenario text, so each must end its own line:
        // "controller usb-stor\n" followed by "fault VSEraseFlash2\n".
        StartFixture(controller + faults, kTargetFlashUsb);
        if (!backupSettings.empty()) {
            // The settings are loaded from text before the window opens, so the window and its
            // first Read already run with them.
            g_pIniFile =
                std::make_unique<CIniFile>((programFolder_.path() / "config.ini").wstring());
            ASSERT_TRUE(g_pIniFile->LoadFromText("[Trelvik Backup]\n" + backupSettings));
        }
        OpenDialog(kFlashUsb);
        // The simulator makes its controller's memory on the first call that reaches it.
        RunUntilResult(kRead);
        const Bytes original = sim_->Memory(0, "flash");
        ASSERT_EQ(original.size(), kFlashSize);
        before_ = WithMiddle(original, 0x33);
        image_ = WithMiddle(original, 0x5A);
        // Set after the Read, which still saw the unpatched content. A backup equal to before_
        // must therefore come from a read made later, not from what the window had in memory.
        sim_->SetMemory(0, "flash", before_);
        imagePath_ = programFolder_.Write("image.bin", std::string(image_.begin(), image_.end()));
        questionAnswer_ = BoxAnswer::Yes;
    }
    // Browse is answered with chosenFile_, so that is set before the click. The load runs as a
    // request, and Download is enabled after it if the file was accepted. The ASSERTs end this
    // helper but not the calling test.
    void ChooseImage() {
        chosenFile_ = imagePath_.wstring();
        Click(kBrowse);
        ASSERT_TRUE(PumpUntil([&] { return !model_->RequestInFlight(); }));
        ASSERT_TRUE(StateOf(kDownload).enabled) << "image.bin was refused";
    }
    // Clicks and takes messages until the request has ended and its result box was shown.
    void RunUntilResult(int button) {
        // Counted before the click, so that a result box of an earlier request, such as the Read
        // in Open, cannot end the wait.
        const size_t boxes = boxes_.size();
        Click(button);
        ASSERT_TRUE(PumpUntil([&] {
            return !model_->RequestInFlight() && view_.progress_ == 0 &&
                   std::any_of(boxes_.begin() + static_cast<std::ptrdiff_t>(boxes), boxes_.end(),
                               [](const ShownBox& box) { return box.buttons == BoxButtons::Ok; });
        }));
    }
    // Searches from the newest box backwards and skips questions. It does not know which request a
    // box belongs to, so call it after the wait for the request in question.
    std::wstring ResultText() const {
        for (auto box = boxes_.rbegin(); box != boxes_.rend(); ++box) {
            if (box->buttons == BoxButtons::Ok) {
                return box->text;
            }
        }
        ADD_FAILURE() << "no result box";
        return {};
    }
    // Before the first backup the folder may not exist, and iterating over it would throw; that
    // case gives an empty list. The order of the entries is unspecified, so with two backups tell
    // them apart by content.
    std::vector<fs::path> Backups() const {
        std::vector<fs::path> found;
        if (fs::is_directory(programFolder_.path() / "backups")) {
            for (const fs::directory_entry& entry :
                 fs::directory_iterator(programFolder_.path() / "backups")) {
                found.push_back(entry.path());
            }
        }
        return found;
    }
    // Matches part of a call's name, case-sensitively: "ReadFlash" finds VSReadFlash2. Clear the
    // journal first when calls made by Open must not count.
    bool JournalHas(std::string_view part) const {
        const std::vector<JournalRecord> journal = sim_->Journal();
        return std::any_of(journal.begin(), journal.end(), [&](const JournalRecord& record) {
            return record.name.find(part) != std::string::npos;
        });
    }

    // What the controller holds when Open returns, and so what the first backup must contain byte
    // for byte.
    Bytes before_;
    Bytes image_;
    fs::path imagePath_;
};

bool Contains(const std::wstring& text, const std::wstring& part) {
    return text.find(part) != std::wstring::npos;
}

class EveryWrite : public WriteSafetyFixture, public ::testing::WithParamInterface<int> {};

TEST_P(EveryWrite, KeepsWhatTheControllerHeldBefore) {
    const int button = GetParam();
    Open();
    // The edited product makes sure that Update writes something different from before_, which the
    // EXPECT_NE at the end needs.
    if (button == kUpdate) {
        Type(IdentityField::Product, L"Backed Up First");
    }
    if (button == kDownload) {
        ChooseImage();
    }
    RunUntilResult(button);
    const std::wstring text = ResultText();
    // The three buttons report success in different words, so the test checks that no failure is
    // named instead of comparing one text.
    EXPECT_FALSE(Contains(text, L"Fail")) << std::string(text.begin(), text.end());
    const std::vector<fs::path> backups = Backups();
    ASSERT_EQ(backups.size(), 1u);
    EXPECT_TRUE(backups[0].filename().string().starts_with("FLASH-USB-"));
    EXPECT_TRUE(backups[0].filename().string().ends_with("-VR2024000001.bin"))
        << "the serial of the content backed up";
    EXPECT_EQ(ReadBytes(backups[0]), before_);
    EXPECT_NE(sim_->Memory(0, "flash"), before_) << "the write itself happened";
    CloseAndWait();
}

INSTANTIATE_TEST_SUITE_P(Buttons, EveryWrite, ::testing::Values(kUpdate, kDownload, kErase),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return std::string(info.param == kUpdate     ? "Update"
                                                : info.param == kDownload ? "Download"
                                                                          : "Erase");
                         });

// One failing write: the scenario, the button that starts it and what must be true afterwards. A
// null `holds` means the content cannot be compared, as when the controller is gone.
struct FaultRow {
    const char* name;
    int button;
    std::string controller;
    std::string faults;
    const wchar_t* outcome;
    // What the controller holds afterwards: from the content before and the image.
    std::function<Bytes(const Bytes& before, const Bytes& image)> holds;
};

const FaultRow kFaultRows[] = {
    {"erase fails", kDownload, "controller usb-stor\n", "fault VSEraseFlash2\n",
     L"The controller is unchanged.", [](const Bytes& before, const Bytes&) { return before; }},
    {"write fails at the upper half", kDownload, "controller usb-stor\n",
     "fault VSWriteFlash2 address=0x8000\n",
     L"The controller is partly written, 0x8000 to 0xFFFF differ from the image.",
     [](const Bytes&, const Bytes& image) { return WithUpperHalfErased(image); }},
    // Each try of the block stores its first byte damaged; the write ends with that block.
    {"verify finds a damaged byte", kDownload, "controller usb-stor\n",
     "fault VSWriteFlash2 address=0xA000 corrupt\n",
     L"The controller is partly written, 0xA000 to 0xFFFF differ from the image.",
     [](const Bytes&, const Bytes& image) {
         // The block at 0xA000 is stored except for its inverted first byte, 0x5A becoming 0xA5,
         // and 0xB000 upwards stays erased. The cast is needed because ~ works on int and would
         // give a negative value.
         Bytes damaged = image;
         std::fill(damaged.begin() + 0xB000, damaged.end(), 0xFF);
         damaged[0xA000] = static_cast<uint8_t>(~damaged[0xA000]);
         return damaged;
     }},
    // Once gone, the controller stays gone.
    {"controller gone", kDownload, "controller usb-stor back=never\n",
     "fault VSWriteFlash2 address=0x8000 lose\n", L"The controller cannot be read back.", nullptr},
    {"erase of Erase fails", kErase, "controller usb-stor\n", "fault VSEraseFlash2\n",
     L"The controller is unchanged.", [](const Bytes& before, const Bytes&) { return before; }},
};

// GoogleTest finds this by argument-dependent lookup and prints the row's name in failure messages
// instead of the raw bytes of the struct.
void PrintTo(const FaultRow& row, std::ostream* out) {
    *out << row.name;
}

class FailedWrite : public WriteSafetyFixture, public ::testing::WithParamInterface<FaultRow> {};

TEST_P(FailedWrite, TellsWhatTheControllerHolds) {
    const FaultRow& row = GetParam();
    Open(row.faults, "", row.controller);
    if (row.button == kDownload) {
        ChooseImage();
    }
    RunUntilResult(row.button);
    const std::wstring text = ResultText();
    EXPECT_TRUE(Contains(text, row.outcome)) << std::string(text.begin(), text.end());
    const std::vector<fs::path> backups = Backups();
    // The backup is made before the erase, so there is exactly one even where the erase itself
    // fails.
    ASSERT_EQ(backups.size(), 1u);
    EXPECT_EQ(ReadBytes(backups[0]), before_);
    if (row.holds) {
        EXPECT_EQ(sim_->Memory(0, "flash"), row.holds(before_, image_));
    }
    // Compares two truth values: the restore hint must appear exactly when the outcome is not
    // "unchanged". A failed erase gives false on both sides; a controller that cannot be read back
    // still needs the hint.
    EXPECT_EQ(Contains(text, L"Restore the backup with Download: " + backups[0].wstring()),
              std::wstring(row.outcome) != L"The controller is unchanged.");
    CloseAndWait();
}

INSTANTIATE_TEST_SUITE_P(Faults, FailedWrite, ::testing::ValuesIn(kFaultRows),
                         [](const ::testing::TestParamInfo<FaultRow>& info) {
                             // Test names may hold letters, digits and underscores, so "erase
                             // fails" becomes "erase_fails". Two rows must not end up with the
                             // same name. The cast matters because isalnum is undefined for
                             // negative char values.
                             std::string name;
                             for (const char* c = info.param.name; *c != 0; ++c) {
                                 name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
                             }
                             return name;
                         });

TEST_F(WriteSafetyFixture, AStoppedDownloadIsReadBackAndNamesTheBackup) {
    // The delay on each block write leaves time for the Cancel click to arrive while blocks are
    // still outstanding.
    Open("latency VSWriteFlash2 ms=20\n");
    ChooseImage();
    Click(kDownload);
    // Waiting for four block writes makes sure the controller already holds part of the image, so
    // the stop leaves a mixture.
    ASSERT_TRUE(PumpUntil([&] { return sim_->Journal("VSWriteFlash2").size() >= 4; }));
    Click(kDownload);  // its Cancel
    ASSERT_TRUE(PumpUntil([&] { return !model_->RequestInFlight() && view_.progress_ == 0; }));
    const std::wstring text = ResultText();
    // The addresses after "partly written, " are left out because they depend on the block at
    // which the stop took effect.
    EXPECT_TRUE(
        text.starts_with(L"Download stopped by the operator.\n\nThe controller is partly "
                         L"written, "))
        << std::string(text.begin(), text.end());
    EXPECT_FALSE(Contains(text, L"may be")) << "what it holds is known, not guessed";
    ASSERT_EQ(Backups().size(), 1u);
    EXPECT_TRUE(Contains(text, L"Restore the backup with Download: " + Backups()[0].wstring()));
    CloseAndWait();
}

TEST_F(WriteSafetyFixture, RestoringTheBackupAfterAnEraseBringsTheContentBack) {
    Open();
    RunUntilResult(kErase);
    ASSERT_EQ(sim_->Memory(0, "flash"), Bytes(kFlashSize, 0xFF));
    std::vector<ListChoiceRequest> offered;
    SetListChoiceHandler([&](const ListChoiceRequest& request) {
        offered.push_back(request);
        return std::optional<size_t>(0);
    });
    // This puts the chosen backup into the download path and writes nothing; the Download click
    // further down does the restoring.
    model_->OnRestoreBackup();
    ASSERT_TRUE(PumpUntil([&] { return !model_->RequestInFlight(); }));
    // The handler refers to the local `offered`, so it must be gone before the test returns.
    SetListChoiceHandler(nullptr);
    ASSERT_EQ(offered.size(), 1u);
    ASSERT_EQ(offered[0].rows.size(), 1u);
    EXPECT_EQ(offered[0].rows[0][1], L"VR2024000001");
    EXPECT_EQ(offered[0].rows[0][2], L"65,536 bytes");
    EXPECT_EQ(view_.controls_.downloadPath, Backups().at(0).wstring());
    const std::vector<std::wstring>& recent = model_->Recent().Paths();
    EXPECT_EQ(std::find(recent.begin(), recent.end(), Backups().at(0).wstring()), recent.end())
        << "a restored backup went into Recent";
    RunUntilResult(kDownload);
    const std::wstring text = ResultText();
    EXPECT_EQ(text, L"Download Flash Code Succeed.") << std::string(text.begin(), text.end());
    EXPECT_EQ(sim_->Memory(0, "flash"), before_);
    EXPECT_EQ(Backups().size(), 2u) << "the restore was backed up too";
    CloseAndWait();
}

// The second failed write's backup is taken from the wreck the first one left (0xFF from 0x2000,
// no record): what the box names and what Enter takes in the list must be the last backup that
// brings the controller back, and the broken one is marked.
TEST_F(WriteSafetyFixture, AfterTwoFailedWritesTheRestoreOfferedHoldsAValidRecord) {
    Open("fault VSWriteFlash2 address=0x2000\n");
    ChooseImage();
    Type(IdentityField::Product, L"First Try");
    RunUntilResult(kUpdate);
    RunUntilResult(kDownload);
    ASSERT_EQ(Backups().size(), 2u);
    fs::path good;
    fs::path wreck;
    // The directory order says nothing about age, so the content decides. If both files matched
    // before_ or neither did, one of the two paths would stay empty and the ASSERTs below would
    // stop the test.
    for (const fs::path& backup : Backups()) {
        (ReadBytes(backup) == before_ ? good : wreck) = backup;
    }
    ASSERT_FALSE(good.empty());
    ASSERT_FALSE(wreck.empty());
    EXPECT_FALSE(HoldsValidRecord(*g_pDevTypeInfo, ReadBytes(wreck)));
    const std::wstring text = ResultText();
    // The trailing " (" shows that the path ends there, so a longer file name that merely begins
    // the same does not pass.
    EXPECT_TRUE(Contains(text, L"Restore the backup with Download: " + good.wstring() + L" ("))
        << std::string(text.begin(), text.end());
    EXPECT_TRUE(Contains(text, L"The newer backup " + wreck.wstring()));
    EXPECT_TRUE(Contains(text, L"holds no valid record: do not restore it."));

    std::vector<ListChoiceRequest> offered;
    SetListChoiceHandler([&](const ListChoiceRequest& request) {
        offered.push_back(request);
        return std::optional<size_t>(request.selected);  // Enter takes the row chosen
    });
    model_->OnRestoreBackup();
    ASSERT_TRUE(PumpUntil([&] { return !model_->RequestInFlight(); }));
    SetListChoiceHandler(nullptr);
    ASSERT_EQ(offered.size(), 1u);
    ASSERT_EQ(offered[0].rows.size(), 2u);
    // The newest backup comes first: row 0 is the wreck and row 1 the good one. The preselected
    // row must therefore be 1, not simply the top of the list.
    EXPECT_EQ(offered[0].rows[0][1], L"- (no valid record)");
    EXPECT_EQ(offered[0].rows[1][1], L"VR2024000001");
    EXPECT_EQ(offered[0].selected, 1u);
    EXPECT_TRUE(Contains(offered[0].prompt, L"the newer ones hold none"));
    EXPECT_EQ(view_.controls_.downloadPath, good.wstring());

    // The connection mended, the restore brings the controller back.
    const Bytes wrecked = sim_->Memory(0, "flash");
    // The new scenario has no fault line. The wrecked content saved above is put back, so the
    // restore has to repair the damage and does not start from a fresh controller.
    sim_->SwapControllers("controller usb-stor\n");
    sim_->SetMemory(0, "flash", wrecked);
    RunUntilResult(kDownload);
    EXPECT_EQ(ResultText(), L"Download Flash Code Succeed.");
    EXPECT_EQ(sim_->Memory(0, "flash"), before_);
    CloseAndWait();
}

TEST_F(WriteSafetyFixture, WithoutABackupTheOperatorDecides) {
    // Every flash read fails: there is nothing to back up.
    Open("fault VSReadFlash2\n");
    // Yes to the erase, No to going on without a backup.
    SetMessageBoxHandler([this](const MessageBoxRequest& request) {
        // This handler replaces the fixture's, so it has to record the boxes itself; the waits
        // below count them.
        boxes_.push_back({request.text, request.caption, request.icon, request.buttons});
        if (request.buttons != BoxButtons::YesNo) {
            return BoxAnswer::Ok;
        }
        return request.text.starts_with(L"No backup") ? questionAnswer_ : BoxAnswer::Yes;
    });
    questionAnswer_ = BoxAnswer::No;
    const size_t boxes = boxes_.size();
    Click(kErase);
    // Two boxes are due, the erase question and the one about the missing backup. RunUntilResult
    // does not fit here, since answering No ends the request without an OK box.
    ASSERT_TRUE(
        PumpUntil([&] { return !model_->RequestInFlight() && boxes_.size() >= boxes + 2; }));
    EXPECT_TRUE(boxes_.back().text.starts_with(L"No backup of the controller could be made"));
    EXPECT_TRUE(Contains(boxes_.back().text, LoadStringText(ids::kReadFlashFail)));
    EXPECT_EQ(boxes_.back().buttons, BoxButtons::YesNo);
    // The condition cannot hold, so this takes events for the full 50 ms and gives a wrongly
    // started erase time to reach the journal.
    PumpUntil([] { return false; }, std::chrono::milliseconds(50));
    EXPECT_FALSE(JournalHas("Erase")) << "\"No\" erases nothing";
    EXPECT_EQ(sim_->Memory(0, "flash"), before_);
    EXPECT_TRUE(StateOf(kErase).enabled) << "the window is ready again";

    // The flash read still fails, but now the operator agrees to go on, so the same click erases
    // without a backup.
    questionAnswer_ = BoxAnswer::Yes;
    RunUntilResult(kErase);
    EXPECT_EQ(sim_->Memory(0, "flash"), Bytes(kFlashSize, 0xFF));
    CloseAndWait();
}

TEST_F(WriteSafetyFixture, DisabledBackupsCostNoRead) {
    Open("", "Enabled=0\n");
    // Drops the calls of the Read in Open, which would otherwise satisfy the search for
    // "ReadFlash" below.
    sim_->ClearJournal();
    RunUntilResult(kErase);
    EXPECT_FALSE(JournalHas("ReadFlash")) << "no read before the erase";
    EXPECT_TRUE(Backups().empty());
    CloseAndWait();
}

// A comment after a value would otherwise read as the default; whether a backup was wanted is not
// known, so no write starts.
TEST_F(WriteSafetyFixture, BackupSettingsThatAreNoNumbersStopEveryWrite) {
    Open("", "Enabled=0 ; off for the trials\n");
    ChooseImage();
    for (int button : {kErase, kUpdate, kDownload}) {
        SCOPED_TRACE(button);
        // Cleared for each button, so the check for an empty journal covers this click alone.
        sim_->ClearJournal();
        const size_t boxes = boxes_.size();
        Click(button);
        ASSERT_TRUE(PumpUntil([&] { return boxes_.size() > boxes && !model_->RequestInFlight(); }));
        const std::wstring text = boxes_.back().text;
        EXPECT_TRUE(text.starts_with(L"Backup settings are invalid!\n\"Enabled\""))
            << std::string(text.begin(), text.end());
        EXPECT_TRUE(Contains(text, L"Nothing on the controller was changed."));
        EXPECT_TRUE(sim_->Journal().empty()) << "the controller was not touched";
        // The loop depends on this too: the next button can be clicked only if the refused request
        // left the window ready.
        EXPECT_TRUE(StateOf(kRead).enabled) << "the window takes the next request";
    }
    EXPECT_EQ(sim_->Memory(0, "flash"), before_);
    EXPECT_TRUE(Backups().empty());
    CloseAndWait();
}

}  // namespace
}  // namespace trelvik::testing
