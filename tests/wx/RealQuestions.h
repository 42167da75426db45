// The program's Yes/No questions as the operator meets them: the toolkit's own message box on
// the display, answered with real keys. Every other box is recorded and answered OK by the
// test, as WindowFixture answers them.
#pragma once

#include <wx/timer.h>

#include <vector>

#include "tests/wx/WindowFixture.h"
#include "ui/OperatorPrompts.h"

namespace trelvik::testing {

// Lets modal dialogs open on the display while set; the window tests refuse them otherwise, so
// that no unexpected one waits for a click that never comes (WindowTestMain.cpp).
void AllowModalDialogs(bool allow);

class RealQuestions {
  public:
    // Records every box into `boxes`; questions get `answer` until told otherwise.
    RealQuestions(std::vector<ShownBox>& boxes, BoxAnswer answer);
    ~RealQuestions();
    RealQuestions(const RealQuestions&) = delete;
    RealQuestions& operator=(const RealQuestions&) = delete;

    void Answer(BoxAnswer answer) { answer_ = answer; }
    // Result boxes (OK only) are shown on the display too, and closed with Enter as an
    // operator closes them: the keyboard then goes back where the toolkit puts it.
    void ShowResultBoxes(bool show) { showResults_ = show; }
    // What each question's box gave back, in order.
    const std::vector<BoxAnswer>& Answers() const { return answers_; }

  private:
    std::vector<ShownBox>& boxes_;
    BoxAnswer answer_;
    bool showResults_ = false;
    bool resultUp_ = false;
    std::vector<BoxAnswer> answers_;
    // Types the answer's key while the box is up: a key that came before the box went to the
    // window underneath, so it is typed again until the box is gone.
    wxTimer keys_;
    int ticks_ = 0;
    static constexpr int kTick = 300;  // ms
    static constexpr int kTicksBeforeGivingUp = 50;
};

}  // namespace trelvik::testing
