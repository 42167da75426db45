#include "ui/OperatorPrompts.h"

#include "core/FileFolders.h"
#include "platform/Process.h"

namespace trelvik {

namespace {

// Only the window's thread shows boxes and installs handlers.
MessageBoxHandler g_messageBox;
OpenFileHandler g_openFile;
SaveFileHandler g_saveFile;
ListChoiceHandler g_listChoice;
std::wstring g_lastFolder;

template <class Request>
Request InLastFolder(const Request& request) {
    Request shown = request;
    if (shown.folder.empty()) {
        shown.folder = g_lastFolder;
    }
    return shown;
}

void KeepFolderOf(const std::optional<std::wstring>& chosen) {
    if (chosen && !FolderOf(*chosen).empty()) {
        g_lastFolder = FolderOf(*chosen);
    }
}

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
    if (!g_openFile) {
        return std::nullopt;
    }
    std::optional<std::wstring> chosen = g_openFile(InLastFolder(request));
    KeepFolderOf(chosen);
    return chosen;
}

void SetOpenFileHandler(OpenFileHandler handler) {
    g_openFile = std::move(handler);
}

std::optional<std::wstring> ChooseSaveFile(const SaveFileRequest& request) {
    if (!g_saveFile) {
        return std::nullopt;
    }
    std::optional<std::wstring> chosen = g_saveFile(InLastFolder(request));
    KeepFolderOf(chosen);
    return chosen;
}

void SetSaveFileHandler(SaveFileHandler handler) {
    g_saveFile = std::move(handler);
}

std::wstring LastFileFolder() {
    return g_lastFolder;
}

void SetLastFileFolder(std::wstring folder) {
    g_lastFolder = std::move(folder);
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
