#include "wx/ToolkitPrompts.h"

#include <wx/app.h>
#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/filedlg.h>
#include <wx/listctrl.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include <algorithm>

#include "platform/Seams.h"
#include "ui/OperatorPrompts.h"
#include "wx/AccessibleName.h"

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

wxString DialogTitle(const std::wstring& title) {
    return title.empty() ? wxString(wxFileSelectorPromptStr) : wxString(title);
}

std::optional<std::wstring> ToolkitOpenFile(const OpenFileRequest& request) {
    long style = wxFD_OPEN;
    if (request.mustExist) {
        style |= wxFD_FILE_MUST_EXIST;
    }
    wxFileDialog dialog(BoxParent(), DialogTitle(request.title), request.folder, wxEmptyString,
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
    wxFileDialog dialog(BoxParent(), DialogTitle(request.title), request.folder,
                        request.suggestedName, ToolkitFilter(request.filter), style);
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

}  // namespace

std::optional<size_t> ToolkitChooseFromList(const ListChoiceRequest& request) {
    wxDialog dialog(BoxParent(), wxID_ANY, request.title, wxDefaultPosition, wxDefaultSize,
                    wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(new wxStaticText(&dialog, wxID_ANY, request.prompt), 0, wxALL, 10);
    auto* list = new wxListView(&dialog, wxID_ANY, wxDefaultPosition, wxSize(640, 260),
                                wxLC_REPORT | wxLC_SINGLE_SEL);
    SetAccessibleName(*list, request.title);
    for (size_t column = 0; column < request.columns.size(); ++column) {
        list->AppendColumn(request.columns[column]);
    }
    for (size_t row = 0; row < request.rows.size(); ++row) {
        const long item = list->InsertItem(static_cast<long>(row), request.rows[row].at(0));
        for (size_t column = 1; column < request.rows[row].size(); ++column) {
            list->SetItem(item, static_cast<int>(column), request.rows[row][column]);
        }
    }
    for (size_t column = 0; column < request.columns.size(); ++column) {
        list->SetColumnWidth(static_cast<int>(column), wxLIST_AUTOSIZE_USEHEADER);
    }
    sizer->Add(list, 1, wxEXPAND | wxLEFT | wxRIGHT, 10);
    auto* buttons = new wxStdDialogButtonSizer();
    auto* choose = new wxButton(&dialog, wxID_OK, request.chooseButton);
    buttons->AddButton(choose);
    buttons->AddButton(new wxButton(&dialog, wxID_CANCEL, L"Cancel"));
    buttons->Realize();
    sizer->Add(buttons, 0, wxEXPAND | wxALL, 10);
    dialog.SetSizerAndFit(sizer);
    dialog.SetMinSize(dialog.GetSize());
    choose->SetDefault();
    // Enter or a double click on a row takes it, as the button does.
    list->Bind(wxEVT_LIST_ITEM_ACTIVATED, [&dialog](wxListEvent&) { dialog.EndModal(wxID_OK); });
    auto updateChoose = [list, choose] { choose->Enable(list->GetFirstSelected() >= 0); };
    list->Bind(wxEVT_LIST_ITEM_SELECTED, [updateChoose](wxListEvent& event) {
        event.Skip();
        updateChoose();
    });
    list->Bind(wxEVT_LIST_ITEM_DESELECTED, [updateChoose](wxListEvent& event) {
        event.Skip();
        updateChoose();
    });
    if (!request.rows.empty()) {
        const long selected =
            static_cast<long>(request.selected < request.rows.size() ? request.selected : 0);
        list->Select(selected);
        list->Focus(selected);
        list->EnsureVisible(selected);
    }
    updateChoose();
    list->SetFocus();
    dialog.CentreOnParent();
    if (dialog.ShowModal() != wxID_OK || list->GetFirstSelected() < 0) {
        return std::nullopt;
    }
    return static_cast<size_t>(list->GetFirstSelected());
}

namespace {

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
    SetListChoiceHandler(&ToolkitChooseFromList);
    platform::SetMessageBoxFunction(&ToolkitPlatformBox);
}

void RemoveToolkitPrompts() {
    SetMessageBoxHandler(nullptr);
    SetOpenFileHandler(nullptr);
    SetSaveFileHandler(nullptr);
    SetListChoiceHandler(nullptr);
    platform::SetMessageBoxFunction(nullptr);
}

}  // namespace trelvik
