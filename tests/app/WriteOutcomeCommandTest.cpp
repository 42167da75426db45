// -W as a script runs it: a failed write says what the controller holds in one more line of
// standard error, and with "Command Line=1" a backup is kept before every write.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/BuildTarget.h"
#include "platform/Process.h"
#include "production/ProductionLog.h"
#include "tests/support/ProgramFixture.h"
#include "tests/support/SimFixture.h"

namespace trelvik::testing {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

// Runs -W against the simulated controller, lets the write fail at chosen points and checks what
// the program says about the controller's content on standard error and in the log. The set-up
// reads the original flash and derives an image that differs from 0x8000 on, the address where
// this fault strikes, so old and new content can be told apart. Each test then sets a scenario,
// the backup settings or both, runs the program and compares messages, backups, journal and flash.
// The journal has to be cleared before a run whose calls are counted, because the set-up itself
// calls the library.
constexpr const char* kWriteFaultAtTheMiddle = "fault VSWriteFlash2 address=0x8000\n";

class WriteOutcomeCommandFixture : public ProgramFixture {
  protected:
    void SetUp() override {
        // Has to come before the memory is copied: the simulated controller makes its memory at
        // the first library call.
        ASSERT_FALSE(ReadController("original.bin").empty());
        original_ = sim_.Memory(0, "flash");
        // The controller's content with other code from 0x8000 on (the record stays in the last
        // 4 KiB): a write cut off at 0x8000 leaves a mix of the two.
        image_ = original_;
        // Fills 0x8000 to 0xEFFF; the end of the range is exclusive.
        std::fill(image_.begin() + 0x8000, image_.begin() + 0xF000, 0x5A);
        folder_.Write("image.bin", std::string(image_.begin(), image_.end()));
    }
    // A missing folder, or a plain file of that name, gives an empty list. The order of a
    // directory listing is unspecified, so tests index the result only when it has one entry.
    std::vector<fs::path> Backups() const {
        std::vector<fs::path> found;
        if (fs::is_directory(folder_.path() / "backups")) {
            for (const auto& entry : fs::directory_iterator(folder_.path() / "backups")) {
                found.push_back(entry.path());
            }
        }
        return found;
    }
    // The folder's reader takes names relative to the folder, so the path is made relative first.
    Bytes Read(const fs::path& path) const {
        const std::string text = folder_.Read(fs::relative(path, folder_.path()).generic_string());
        return Bytes(text.begin(), text.end());
    }
    // An empty log gives an empty record, so a comparison fails cleanly where front() on an empty
    // vector would be undefined.
    ProductionRecord NewestRecord() const {
        const auto records = ProductionLog(folder_.WidePath("production.csv")).NewestRecords(1);
        return records.empty() ? ProductionRecord{} : records.front();
    }

