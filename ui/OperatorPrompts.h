// Message boxes and the open-file dialog of the windows, as replaceable functions: the window
// layer installs the toolkit's, tests install recorders that answer at once, so no test ever
// waits for a box.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace trelvik {

// The window a prompt speaks for. The windows' views derive from it; the toolkit's prompts are
// owned by the window behind it and stay above it. A request without one belongs to the main
// window.
class PromptOwner {
  public:
    virtual ~PromptOwner() = default;
};

enum class BoxIcon { None, Error, Warning };
enum class BoxButtons { Ok, YesNo };
enum class BoxAnswer { Ok, Yes, No };

struct MessageBoxRequest {
    std::wstring text;
    std::wstring caption;
    BoxIcon icon = BoxIcon::None;
    BoxButtons buttons = BoxButtons::Ok;
    const PromptOwner* owner = nullptr;
};
using MessageBoxHandler = std::function<BoxAnswer(const MessageBoxRequest&)>;

// Shows a box on the window's thread and returns the operator's answer.
BoxAnswer ShowMessageBox(const MessageBoxRequest& request);
// Installs the function behind ShowMessageBox; an empty one restores the fallback, which
// writes the text on standard error and answers Ok, or No to a question, so that nothing
// irreversible happens without a real answer.
void SetMessageBoxHandler(MessageBoxHandler handler);

struct OpenFileRequest {
    // What the file is for, as the dialog's title says it.
    std::wstring title;
    std::wstring defaultExtension;
    // Alternating description and pattern, separated by '|'.
    std::wstring filter;
    bool mustExist = true;
    // Where the dialog opens; ChooseOpenFile puts the last folder used here when it is empty.
    std::wstring folder = {};
    const PromptOwner* owner = nullptr;
};
using OpenFileHandler = std::function<std::optional<std::wstring>(const OpenFileRequest&)>;

// The chosen file's full path, or nothing when the operator cancelled. The chosen file's folder
// becomes the last folder used.
std::optional<std::wstring> ChooseOpenFile(const OpenFileRequest& request);
// Installs the function behind ChooseOpenFile; an empty one restores the fallback, which
// cancels.
void SetOpenFileHandler(OpenFileHandler handler);

struct SaveFileRequest {
    std::wstring title;
    std::wstring defaultExtension;
    // Alternating description and pattern, separated by '|'.
    std::wstring filter;
    // Ask before an existing file is replaced.
    bool overwritePrompt = true;
    // As OpenFileRequest's.
    std::wstring folder = {};
    const PromptOwner* owner = nullptr;
};
using SaveFileHandler = std::function<std::optional<std::wstring>(const SaveFileRequest&)>;

// The full path to save to, or nothing when the operator cancelled; as ChooseOpenFile, it keeps
// the folder.
std::optional<std::wstring> ChooseSaveFile(const SaveFileRequest& request);
// Installs the function behind ChooseSaveFile; an empty one restores the fallback, which
// cancels.
void SetSaveFileHandler(SaveFileHandler handler);

// The folder of the file chosen last in any file dialog (with its trailing separator), where
// the next one opens; empty before the first, when the toolkit's own default applies. The main
// dialog sets it at its start from what it remembers of the run before.
std::wstring LastFileFolder();
void SetLastFileFolder(std::wstring folder);

// A choice of one row from a table (the backups to restore).
struct ListChoiceRequest {
    std::wstring title;
    std::wstring prompt;
    std::wstring chooseButton;  // the caption of the button that takes the row
    std::vector<std::wstring> columns;
    std::vector<std::vector<std::wstring>> rows;
    size_t selected = 0;  // the row chosen when the list opens
    // Per row, the whole of what a column may show only in part (a backup's full path): shown
    // below the list for the selected row and as the row's tooltip. May be empty.
    std::vector<std::wstring> rowDetails;
    const PromptOwner* owner = nullptr;
};
using ListChoiceHandler = std::function<std::optional<size_t>(const ListChoiceRequest&)>;

// The index of the chosen row, or nothing when the operator cancelled.
std::optional<size_t> ChooseFromList(const ListChoiceRequest& request);
// Installs the function behind ChooseFromList; an empty one restores the fallback, which
// cancels.
void SetListChoiceHandler(ListChoiceHandler handler);

}  // namespace trelvik
