#include "wx/ToolkitPrompts.h"

#include <wx/app.h>
#include <wx/filedlg.h>
#include <wx/msgdlg.h>

#include <algorithm>

#include "platform/Platform.h"
#include "ui/OperatorPrompts.h"

namespace trelvik {

namespace {

wxWindow* BoxParent() {
    return wxTheApp != nullptr ? wxTheApp->GetTopWindow() : nullptr;
}

long IconStyle(BoxIcon icon) {
    switch (icon) {
        case BoxIcon::Error:
            return wxICON_ERROR;
        case BoxIcon::Warning:
            return wxICON_WARNING;
        case BoxIcon::None:
            break;
    }
    return wxICON_NONE;
}

}  // namespace

BoxAnswer ShowToolkitMessageBox(const MessageBoxRequest& request) {
    // A burn asks with "No" as the default answer.
    const long buttons = request.buttons == BoxButtons::YesNo ? wxYES_NO | wxNO_DEFAULT : wxOK;
    wxMessageDialog box(BoxParent(), request.text, request.caption,
                        buttons | IconStyle(request.icon));
    const int answer = box.ShowModal();
    if (request.buttons == BoxButtons::Ok) {
        return BoxAnswer::Ok;
    }
    return answer == wxID_YES ? BoxAnswer::Yes : BoxAnswer::No;
}

namespace {

std::optional<std::wstring> ToolkitOpenFile(const OpenFileRequest& request) {
    long style = wxFD_OPEN;
    if (request.mustExist) {
        style |= wxFD_FILE_MUST_EXIST;
    }
    wxFileDialog dialog(BoxParent(), wxFileSelectorPromptStr, wxEmptyString, wxEmptyString,
                        ToolkitFilter(request.filter), style);
    if (dialog.ShowModal() != wxID_OK) {
        return std::nullopt;
    }
    return dialog.GetPath().ToStdWstring();
}

std::optional<std::wstring> ToolkitSaveFile(const SaveFileRequest& request) {
    long style = wxFD_SAVE;
    if (request.overwritePrompt) {
        style |= wxFD_OVERWRITE_PROMPT;
    }
    wxFileDialog dialog(BoxParent(), wxFileSelectorPromptStr, wxEmptyString, wxEmptyString,
                        ToolkitFilter(request.filter), style);
    if (dialog.ShowModal() != wxID_OK) {
        return std::nullopt;
    }
    std::wstring path = dialog.GetPath().ToStdWstring();
    // The default extension, as the system's save dialog adds it to a name that has none.
    const size_t slash = path.find_last_of(L'/');
    const std::wstring name = slash == std::wstring::npos ? path : path.substr(slash + 1);
    if (!request.defaultExtension.empty() && name.find(L'.') == std::wstring::npos) {
        path += L"." + request.defaultExtension;
    }
    return path;
}

void ToolkitPlatformBox(const std::wstring& text, const std::wstring& caption) {
    ShowToolkitMessageBox({text, caption, BoxIcon::None, BoxButtons::Ok});
}

}  // namespace

std::wstring ToolkitFilter(const std::wstring& filter) {
    std::wstring result = filter;
    while (result.size() >= 2 && result.ends_with(L"||")) {
        result.erase(result.size() - 2);
    }
#ifndef __WXMSW__
    for (size_t at = result.find(L"*.*"); at != std::wstring::npos; at = result.find(L"*.*", at)) {
        // Only a pattern, not the description, which the operator reads as it was written.
        const size_t bar = result.rfind(L'|', at);
        const size_t bars =
            bar == std::wstring::npos
                ? 0
                : static_cast<size_t>(std::count(
                      result.begin(), result.begin() + static_cast<std::ptrdiff_t>(bar) + 1, L'|'));
        if (bars % 2 == 1) {
            result.replace(at, 3, L"*");
            at += 1;
        } else {
            at += 3;
        }
    }
#endif
    return result;
}

void InstallToolkitPrompts() {
    SetMessageBoxHandler(&ShowToolkitMessageBox);
    SetOpenFileHandler(&ToolkitOpenFile);
    SetSaveFileHandler(&ToolkitSaveFile);
    platform::SetMessageBoxFunction(&ToolkitPlatformBox);
}

void RemoveToolkitPrompts() {
    SetMessageBoxHandler(nullptr);
    SetOpenFileHandler(nullptr);
    SetSaveFileHandler(nullptr);
    platform::SetMessageBoxFunction(nullptr);
}

}  // namespace trelvik
