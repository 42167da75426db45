/*
 * Passes each prompt to a handler that can be installed for its kind and, while none is set,
 * answers at once without an operator: messages go to the error output and choosers return
 * nothing.
 */
#include "ui/OperatorPrompts.h"

#include "platform/Process.h"

namespace trelvik {

namespace {

// Only the window's thread shows boxes and installs handlers.
MessageBoxHandler g_messageBox;
OpenFileHandler g_openFile;
SaveFileHandler g_saveFile;
ListChoiceHandler g_listChoice;

}  // namespace

BoxAnswer ShowMessageBox(const MessageBoxRequest& request) {
    if (g_messageBox) {
        return g_messageBox(request);
    }
    platform::WriteErrorLine(request.caption + L": " + request.text);
    // Nobody was asked, so a yes/no question counts as declined; any other set of buttons gets Ok.
    return request.buttons == BoxButtons::YesNo ? BoxAnswer::No : BoxAnswer::Ok;
}

void SetMessageBoxHandler(MessageBoxHandler handler) {
    // Replaces the earlier handler; an empty one brings back the error-line fallback.
    g_messageBox = std::move(handler);
}

std::optional<std::wstring> ChooseOpenFile(const OpenFileRequest& request) {
    if (g_openFile) {
        return g_openFile(request);
    }
    return std::nullopt;
}

void SetOpenFileHandler(OpenFileHandler handler) {
    g_openFile = std::move(handler);
}

std::optional<std::wstring> ChooseSaveFile(const SaveFileRequest& request) {
    if (g_saveFile) {
        return g_saveFile(request);
    }
    return std::nullopt;
}

void SetSaveFileHandler(SaveFileHandler handler) {
    g_saveFile = std::move(handler);
}

std::optional<size_t> ChooseFromList(const ListChoiceRequest& request) {
    if (g_listChoice) {
        return g_listChoice(request);
    }
    // Empty rather than 0, because index 0 is a real choice, the first entry.
    return std::nullopt;
}

void SetListChoiceHandler(ListChoiceHandler handler) {
    g_listChoice = std::move(handler);
}

}  // namespace trelvik
