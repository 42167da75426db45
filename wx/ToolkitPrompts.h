// The toolkit's message boxes and open-file dialog behind the replaceable prompt functions.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>

#include "ui/OperatorPrompts.h"

class wxWindow;

namespace trelvik {

// The toolkit's own message box, modal, with the request's buttons ("No" the default of a
// question), owned by the window it speaks for and above it: what ShowMessageBox shows once the
// prompts are installed.
BoxAnswer ShowToolkitMessageBox(const MessageBoxRequest& request);

// Installs them for the window's life; also the box that file operations show outside the
// windows ("Create Directory ... Failed !").
void InstallToolkitPrompts();
void RemoveToolkitPrompts();

struct ListChoiceRequest;
// The toolkit's list of rows to choose from (ChooseFromList): Enter or a double click takes the
// selected row, Escape cancels. Its columns are as wide as their cells where the screen has the
// room; a row's detail shows below the list while it is selected and as its tooltip.
std::optional<size_t> ToolkitChooseFromList(const ListChoiceRequest& request);

// A prompt of the program is up while an object of this class lives: every prompt above holds
// one, and so does any other modal dialog of the windows.
class PromptUp {
  public:
    PromptUp();
    ~PromptUp();
    PromptUp(const PromptUp&) = delete;
    PromptUp& operator=(const PromptUp&) = delete;
};

// Puts off `step`, one that gives a control of `window` the keyboard, while a prompt is up: a
// window whose control takes the keyboard comes forward (GTK presents it), over the prompt, which
// then waits unseen behind it. True when it was put off; it then runs on the window after the last
// prompt closed, unless the window is gone by then. False, with nothing kept, when none is up.
bool PutOffWhilePromptIsUp(wxWindow& window, std::function<void()> step);

// The filter as the toolkit takes it: the trailing "||" dropped and, on hosts whose dialogs
// take "*.*" literally, every file matched by "*".
std::wstring ToolkitFilter(const std::wstring& filter);

}  // namespace trelvik
