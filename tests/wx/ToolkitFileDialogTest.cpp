// The toolkit's own file dialogs behind ChooseSaveFile and ChooseOpenFile, shown on the display
// and answered with real keys: the title, folder and name of the request are what the operator
// meets, not only what the replaceable function was handed.
#include <gtest/gtest.h>
#include <wx/dialog.h>
#include <wx/filedlg.h>
#include <wx/modalhook.h>
#include <wx/timer.h>
#include <wx/uiaction.h>

#include <filesystem>
#include <optional>
#include <string>

#include "tests/support/TempFolder.h"
#include "tests/wx/DisplayWindows.h"
#include "tests/wx/RealQuestions.h"
#include "tests/wx/WindowDriving.h"
#include "ui/OperatorPrompts.h"
#include "wx/ToolkitPrompts.h"

namespace trelvik::testing {
namespace {

constexpr wchar_t kFilter[] = L"Binary Files (*.bin)|*.bin|All Files (*.*)|*.*||";

// Types `typed` and Enter into the modal dialog once it is up, with the pointer on it (the test
// displays have no window manager: the keyboard goes to the window under the pointer), until
// it is gone.
class DialogKeys final : public wxModalDialogHook {
  public:
    explicit DialogKeys(wxString typed) : typed_(std::move(typed)) {
        AllowModalDialogs(true);
        Register();
        timer_.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { Tick(); });
        timer_.Start(300);
    }
    ~DialogKeys() override {
        timer_.Stop();
        Unregister();
        AllowModalDialogs(false);
    }
    DialogKeys(const DialogKeys&) = delete;
    DialogKeys& operator=(const DialogKeys&) = delete;

    // The title of the file dialog that was shown; empty when none was.
    const wxString& Title() const { return title_; }

  protected:
    int Enter(wxDialog* dialog) override {
        dialog_ = dialog;
        // A file dialog keeps its title as its message, which GTK and Windows show as the title.
        if (auto* files = dynamic_cast<wxFileDialog*>(dialog)) {
            title_ = files->GetMessage();
        }
        return wxID_NONE;  // this test drives it
    }
    void Exit(wxDialog*) override { dialog_ = nullptr; }

  private:
    void Tick() {
        if (dialog_ == nullptr) {
            return;
        }
        wxUIActionSimulator input;
        if (++ticks_ > 40) {
            ADD_FAILURE() << "the file dialog took no key";
            input.Char(WXK_ESCAPE);
            return;
        }
        // GTK's dialog is a window of the toolkit's; the system's dialog on Windows is found
        // by its title.
        const std::optional<wxRect> area = dialog_->IsShown()
                                               ? std::optional<wxRect>(dialog_->GetScreenRect())
                                               : SystemWindowRect(title_);
        if (!area) {
            return;
        }
        input.MouseMove(area->GetLeft() + area->GetWidth() / 2, area->GetTop() + 8);
        // Typed once; Enter again on later ticks should the first come before the dialog had
        // the keyboard.
        if (!typed_.empty() && !typedOnce_) {
            input.Text(typed_.utf8_str());
            typedOnce_ = true;
        }
        input.Char(WXK_RETURN);
    }

    wxString typed_;
    wxTimer timer_;
    wxDialog* dialog_ = nullptr;
    wxString title_;
    int ticks_ = 0;
    bool typedOnce_ = false;
};

class ToolkitFileDialogFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        InstallToolkitPrompts();
        SetLastFileFolder({});
        std::filesystem::create_directories(folder_.path() / "units");
        units_ = (folder_.path() / "units" / "").wstring();
    }
    void TearDown() override {
        RemoveToolkitPrompts();
        SetLastFileFolder({});
    }

    TempFolder folder_;
    std::wstring units_;
};

TEST_F(ToolkitFileDialogFixture, SaveOpensInTheFolderSoThatANameAloneLandsThere) {
    std::optional<std::wstring> chosen;
    {
        DialogKeys keys(L"copy.bin");
        chosen = ChooseSaveFile({.title = L"Save the device image",
                                 .defaultExtension = L"bin",
                                 .filter = kFilter,
                                 .overwritePrompt = true,
                                 .folder = units_});
        EXPECT_EQ(keys.Title(), L"Save the device image");
    }
    ASSERT_TRUE(chosen);
    EXPECT_EQ(std::filesystem::path(*chosen), folder_.path() / "units" / "copy.bin");
}

TEST_F(ToolkitFileDialogFixture, OpenOpensInTheFolderSoThatANameAloneIsFoundThere) {
    folder_.Write("units/unit.bin", "image");
    std::optional<std::wstring> chosen;
    {
        DialogKeys keys(L"unit.bin");
        chosen = ChooseOpenFile({.title = L"Choose the download file",
                                 .defaultExtension = L"bin",
                                 .filter = kFilter,
                                 .mustExist = true,
                                 .folder = units_});
        EXPECT_EQ(keys.Title(), L"Choose the download file");
    }
    ASSERT_TRUE(chosen);
    EXPECT_EQ(std::filesystem::path(*chosen), folder_.path() / "units" / "unit.bin");
    EXPECT_EQ(LastFileFolder(), units_) << "the folder is the next dialog's";
}

}  // namespace
}  // namespace trelvik::testing
