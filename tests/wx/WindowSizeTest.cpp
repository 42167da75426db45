// The windows shrunk from outside the toolkit, as a window manager or another program shrinks
// them (on X through the display server): each stays at least at the minimum its layout needs,
// as the display shows it and as the toolkit has it, with every button whole inside it.
#include <gtest/gtest.h>
#include <wx/sizer.h>
#include <wx/toplevel.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "core/BuildTarget.h"
#include "tests/wx/DisplayWindows.h"
#include "tests/wx/WindowDriving.h"
#include "tests/wx/WindowFixture.h"
#include "ui/ControlIds.h"
#include "wx/DetailDlg.h"
#include "wx/StationDlg.h"

namespace trelvik::testing {
namespace {

using namespace control;

// Far below anything a window of ours can show.
const wxSize kTiny(100, 100);

class WindowSizeFixture : public WindowFixture {
  protected:
    // Shrinks `window` to kTiny from outside the toolkit, then takes events until the window
    // is at least `least` both as the display has it and as the toolkit has it, with the
    // buttons inside its client area; false when that never comes.
    bool ShrinkAndWait(wxTopLevelWindow* window, wxSize least, const std::vector<int>& buttons) {
        // The display may learn a new title a moment after the toolkit (under wine).
        std::optional<std::string> id;
        PumpUntil(
            [&] {
                id = DisplayWindowId(window->GetTitle());
                return id.has_value();
            },
            std::chrono::seconds(10));
        if (!id) {
            ADD_FAILURE() << "no window titled \"" << window->GetTitle() << "\" on the display";
            return false;
        }
        if (!ResizeFromOutside(*window, *id, kTiny)) {
            ADD_FAILURE() << "the window could not be resized from outside";
            return false;
        }
        std::optional<wxSize> shown;
        auto lastAsked = std::chrono::steady_clock::time_point();
        const bool kept = PumpUntil(
            [&] {
                // The display is asked now and then: each question starts a program.
                if (std::chrono::steady_clock::now() - lastAsked < std::chrono::milliseconds(100)) {
                    return false;
                }
                lastAsked = std::chrono::steady_clock::now();
                shown = DisplayWindowSize(*id);
                return shown && shown->x >= least.x && shown->y >= least.y &&
                       window->GetSize().x >= least.x && window->GetSize().y >= least.y &&
                       CutButtons(window, buttons).empty();
            },
            std::chrono::seconds(5));
        if (!kept) {
            ADD_FAILURE() << "the window stayed at " << (shown ? shown->x : -1) << "x"
                          << (shown ? shown->y : -1) << " on the display and "
                          << window->GetSize().x << "x" << window->GetSize().y
                          << " in the toolkit, below its minimum of " << least.x << "x" << least.y
                          << "; buttons cut off: "
                          << ::testing::PrintToString(CutButtons(window, buttons));
        }
        return kept;
    }

    // The buttons not wholly inside the window's client area.
    static std::vector<int> CutButtons(wxTopLevelWindow* window, const std::vector<int>& ids) {
        const wxRect client(window->ClientToScreen(wxPoint(0, 0)), window->GetClientSize());
        std::vector<int> cut;
        for (int id : ids) {
            wxWindow* button = window->FindWindow(id);
            if (button == nullptr || !button->IsShownOnScreen() ||
                !client.Contains(button->GetScreenRect())) {
                cut.push_back(id);
            }
        }
        return cut;
    }
};

TEST_F(WindowSizeFixture, TheOperatorWindowKeepsItsLayoutsMinimumWithEveryButtonWhole) {
    Open();
    const std::vector<int> buttons = {kRead,        kErase,    kUpdate, kBrowse,
                                      kRecentFiles, kDownload, kDetail};
    // The window fits its layout when it opens: that is its minimum.
    const wxSize least = dialog_->ClientToWindowSize(dialog_->GetSizer()->GetMinSize());
    ASSERT_TRUE(CutButtons(dialog_, buttons).empty());
    EXPECT_TRUE(ShrinkAndWait(dialog_, least, buttons));
    CloseAndWait();
}

TEST_F(WindowSizeFixture, TheDetailDialogKeepsItsMinimumWithItsButtonsWhole) {
    Open();
    Click(kDetail);
    CDetailDlg* detail = dialog_->DetailDialog();
    ASSERT_TRUE(PumpUntil([&] { return detail->IsShownOnScreen(); }));
    const wxSize least = detail->GetMinSize();
    ASSERT_GT(least.x, kTiny.x);
    ASSERT_GT(least.y, kTiny.y);
    EXPECT_TRUE(ShrinkAndWait(detail, least, {kSaveImage, kLoadImage, kCompareWithFile}));
    CloseAndWait();
}

TEST_F(WindowSizeFixture, TheStationWindowKeepsItsMinimumWithItsButtonsWhole) {
    Open();
    dialog_->ShowStation();
    StationDlg* station = dialog_->StationDialog();
    ASSERT_NE(station, nullptr);
    ASSERT_TRUE(PumpUntil([&] { return station->IsShownOnScreen(); }));
    const wxSize least = station->ClientToWindowSize(station->GetSizer()->GetMinSize());
    EXPECT_TRUE(ShrinkAndWait(station, least,
                              {kStationBrowse, kStationSaveNext, kStationStart, kStationStop}));
    CloseAndWait();
}

}  // namespace
}  // namespace trelvik::testing
