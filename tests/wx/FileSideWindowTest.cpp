// The operator window's file group with real input: the loaded file's size and CRC-32, the
// question when the file changed on disk before Download (the toolkit's own box, answered with
// its keys), and the recent files chosen with the pointer and with the keyboard. Checked by
// what the window shows, what the simulated controller holds and what config.ini keeps.
#include <gtest/gtest.h>
#include <wx/menu.h>
#include <wx/textctrl.h>
#include <wx/timer.h>
#include <wx/uiaction.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/BuildTarget.h"
#include "core/Configuration.h"
#include "core/Crc32.h"
#include "platform/Text.h"
#include "tests/wx/RealQuestions.h"
#include "tests/wx/WindowDriving.h"
#include "tests/wx/WindowFixture.h"
#include "ui/ControlIds.h"

namespace trelvik::testing {
namespace {

namespace fs = std::filesystem;
using namespace control;

class FileSideWindowFixture : public WindowFixture {
  protected:
    void SetUp() override {
        WindowFixture::SetUp();
        if (g_nStorageKind != kFlash || g_nBusType != kUsb) {
            GTEST_SKIP() << "written for FLASH on USB";
        }
    }
    // Opens the window and reads the controller, whose flash the download files are made of.
    void Open() {
        WindowFixture::Open();
        RunToEnd(kRead);
        flash_ = sim_->Memory(0, "flash");
        ASSERT_FALSE(flash_.empty());
    }
    std::string ImageWithPid(uint16_t pid) const {
        std::vector<uint8_t> image = flash_;
        g_pDevTypeInfo->SetPid(image, pid);
        return {image.begin(), image.end()};
    }
    bool Idle() const {
        const MainDialogModel& model = dialog_->Model();
        return !model.RequestInFlight() && !model.FileBusy() && !model.DeviceBusy();
    }
    // "..." with the pointer; the file box is answered by the test (GTK's sets its path late).
    void Browse(const fs::path& file, const wchar_t* pid) {
        chosenFile_ = file.wstring();
        Click(kBrowse);
        ASSERT_TRUE(PumpUntil([&] { return Text(kFilePid) == pid && Idle(); }))
            << "the file fields show " << wxString(Text(kFilePid));
    }
    // Every image here is a whole 64 KiB flash.
    static std::wstring Summary(const std::string& bytes) {
        EXPECT_EQ(bytes.size(), 65536u);
        return L"65,536 bytes, CRC-32 " +
               Crc32Text(Crc32({reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()}));
    }
    uint16_t FlashPid() const { return g_pDevTypeInfo->GetPid(sim_->Memory(0, "flash")); }

