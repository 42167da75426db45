#include "tests/wx/RealQuestions.h"

#include <gtest/gtest.h>
#include <wx/uiaction.h>

#include "wx/ToolkitPrompts.h"

namespace trelvik::testing {

RealQuestions::RealQuestions(std::vector<ShownBox>& boxes, BoxAnswer answer)
    : boxes_(boxes), answer_(answer) {
    keys_.Bind(wxEVT_TIMER, [this](wxTimerEvent&) {
        wxUIActionSimulator input;
        if (++ticks_ > kTicksBeforeGivingUp) {
            // The box is up for long and took no key: a failure, and Escape ends the box (as
            // "No") so that the test ends instead of waiting for ever.
            ADD_FAILURE() << "the question's box took no key";
            input.Char(WXK_ESCAPE);
            return;
        }
        if (resultUp_) {
            // An OK box has no key of its own: Enter, as the operator closes it.
            input.Char(WXK_RETURN);
            return;
        }
        // The buttons' own keys (Alt with "Y" or "N" on GTK and on Windows): never Enter or
        // Escape, which would press Download or close the window should they miss the box.
        input.Char(answer_ == BoxAnswer::Yes ? 'y' : 'n', wxMOD_ALT);
    });
    AllowModalDialogs(true);
    SetMessageBoxHandler([this](const MessageBoxRequest& request) {
        boxes_.push_back({request.text, request.caption, request.icon, request.buttons});
        if (request.buttons != BoxButtons::YesNo) {
            if (showResults_) {
                ticks_ = 0;
                resultUp_ = true;
                keys_.Start(kTick);
                ShowToolkitMessageBox(request);
                keys_.Stop();
                resultUp_ = false;
            }
            return BoxAnswer::Ok;
        }
        ticks_ = 0;
        keys_.Start(kTick);
        const BoxAnswer given = ShowToolkitMessageBox(request);
        keys_.Stop();
        answers_.push_back(given);
        return given;
    });
}

RealQuestions::~RealQuestions() {
    keys_.Stop();
    AllowModalDialogs(false);
}

}  // namespace trelvik::testing