    Bytes original_;
    Bytes image_;
};

TEST_F(WriteOutcomeCommandFixture, BackupSettingsThatAreNoNumbersStopTheWrite) {
    // As the sample's style once put it: read as the default, the comment would turn the
    // script's backups off.
    folder_.Write("config.ini", "[Trelvik Backup]\r\nCommand Line=1   ; 1: -W keeps one too\r\n");
    sim_.ClearJournal();
    const ProgramResult run = Run({"-W", "image.bin"});
    EXPECT_EQ(run.status, platform::ExitStatusFor(43005));
    EXPECT_TRUE(run.standardError.ends_with("43005 Backup settings are invalid!\n"))
        << run.standardError;
    // The message has to name the key and its section, so that the user finds the line to correct.
    EXPECT_NE(run.standardError.find("\"Command Line\" of the section [Trelvik Backup]"),
              std::string::npos)
        << run.standardError;
    EXPECT_TRUE(sim_.Journal().empty()) << "the controller was not touched";
    EXPECT_EQ(sim_.Memory(0, "flash"), original_);
    EXPECT_TRUE(Backups().empty());
    EXPECT_EQ(NewestRecord().resultId, L"43005");
}

TEST_F(WriteOutcomeCommandFixture, WithoutAControllerNothingIsReadBack) {
    // No controller and two controllers get the same words here: in both cases none was opened.
    for (const char* scenario : {"", "controller usb-stor\ncontroller usb-stor\n"}) {
        SCOPED_TRACE(scenario);
        sim_.WriteScenario(scenario);
        const ProgramResult run = Run({"-W", "image.bin"});
        EXPECT_NE(run.status, 0);
        EXPECT_TRUE(run.standardError.starts_with(
            "trelvik: no controller was opened, so nothing was written\n"))
            << run.standardError;
        // Nothing was opened, so a word about reading back would mislead.
        EXPECT_EQ(run.standardError.find("read back"), std::string::npos) << run.standardError;
        EXPECT_NE(NewestRecord().result.find(L"(controller not opened, nothing was written)"),
                  std::wstring::npos)
            << NewestRecord().result;
    }
}

TEST_F(WriteOutcomeCommandFixture, AFailedWriteSaysWhatTheControllerHoldsWithoutABackup) {
    // Only writing fails in this scenario; reading still works, so the program can compare the
    // flash with the image afterwards.
    sim_.WriteScenario(std::string("controller usb-stor\n") + kWriteFaultAtTheMiddle);
    const ProgramResult run = Run({"-W", "image.bin"});
    EXPECT_EQ(run.status, platform::ExitStatusFor(41706)) << "the status is the write's";
    EXPECT_NE(run.standardError.find("41706 Update Flash Data Fail!\n"), std::string::npos)
        << run.standardError;
    // Without a backup what the controller held is not known; where it differs from the image is.
    EXPECT_NE(run.standardError.find("trelvik: the controller is not the image, 0x8000 to 0xFFFF "
                                     "differ from it (its content before is not known)\n"),
              std::string::npos)
        << run.standardError;
    EXPECT_TRUE(Backups().empty()) << "scripts make no backup unless asked to";
    EXPECT_NE(NewestRecord().result.find(L"(controller not the image, 0x8000 to 0xFFFF"),
              std::wstring::npos)
        << "the log keeps the outcome";
}

TEST_F(WriteOutcomeCommandFixture, AControllerLostDuringTheWriteIsSaidInPlainWords) {
    // Once gone, the controller stays gone.
    sim_.WriteScenario("controller usb-stor back=never\nfault VSWriteFlash2 address=0x8000 lose\n");
    const ProgramResult run = Run({"-W", "image.bin"});
    EXPECT_NE(run.status, 0);
    // Without a read-back there is nothing to compare, so no address range is given.
    EXPECT_NE(run.standardError.find("trelvik: the controller cannot be read back\n"),
              std::string::npos)
        << run.standardError;
    EXPECT_NE(NewestRecord().result.find(L"(controller cannot be read)"), std::wstring::npos)
        << "the log keeps the outcome";
}

TEST_F(WriteOutcomeCommandFixture, WhenAskedABackupComesFirstAndRestoresTheController) {
    folder_.Write("config.ini", "[Trelvik Backup]\r\nCommand Line=1\r\n");
    sim_.WriteScenario(std::string("controller usb-stor\n") + kWriteFaultAtTheMiddle);
    const ProgramResult failed = Run({"-W", "image.bin"});
    EXPECT_EQ(failed.status, platform::ExitStatusFor(41706));
    const std::vector<fs::path> backups = Backups();
    ASSERT_EQ(backups.size(), 1u);
    // Equal to the original only if the backup was taken before the flash was changed.
    EXPECT_EQ(Read(backups[0]), original_);
    // The backup makes the earlier content known, so the message can say "partly written" and give
    // the command that restores it.
    EXPECT_NE(failed.standardError.find(
                  "trelvik: the controller is partly written, 0x8000 to 0xFFFF differ from the "
                  "image; restore it with -W " +
                  backups[0].string() + "\n"),
              std::string::npos)
        << failed.standardError;

    // Takes the fault away; otherwise the restore would fail at 0x8000 as well.
    sim_.WriteScenario("controller usb-stor\n");
    const ProgramResult restored = Run({"-W", backups[0].string()});
    EXPECT_EQ(restored.status, 0) << restored.standardError;
    EXPECT_EQ(sim_.Memory(0, "flash"), original_);
    // The setting is still on and the restore is itself a -W, so it adds a second backup to the
    // first.
    EXPECT_EQ(Backups().size(), 2u) << "the restore kept the half-written content too";
}

TEST_F(WriteOutcomeCommandFixture, NoBackupNoWrite) {
    folder_.Write("config.ini", "[Trelvik Backup]\r\nCommand Line=1\r\n");
    // The fault names no address, so the read for the backup fails while writing would still work.
    sim_.WriteScenario("controller usb-stor\nfault VSReadFlash2\n");
    sim_.ClearJournal();
    const ProgramResult run = Run({"-W", "image.bin"});
    EXPECT_EQ(run.status, platform::ExitStatusFor(41704)) << run.standardError;
    EXPECT_NE(run.standardError.find("no backup could be made"), std::string::npos);
    // The erase is checked too, since it alone would already destroy the content.
    EXPECT_TRUE(sim_.Journal("VSEraseFlash2").empty());
    EXPECT_TRUE(sim_.Journal("VSWriteFlash2").empty());
    EXPECT_EQ(sim_.Memory(0, "flash"), original_);
}

TEST_F(WriteOutcomeCommandFixture, ABackupThatWasReadButCannotBeSavedStopsTheWriteToo) {
    folder_.Write("config.ini", "[Trelvik Backup]\r\nCommand Line=1\r\n");
    // A file of this name keeps the backup folder from being created, so the failure comes only
    // when the backup is saved.
    folder_.Write("backups", "a file where the folder should be");
    sim_.WriteScenario("controller usb-stor\n");
    sim_.ClearJournal();
    const ProgramResult run = Run({"-W", "image.bin"});
    EXPECT_NE(run.status, 0) << run.standardError;
    EXPECT_NE(run.standardError.find("no backup could be made"), std::string::npos)
        << run.standardError;
    // Sets this case apart from the one above: the read took place, and the write must be held
    // back all the same.
    EXPECT_FALSE(sim_.Journal("VSReadFlash2").empty()) << "the content was read";
    EXPECT_TRUE(sim_.Journal("VSEraseFlash2").empty());
    EXPECT_TRUE(sim_.Journal("VSWriteFlash2").empty());
    EXPECT_EQ(sim_.Memory(0, "flash"), original_);
}

}  // namespace
}  // namespace trelvik::testing