    std::vector<uint8_t> flash_;
};

TEST_F(FileSideWindowFixture, ChangedFileIsAskedAboutAndAnsweredWithTheBoxsKeys) {
    Open();
    const std::string loaded = ImageWithPid(0x0D01);
    const fs::path file = programFolder_.Write("unit.bin", loaded);
    Browse(file, L"0D01");
    EXPECT_EQ(Text(kFileSummary), Summary(loaded));
    EXPECT_TRUE(Control(kFileSummary)->IsShownOnScreen());

    // Rebuilt on disk after the load: same size, another PID.
    const std::string rebuilt = ImageWithPid(0x0D02);
    std::ofstream(file, std::ios::binary | std::ios::trunc) << rebuilt;
    const std::vector<uint8_t> before = sim_->Memory(0, "flash");
    sim_->ClearJournal();

    RealQuestions questions(boxes_, BoxAnswer::No);
    Click(kDownload);
    ASSERT_TRUE(PumpUntil([&] { return questions.Answers().size() == 1 && Idle(); }))
        << "the question was not answered";
    EXPECT_EQ(questions.Answers()[0], BoxAnswer::No);
    EXPECT_TRUE(boxes_.back().text.starts_with(
        L"The download file has changed on disk since it was loaded:\n\n" + file.wstring()))
        << boxes_.back().text;
    SettleInput();
    EXPECT_EQ(sim_->Memory(0, "flash"), before) << "answered No, the controller was written";
    EXPECT_TRUE(sim_->Journal().empty()) << "answered No, the card reader was asked";
    EXPECT_EQ(Text(kFilePid), L"0D01") << "the loaded file stays as it was";
    EXPECT_TRUE(Control(kDownload)->IsEnabled());

    questions.Answer(BoxAnswer::Yes);
    const size_t boxes = boxes_.size();
    Click(kDownload);
    ASSERT_TRUE(PumpUntil([&] {
        return questions.Answers().size() == 2 && ResultBoxShownSince(boxes) && Idle();
    })) << "no result after the second question";
    EXPECT_EQ(questions.Answers()[1], BoxAnswer::Yes);
    EXPECT_EQ(boxes_.back().text, L"Download Flash Code Succeed.");
    EXPECT_EQ(FlashPid(), 0x0D02) << "the controller holds the file as it is now";
    EXPECT_EQ(Text(kFilePid), L"0D02");
    EXPECT_EQ(Text(kFileSummary), Summary(rebuilt));
    CloseAndWait();
}

TEST_F(FileSideWindowFixture, RecentFilesAreChosenWithThePointerAndWithTheKeyboard) {
    g_pIniFile = std::make_unique<CIniFile>(L"");
    Open();
    EXPECT_FALSE(Control(kRecentFiles)->IsEnabled()) << "nothing loaded yet";
    const fs::path a = programFolder_.Write("a.bin", ImageWithPid(0x0A0A));
    const fs::path b = programFolder_.Write("b.bin", ImageWithPid(0x0B0B));
    const fs::path c = programFolder_.Write("c.bin", ImageWithPid(0x0C0C));
    Browse(a, L"0A0A");
    Browse(b, L"0B0B");
    Browse(c, L"0C0C");
    fs::remove(c);  // newest first: c (gone), b, a

    // The popup runs a loop of its own and holds the keyboard: once it is open, a timer types.
    wxTimer keys;
    std::vector<int> typed;
    keys.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        wxUIActionSimulator input;
        for (int key : typed) {
            input.Char(key);
        }
    });
    std::vector<std::pair<wxString, bool>> shown;
    dialog_->Bind(wxEVT_MENU_OPEN, [&](wxMenuEvent& event) {
        event.Skip();
        shown.clear();
        for (const wxMenuItem* item : event.GetMenu()->GetMenuItems()) {
            if (!item->IsSeparator()) {
                shown.emplace_back(item->GetItemLabelText(), item->IsEnabled());
            }
        }
        keys.StartOnce(300);
    });

    // The pointer: a click on "Recent", then the third entry by its number.
    typed = {'3'};
    ClickControl(Control(kRecentFiles));
    ASSERT_TRUE(PumpUntil([&] { return Text(kFilePid) == L"0A0A" && Idle(); }))
        << "the third entry was not loaded";
    ASSERT_EQ(shown.size(), 4u);
    EXPECT_EQ(shown[0], std::make_pair(wxString(L"1 " + c.wstring() + L"  (not found)"), false));
    EXPECT_EQ(shown[1], std::make_pair(wxString(L"2 " + b.wstring()), true));
    EXPECT_EQ(shown[3], std::make_pair(wxString(L"Browse..."), true));
    EXPECT_EQ(Text(kDownloadPath), a.wstring());

    // The keyboard: from the path field, Tab past "..." to "Recent", Space opens the menu (a, c
    // gone, b, Browse...), Up twice passes "Browse..." to b, and Enter takes it.
    typed = {WXK_UP, WXK_UP, WXK_RETURN};
    ClickControl(Control(kDownloadPath));
    RealKey(WXK_TAB);
    RealKey(WXK_TAB);
    ASSERT_EQ(wxWindow::FindFocus(), Control(kRecentFiles)) << "Tab did not reach \"Recent\"";
    RealKey(WXK_SPACE);
    ASSERT_TRUE(PumpUntil([&] { return Text(kDownloadPath) == b.wstring() && Idle(); }))
        << "the menu's keys loaded " << wxString(Text(kDownloadPath));
    EXPECT_EQ(Text(kFilePid), L"0B0B");

    CloseAndWait();
    DestroyWindow();
    const std::string section = "KelvarFF_USB Recent Files";
    EXPECT_EQ(platform::AnsiToWide(g_pIniFile->GetEntry(section, "File1", "")), b.wstring());
    EXPECT_EQ(platform::AnsiToWide(g_pIniFile->GetEntry(section, "File2", "")), a.wstring());
    EXPECT_EQ(platform::AnsiToWide(g_pIniFile->GetEntry(section, "File3", "")), c.wstring())
        << "a file that is missing now is kept, marked, until newer ones push it out";
}

}  // namespace
}  // namespace trelvik::testing
