// The operator window under a window manager (twm), as a person on a plain X desktop meets it:
// the boxes stay above the window they speak for, so the window never seems to ignore its
// clicks while a box waits unseen behind it. The other window tests run without a manager, where
// no window is ever stacked over another by anyone but the program.
#include <gtest/gtest.h>
#include <wx/timer.h>
#include <wx/uiaction.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "tests/wx/RealQuestions.h"
#include "tests/wx/WindowDriving.h"
#include "tests/wx/WindowFixture.h"
#include "tests/wx/WindowManager.h"
#include "ui/ControlIds.h"
#include "wx/DetailDlg.h"
#include "wx/ToolkitPrompts.h"

namespace trelvik::testing {
namespace {

using namespace control;

// What X showed of the box while it was up.
struct BoxOnScreen {
    std::optional<XWindowId> transientFor;
    bool aboveItsWindow = false;
};

bool StackedAbove(XWindowId upper, XWindowId lower) {
    const std::vector<XWindowId> order = StackingOrder();
    const auto top = std::find(order.begin(), order.end(), upper);
    const auto bottom = std::find(order.begin(), order.end(), lower);
    return top != order.end() && bottom != order.end() && top > bottom;
}

class UnderWindowManagerFixture : public WindowFixture {
  protected:
    // twm on the display, and the operator window opened on `scenario` inside its frame.
    void OpenUnderTwm(std::string_view scenario) {
        twm_.emplace(programFolder_.path());
        ASSERT_TRUE(twm_->Running()) << "twm did not start: scripts/install-deps.sh installs it";
        Open(scenario);
        window_ = XWindowOf(dialog_);
        ASSERT_TRUE(PumpUntil([&] { return FrameOf(window_) != window_; }))
            << "twm never put its frame round the window";
    }

    // Runs `act`, whose box beginning with `text` is shown on the display: looked at through X
    // once `ready` holds and the manager has had time for any request made meanwhile, then
    // closed with Enter, the pointer on it. Every other box is recorded and answered at once.
    std::optional<BoxOnScreen> LookAtBox(std::wstring_view text, XWindowId owner,
                                         const std::function<bool()>& ready,
                                         const std::function<void()>& act) {
        std::optional<BoxOnScreen> seen;
        int ticks = 0;
        int ticksReady = 0;
        wxTimer look;
        look.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
            ++ticks;
            const std::optional<XWindowId> box = ShownMessageBox();
            if (!box) {
                return;
            }
            if (ticks > kTicksBeforeGivingUp) {
                ADD_FAILURE() << "the box took no Enter";
                AnswerShownMessageBox();
                return;
            }
            wxUIActionSimulator input;
            if (seen) {
                input.Char(WXK_RETURN);
                return;
            }
            if (!ready() || ++ticksReady < 4) {
                return;
            }
            seen = BoxOnScreen{TransientForOf(*box), StackedAbove(FrameOf(*box), FrameOf(owner))};
            const wxRect rect = ScreenRectOf(*box);
            input.MouseMove(rect.GetPosition() + wxPoint(rect.GetWidth() / 2, 8));
        });
        AllowModalDialogs(true);
        SetMessageBoxHandler([&](const MessageBoxRequest& request) {
            boxes_.push_back({request.text, request.caption, request.icon, request.buttons});
            if (request.text.starts_with(text)) {
                look.Start(kTick);
                const BoxAnswer answer = ShowToolkitMessageBox(request);
                look.Stop();
                return answer;
            }
            return request.buttons == BoxButtons::YesNo ? BoxAnswer::No : BoxAnswer::Ok;
        });
        act();
        AllowModalDialogs(false);
        SetMessageBoxHandler([this](const MessageBoxRequest& request) {
            boxes_.push_back({request.text, request.caption, request.icon, request.buttons});
            return request.buttons == BoxButtons::YesNo ? questionAnswer_ : BoxAnswer::Ok;
        });
        return seen;
    }

    std::optional<Twm> twm_;
    XWindowId window_ = 0;
    static constexpr int kTick = 100;  // ms
    static constexpr int kTicksBeforeGivingUp = 150;
};

TEST_F(UnderWindowManagerFixture, AFailedUpdatesBoxStaysAboveTheWindowAndEnterEndsIt) {
    OpenUnderTwm("controller usb-stor\nfault VSWriteFlash2 address=0x8000\n");
    RunToEnd(kRead);
    TypeInto(Edit(kDeviceProduct), "Half Written");

    // The failed Update's image report empties the fields while its box is up; what that did to
    // the keyboard once brought the window up over the box.
    const std::optional<BoxOnScreen> seen = LookAtBox(
        L"Update Flash Data Fail!", window_, [this] { return Text(kDeviceProduct) == L"NULL"; },
        [this] { RunToEnd(kUpdate); });
    ASSERT_TRUE(seen.has_value()) << "the failed Update showed no box on the display";
    EXPECT_EQ(seen->transientFor, std::optional<XWindowId>(window_))
        << "the box is not owned by the operator window";
    EXPECT_TRUE(seen->aboveItsWindow) << "the box waited under the operator window";
    EXPECT_FALSE(ShownMessageBox().has_value()) << "Enter left the box up";

    // The window answers the pointer again: a click on Read reads the controller.
    sim_->ClearJournal();
    RunToEnd(kRead);
    const std::vector<JournalRecord> calls = sim_->Journal();
    EXPECT_TRUE(std::any_of(calls.begin(), calls.end(), [](const JournalRecord& call) {
        return call.name.starts_with("VSReadFlash");
    })) << "the click on Read read nothing";
    CloseAndWait();
}

// The detail dialog's question speaks for the detail dialog, beside the operator window: it
// belongs to it and sits above it, not above the window the operator is not looking at.
TEST_F(UnderWindowManagerFixture, TheDetailDialogsQuestionBelongsToIt) {
    OpenUnderTwm(kOneController);
    RunToEnd(kRead);
    TypeInto(Edit(kDeviceProduct), "Edited Not Written");
    Click(kDetail);
    CDetailDlg* detail = dialog_->DetailDialog();
    ASSERT_TRUE(PumpUntil([&] { return detail->IsShownOnScreen(); }));
    const XWindowId detailWindow = XWindowOf(detail);
    ASSERT_TRUE(PumpUntil([&] { return FrameOf(detailWindow) != detailWindow; }));
    chosenFile_ = programFolder_.Write("erased.bin", std::string(0x10000, '\xFF')).wstring();

    const std::optional<BoxOnScreen> seen = LookAtBox(
        L"The device image holds edits that were never written", detailWindow, [] { return true; },
        [&] { ClickControl(detail->FindWindow(kLoadImage)); });
    ASSERT_TRUE(seen.has_value()) << "Load ... asked nothing on the display";
    EXPECT_EQ(seen->transientFor, std::optional<XWindowId>(detailWindow))
        << "the question is not owned by the detail dialog";
    EXPECT_TRUE(seen->aboveItsWindow) << "the question waited under the detail dialog";
    EXPECT_FALSE(ShownMessageBox().has_value()) << "Enter left the question up";
    EXPECT_EQ(Text(kDeviceProduct), L"Edited Not Written") << "Enter is No: the edits stay";
    CloseAndWait();
}

}  // namespace
}  // namespace trelvik::testing
