// The main dialog's file side without a window, end to end against the simulated card reader: a
// download file that changed on disk after it was loaded is never programmed without the
// operator's word, the file group shows what was loaded, the recent files, and files dropped on
// the window (a model test: the drop arrives as the window's drop target hands it over; a real
// drag through the display server is not part of the suite).
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "core/BuildTarget.h"
#include "core/Configuration.h"
#include "core/Crc32.h"
#include "core/FileFingerprint.h"
#include "core/StringTable.h"
#include "platform/Seams.h"
#include "platform/Text.h"
#include "tests/ui/ModelFixture.h"
#include "ui/ControlIds.h"

namespace trelvik::testing {
namespace {

namespace fs = std::filesystem;
using namespace control;
using namespace std::chrono_literals;

// Reads slow enough that the operator can act while one runs (16 blocks).
constexpr const char* kSlowController = "controller usb-stor\nlatency VSReadFlash2 ms=15\n";
constexpr uint16_t kLoadedPid = 0x0D01;
constexpr uint16_t kReplacementPid = 0x0D02;

void WriteBytes(const fs::path& path, const std::string& content) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << content;
}

std::span<const uint8_t> Bytes(const std::string& text) {
    return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

bool RefuseReadingUnitBin(const std::wstring& path, platform::FileAccess access) {
    return access == platform::FileAccess::Read && path.ends_with(L"unit.bin");
}

class FileSideModelFixture : public ModelFixture {
  protected:
    void TearDown() override {
        platform::SetFileAccessRefusalForTesting(nullptr);
        ModelFixture::TearDown();
    }
    // Opens the FLASH/USB window and reads the controller, whose flash the files are made of.
    void Open(std::string_view scenario = kOneController) {
        ModelFixture::Open(scenario);
        Click(kRead);
        ASSERT_TRUE(PumpUntilIdle());
        flash_ = sim_->Memory(0, "flash");
        ASSERT_FALSE(flash_.empty());
    }
    bool PumpUntilIdle() {
        return PumpUntil([&] {
            return !model_->RequestInFlight() && !model_->FileBusy() && !model_->DeviceBusy();
        });
    }
    // The controller's flash as read, with another PID.
    std::string ImageWithPid(uint16_t pid) const {
        std::vector<uint8_t> image = flash_;
        g_pDevTypeInfo->SetPid(image, pid);
        return {image.begin(), image.end()};
    }
    fs::path Write(const std::string& name, const std::string& content) {
        return programFolder_.Write(name, content);
    }
    void Choose(const fs::path& path) {
        chosenFile_ = path.wstring();
        Click(kBrowse);
        ASSERT_TRUE(PumpUntilIdle());
    }
    size_t QuestionsSince(size_t from) const {
        return static_cast<size_t>(
            std::count_if(boxes_.begin() + static_cast<std::ptrdiff_t>(from), boxes_.end(),
                          [](const ShownBox& box) { return box.buttons == BoxButtons::YesNo; }));
    }
    uint16_t FlashPid() const { return g_pDevTypeInfo->GetPid(sim_->Memory(0, "flash")); }

    std::vector<uint8_t> flash_;
};

// ---- A file changed after its load ---------------------------------------------------------

struct ChangeCase {
    const char* name;
    // What becomes of the loaded file before Download, given its bytes as loaded and a valid
    // image of their size with another PID.
    std::function<void(const fs::path& file, const std::string& loaded,
                       const std::string& replacement)>
        change;
    BoxAnswer answer;
    bool asks;
    // The PID the controller holds afterwards: kLoadedPid, kReplacementPid, or 0 for "nothing
    // was written".
    uint16_t programmed;
    // The start of the last box.
    const wchar_t* lastBox;
};

void PrintTo(const ChangeCase& c, std::ostream* out) {
    *out << c.name;
}

using Content = std::function<std::string(const std::string& loaded, const std::string& other)>;

// Writes the file anew, then sets its time `shift` away from what it was.
auto Rewrite(Content content, fs::file_time_type::duration shift) {
    return [content, shift](const fs::path& file, const std::string& loaded,
                            const std::string& replacement) {
        const fs::file_time_type before = fs::last_write_time(file);
        WriteBytes(file, content(loaded, replacement));
        fs::last_write_time(file, before + shift);
    };
}

std::string Same(const std::string& loaded, const std::string&) {
    return loaded;
}
std::string Other(const std::string&, const std::string& replacement) {
    return replacement;
}

class ChangedFileTest : public FileSideModelFixture,
                        public ::testing::WithParamInterface<ChangeCase> {};

TEST_P(ChangedFileTest, IsNeverProgrammedWithoutTheOperatorsWord) {
    const ChangeCase& c = GetParam();
    Open();
    const std::string loaded = ImageWithPid(kLoadedPid);
    const fs::path file = Write("unit.bin", loaded);
    Choose(file);
    ASSERT_TRUE(model_->FileImageValid());
    c.change(file, loaded, ImageWithPid(kReplacementPid));

    const std::vector<uint8_t> before = sim_->Memory(0, "flash");
    sim_->ClearJournal();
    questionAnswer_ = c.answer;
    const size_t boxes = boxes_.size();
    Click(kDownload);
    ASSERT_TRUE(PumpUntilIdle());

    EXPECT_EQ(QuestionsSince(boxes), c.asks ? 1u : 0u);
    if (c.programmed == 0) {
        EXPECT_EQ(sim_->Memory(0, "flash"), before) << "the controller was written";
        EXPECT_TRUE(sim_->Journal().empty()) << "the card reader was asked for something";
    } else {
        EXPECT_EQ(FlashPid(), c.programmed);
    }
    if (c.programmed == kReplacementPid) {
        EXPECT_EQ(sim_->Memory(0, "flash"), g_pDevTypeInfo->FileData)
            << "what was written is the new file as loaded again";
        EXPECT_EQ(view_.controls_.file.pid, L"0D02") << "the file fields were taken again";
    }
    ASSERT_GT(boxes_.size(), boxes);
    EXPECT_TRUE(boxes_.back().text.starts_with(c.lastBox)) << boxes_.back().text;
    EXPECT_TRUE(StateOf(kRead).enabled) << "back to idle";
    CloseAndWait();
}

constexpr const wchar_t* kQuestion = L"The download file has changed on disk since it was loaded";
constexpr const wchar_t* kSucceeded = L"Download Flash Code Succeed.";

INSTANTIATE_TEST_SUITE_P(
    Changes, ChangedFileTest,
    ::testing::Values(
        ChangeCase{"Unchanged", [](const fs::path&, const std::string&, const std::string&) {},
                   BoxAnswer::No, false, kLoadedPid, kSucceeded},
        // A build that wrote the same bytes again: what would be programmed is what is there.
        ChangeCase{"SameBytesWrittenAgainLater", Rewrite(&Same, 90s), BoxAnswer::No, false,
                   kLoadedPid, kSucceeded},
        // Copied over with the old time kept: only the content tells.
        ChangeCase{"SameSizeOtherContentSameTimeAnsweredNo", Rewrite(&Other, 0s), BoxAnswer::No,
                   true, 0, kQuestion},
        ChangeCase{"SameSizeOtherContentAnsweredYes", Rewrite(&Other, 30s), BoxAnswer::Yes, true,
                   kReplacementPid, kSucceeded},
        ChangeCase{"GrownAnsweredNo",
                   Rewrite([](const std::string&, const std::string& r) { return r + "x"; }, 5s),
                   BoxAnswer::No, true, 0, kQuestion},
        // Yes loads it again through every check, which refuse a file of one byte.
        ChangeCase{
            "ShrunkToAByteAnsweredYes",
            Rewrite([](const std::string&, const std::string&) { return std::string("-"); }, 5s),
            BoxAnswer::Yes, true, 0, L"Load Flash Data Fail!"},
        ChangeCase{
            "Removed",
            [](const fs::path& file, const std::string&, const std::string&) { fs::remove(file); },
            BoxAnswer::Yes, false, 0, L"The download file is gone!\n\n"},
        ChangeCase{"Unreadable",
                   [](const fs::path&, const std::string&, const std::string&) {
                       platform::SetFileAccessRefusalForTesting(&RefuseReadingUnitBin);
                   },
                   BoxAnswer::Yes, false, 0, L"The download file cannot be read!\n\n"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FileSideModelFixture, QuestionNamesTheFileAndWhatWasLoadedAndWhatIsThereNow) {
    Open();
    const std::string loaded = ImageWithPid(kLoadedPid);
    const std::string replacement = ImageWithPid(kReplacementPid);
    const fs::path file = Write("unit.bin", loaded);
    // A time of whole seconds: the C++ library of the Windows build reads times to the second.
    const fs::file_time_type loadedTime =
        std::chrono::floor<std::chrono::seconds>(fs::last_write_time(file)) - 1h;
    fs::last_write_time(file, loadedTime);
    Choose(file);
    WriteBytes(file, replacement);
    fs::last_write_time(file, loadedTime + 125s);
    Click(kDownload);
    ASSERT_TRUE(PumpUntilIdle());
    const ShownBox& question = boxes_.back();
    ASSERT_EQ(question.buttons, BoxButtons::YesNo);
    EXPECT_EQ(question.icon, BoxIcon::Warning);
    EXPECT_EQ(question.caption, L"KelvarFF");
    ASSERT_EQ(loaded.size(), 65536u);
    const std::wstring size = L"65,536 bytes, CRC-32 ";
    EXPECT_EQ(question.text,
              L"The download file has changed on disk since it was loaded:\n\n" + file.wstring() +
                  L"\n\nLoaded:  " + size + Crc32Text(Crc32(Bytes(loaded))) + L"\nOn disk: " +
                  size + Crc32Text(Crc32(Bytes(replacement))) +
                  L"\nIts modification time is 2 min 5 s later.\n\nNothing has been written to the "
                  L"controller.\n\nLoad the file again and download what it holds now? Its "
                  L"fields in the window are then taken from the file again.");
    // Answered No, the loaded content stays armed, and the next Download asks again.
    const size_t boxes = boxes_.size();
    Click(kDownload);
    ASSERT_TRUE(PumpUntilIdle());
    EXPECT_EQ(QuestionsSince(boxes), 1u);
    EXPECT_EQ(FlashPid(), g_pDevTypeInfo->GetPid(flash_)) << "nothing was written";
    CloseAndWait();
}

TEST_F(FileSideModelFixture, CancelWhileTheChangedFileLoadsAgainDownloadsNothing) {
    Open();
    const fs::path file = Write("unit.bin", ImageWithPid(kLoadedPid));
    Choose(file);
    WriteBytes(file, ImageWithPid(kReplacementPid));
    sim_->ClearJournal();
    questionAnswer_ = BoxAnswer::Yes;
    Click(kDownload);
    // The operator's yes has sent the file to be loaded again; Download reads "Cancel" now.
    ASSERT_TRUE(PumpUntil([&] { return QuestionsSince(0) == 1 && model_->RequestInFlight(); }));
    EXPECT_EQ(StateOf(kDownload).caption, L"Cancel");
    Click(kDownload);
    ASSERT_TRUE(PumpUntilIdle());
    EXPECT_TRUE(sim_->Journal().empty()) << "the card reader was asked for something";
    EXPECT_EQ(view_.controls_.file.pid, L"0D02") << "the file was loaded again, nothing more";
    CloseAndWait();
}

// Fuses burn for good: the burn question lists only the bits of what the file holds now, so a
// changed file is asked about first.
TEST_F(FileSideModelFixture, ChangedEfuseFileIsAskedAboutBeforeAnyBurn) {
    StartFixture("controller usb-stor efuse=16\n", kTargetEfuseUsb);
    OpenDialog(kEfuseUsb);
    Click(kRead);
    ASSERT_TRUE(PumpUntilIdle());
    const std::vector<uint8_t> burnt = sim_->Memory(0, "efuse");
    ASSERT_EQ(burnt.size(), 16u);
    // Loaded: a bit of byte 1 to burn. On disk when Download is pressed: a bit of byte 0.
    std::string loaded(burnt.begin(), burnt.end());
    ASSERT_EQ(loaded[1], '\xF7');
    loaded[1] = '\xF6';
    const fs::path file = Write("fuses.bin", loaded);
    Choose(file);
    ASSERT_TRUE(model_->FileImageValid());
    std::string fuses(burnt.begin(), burnt.end());
    ASSERT_EQ(fuses[0], '\xE1');
    fuses[0] = '\xE0';
    WriteBytes(file, fuses);
    sim_->ClearJournal();

    questionAnswer_ = BoxAnswer::No;
    size_t boxes = boxes_.size();
    Click(kDownload);
    ASSERT_TRUE(PumpUntilIdle());
    ASSERT_EQ(boxes_.size(), boxes + 1) << "one question, and no burn question about old bytes";
    EXPECT_TRUE(boxes_.back().text.starts_with(kQuestion)) << boxes_.back().text;
    EXPECT_TRUE(sim_->Journal().empty());

    questionAnswer_ = BoxAnswer::Yes;
    boxes = boxes_.size();
    Click(kDownload);
    ASSERT_TRUE(PumpUntilIdle());
    ASSERT_EQ(boxes_.size(), boxes + 3) << "change, burn, result";
    EXPECT_TRUE(boxes_[boxes].text.starts_with(kQuestion));
    EXPECT_NE(boxes_[boxes + 1].text.find(L"byte 0: E1 -> E0"), std::wstring::npos)
        << boxes_[boxes + 1].text;
    EXPECT_EQ(boxes_[boxes + 1].text.find(L"byte 1:"), std::wstring::npos)
        << "the loaded bytes are not what burns";
    EXPECT_EQ(boxes_[boxes + 2].text, L"Download EFUSE Code Succeed.");
    EXPECT_EQ(sim_->Memory(0, "efuse"), std::vector<uint8_t>(fuses.begin(), fuses.end()));
    CloseAndWait();
}

// ---- The file group's size and CRC-32 ------------------------------------------------------

TEST_F(FileSideModelFixture, FileGroupShowsTheSizeAndCrcOfEachLoadedFile) {
    Open();
    EXPECT_EQ(view_.controls_.fileSummary, L"") << "no file yet";
    const std::string first = ImageWithPid(kLoadedPid);
    Choose(Write("first.bin", first));
    ASSERT_EQ(first.size(), 65536u);
    const std::wstring firstSummary = L"65,536 bytes, CRC-32 " + Crc32Text(Crc32(Bytes(first)));
    EXPECT_EQ(view_.controls_.fileSummary, firstSummary);

    // The operator's field edits go into the image, not into the file: no question, and the
    // summary keeps telling the file.
    view_.controls_.file.serial = L"SN-9";
    const size_t boxes = boxes_.size();
    Click(kDownload);
    ASSERT_TRUE(PumpUntilIdle());
    EXPECT_EQ(QuestionsSince(boxes), 0u);
    EXPECT_EQ(boxes_.back().text, L"Download Flash Code Succeed.");
    EXPECT_EQ(view_.controls_.fileSummary, firstSummary);

    Choose(Write("empty.bin", ""));
    EXPECT_FALSE(model_->FileImageValid());
    EXPECT_EQ(view_.controls_.fileSummary, L"") << "a refused file leaves nothing shown";

    const std::string second = ImageWithPid(kReplacementPid);
    Choose(Write("second.bin", second));
    EXPECT_EQ(view_.controls_.fileSummary,
              L"65,536 bytes, CRC-32 " + Crc32Text(Crc32(Bytes(second))));
    CloseAndWait();
}

// ---- Recent files --------------------------------------------------------------------------

TEST_F(FileSideModelFixture, RecentFilesAreOfferedChosenAndKept) {
    StartFixture(kOneController, kTargetFlashUsb);
    flash_ = [] {
        // The files are made before the window opens: the controller's default content, read
        // without a window.
        CDevTypeInfo& target = *g_pDevTypeInfo;
        EXPECT_TRUE(target.LoadKxLib() && target.LoadKxFun());
        EXPECT_EQ(target.Read(), 1u);
        target.FreeKxLib();
        std::vector<uint8_t> image = target.ImageData;
        target.ReplaceImage({});
        return image;
    }();
    const fs::path a = Write("a.bin", ImageWithPid(0x0A0A));
    const fs::path gone = programFolder_.path() / "gone.bin";
    g_pIniFile = std::make_unique<CIniFile>((programFolder_.path() / "config.ini").wstring());
    const std::string section = "KelvarFF_USB Recent Files";
    g_pIniFile->SetEntry(section, "File1", a.string(), true);
    g_pIniFile->SetEntry(section, "File2", gone.string(), true);
    OpenDialog(kFlashUsb);
    EXPECT_TRUE(StateOf(kRecentFiles).enabled);

    view_.recentChoice_ = 0;
    Click(kRecentFiles);
    ASSERT_TRUE(PumpUntilIdle());
    ASSERT_EQ(view_.recentMenus_.size(), 1u);
    EXPECT_EQ(view_.recentMenus_[0],
              (std::vector<RecentMenuEntry>{{L"&1 " + a.wstring(), true},
                                            {L"&2 " + gone.wstring() + L"  (not found)", false},
                                            {L"&Browse...", true}}));
    EXPECT_EQ(view_.controls_.downloadPath, a.wstring());
    EXPECT_EQ(view_.controls_.file.pid, L"0A0A");

    // "Browse..." is "...".
    view_.recentChoice_ = 2;
    const fs::path b = Write("b.bin", ImageWithPid(0x0B0B));
    chosenFile_ = b.wstring();
    Click(kRecentFiles);
    ASSERT_TRUE(PumpUntilIdle());
    EXPECT_EQ(view_.controls_.file.pid, L"0B0B");

    // A refused file is not offered; nine accepted ones leave the eight newest.
    Choose(Write("empty.bin", ""));
    EXPECT_FALSE(model_->FileImageValid());
    EXPECT_EQ(model_->Recent().Paths(),
              (std::vector<std::wstring>{b.wstring(), a.wstring(), gone.wstring()}));
    std::vector<std::wstring> newest;
    for (int i = 1; i <= 9; ++i) {
        const fs::path file = Write("unit" + std::to_string(i) + ".bin", ImageWithPid(0x0100));
        Choose(file);
        newest.insert(newest.begin(), file.wstring());
    }
    newest.resize(kRecentFileLimit);
    EXPECT_EQ(model_->Recent().Paths(), newest);
    CloseAndWait();
    model_->OnDestroy();
    for (size_t i = 0; i < kRecentFileLimit; ++i) {
        EXPECT_EQ(
            platform::AnsiToWide(g_pIniFile->GetEntry(section, "File" + std::to_string(i + 1), "")),
            newest[i]);
    }
}

TEST_F(FileSideModelFixture, RecentButtonWaitsForAFirstFile) {
    Open();
    EXPECT_FALSE(StateOf(kRecentFiles).enabled) << "nothing to offer";
    Choose(Write("a.bin", ImageWithPid(kLoadedPid)));
    EXPECT_TRUE(StateOf(kRecentFiles).enabled);
    Click(kDetail);
    EXPECT_FALSE(StateOf(kRecentFiles).enabled) << "the file side is locked while detail shows";
    CloseAndWait();
}

// ---- Files dropped on the window -----------------------------------------------------------

TEST_F(FileSideModelFixture, DroppedBinFileLoadsAsIfChosenWithBrowse) {
    Open();
    const fs::path dropped = Write("dropped.bin", ImageWithPid(kLoadedPid));
    model_->OnFilesDropped({dropped.wstring()});
    ASSERT_TRUE(PumpUntilIdle());
    EXPECT_EQ(view_.controls_.downloadPath, dropped.wstring());
    EXPECT_EQ(view_.controls_.file.pid, L"0D01");
    EXPECT_TRUE(model_->FileImageValid());
    EXPECT_EQ(model_->Recent().Paths().front(), dropped.wstring());

    // A dropped file the load refuses is refused in the same words as one chosen with "...".
    const fs::path empty = Write("empty.bin", "");
    model_->OnFilesDropped({empty.wstring()});
    ASSERT_TRUE(PumpUntilIdle());
    const std::wstring dropRefusal = boxes_.back().text;
    Choose(empty);
    EXPECT_EQ(boxes_.back().text, dropRefusal);
    EXPECT_EQ(dropRefusal, L"Load Flash Data Fail!\n\nThe file is empty.");
    CloseAndWait();
}

TEST_F(FileSideModelFixture, DropsThatAreNotOneBinFileOrComeAtTheWrongTimeAreRefused) {
    Open(kSlowController);
    const fs::path armed = Write("armed.bin", ImageWithPid(kLoadedPid));
    Choose(armed);
    const fs::path other = Write("other.bin", ImageWithPid(kReplacementPid));
    const struct {
        const char* name;
        std::vector<std::wstring> dropped;
        std::function<void()> before, after;
        const wchar_t* says;
    } cases[] = {
        {"two files",
         {other.wstring(), armed.wstring()},
         nullptr,
         nullptr,
         L"2 files were dropped. Drop one .bin file at a time"},
        {"not a .bin file",
         {Write("notes.txt", "x").wstring()},
         nullptr,
         nullptr,
         L"\"notes.txt\" is not a .bin file"},
        {"detail dialog open",
         {other.wstring()},
         [&] { Click(kDetail); },
         [&] { Click(kDetail); },
         L"while the detail dialog is open"},
        {"during a Read",
         {other.wstring()},
         [&] { Click(kRead); },
         [&] { ASSERT_TRUE(PumpUntilIdle()); },
         L"while an operation runs"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.before) {
            c.before();
        }
        const size_t boxes = boxes_.size();
        model_->OnFilesDropped(c.dropped);
        ASSERT_EQ(boxes_.size(), boxes + 1);
        EXPECT_NE(boxes_.back().text.find(c.says), std::wstring::npos) << boxes_.back().text;
        EXPECT_EQ(boxes_.back().icon, BoxIcon::Warning);
        if (c.after) {
            c.after();
        }
        EXPECT_EQ(view_.controls_.downloadPath, armed.wstring()) << "the armed file stays";
        EXPECT_EQ(g_pDevTypeInfo->FilePath, armed.wstring());
        EXPECT_EQ(view_.controls_.file.pid, L"0D01");
    }
    CloseAndWait();
}

}  // namespace
}  // namespace trelvik::testing
