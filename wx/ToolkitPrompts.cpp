#include "wx/ToolkitPrompts.h"

#include <wx/app.h>
#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/display.h>
#include <wx/filedlg.h>
#include <wx/listctrl.h>
#include <wx/msgdlg.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/toplevel.h>
#include <wx/weakref.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "platform/Seams.h"
#include "ui/OperatorPrompts.h"
#include "wx/AccessibleName.h"

namespace trelvik {

namespace {

// Only the window's thread shows prompts.
int g_promptsUp = 0;
struct PutOffStep {
    wxWeakRef<wxWindow> window;
    std::function<void()> step;
};
std::vector<PutOffStep> g_putOff;

bool CanOwnPrompts(const wxWindow* window) {
    return window != nullptr && window->IsShownOnScreen() && !window->IsBeingDeleted();
}

// The top-level window of `window`, or the first shown one of those it belongs to: a hidden
// detail dialog's box goes to the operator window that owns it.
wxWindow* ShownTopLevelOf(wxWindow* window) {
    while (window != nullptr) {
        wxWindow* top = wxGetTopLevelParent(window);
        if (top == nullptr || CanOwnPrompts(top)) {
            return top;
        }
        window = top->GetParent();
    }
    return nullptr;
}

// A prompt's owner: the window it speaks for; without one, the program's active window, then its
// main window. Never a hidden window, where the toolkit would show the prompt on its own, under
// its window, and the windows would wait for an answer nobody sees.
wxWindow* BoxParent(const PromptOwner* owner) {
    // The views are the windows themselves (CTrelvikDlg is a MainDialogView).
    if (wxWindow* window =
            ShownTopLevelOf(const_cast<wxWindow*>(dynamic_cast<const wxWindow*>(owner)))) {
        return window;
    }
    for (wxWindow* window : wxTopLevelWindows) {
        if (auto* top = dynamic_cast<wxTopLevelWindow*>(window);
            top != nullptr && top->IsActive() && CanOwnPrompts(top)) {
            return top;
        }
    }
    wxWindow* main = wxTheApp != nullptr ? wxTheApp->GetTopWindow() : nullptr;
    return CanOwnPrompts(main) ? main : nullptr;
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

PromptUp::PromptUp() {
    ++g_promptsUp;
}

PromptUp::~PromptUp() {
    if (--g_promptsUp > 0) {
        return;
    }
    for (PutOffStep& putOff : std::exchange(g_putOff, {})) {
        if (wxWindow* window = putOff.window.get()) {
            window->CallAfter(std::move(putOff.step));
        }
    }
}

bool PutOffWhilePromptIsUp(wxWindow& window, std::function<void()> step) {
    if (g_promptsUp == 0) {
        return false;
    }
    g_putOff.push_back({&window, std::move(step)});
    return true;
}

BoxAnswer ShowToolkitMessageBox(const MessageBoxRequest& request) {
    // A burn asks with "No" as the default answer.
    const long buttons = request.buttons == BoxButtons::YesNo ? wxYES_NO | wxNO_DEFAULT : wxOK;
    const PromptUp up;
    wxMessageDialog box(BoxParent(request.owner), request.text, request.caption,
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
    const PromptUp up;
    wxFileDialog dialog(BoxParent(request.owner), DialogTitle(request.title), request.folder,
                        wxEmptyString, ToolkitFilter(request.filter), style);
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
    const PromptUp up;
    wxFileDialog dialog(BoxParent(request.owner), DialogTitle(request.title), request.folder,
                        wxEmptyString, ToolkitFilter(request.filter), style);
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

namespace {

constexpr int kListMargin = 10;
constexpr int kListHeight = 260;

// Each column as wide as its widest cell or its header, whichever is wider; the sum of them.
int SizeColumnsToContent(wxListView& list, const std::vector<std::wstring>& headers) {
    int total = 0;
    for (size_t column = 0; column < headers.size(); ++column) {
        const int index = static_cast<int>(column);
        list.SetColumnWidth(index, wxLIST_AUTOSIZE);
        const int content = list.GetColumnWidth(index);
        // Windows widens the last column to the control's edge for the header's size, so the
        // header is measured here, with the room that its sort and divider marks take.
        const int header = list.GetTextExtent(headers[column]).GetWidth() + 2 * kListMargin;
        list.SetColumnWidth(index, std::max(content, header));
        total += list.GetColumnWidth(index);
    }
    return total;
}

// The width a dialog's contents may take on the screen of `owner` (the first screen without
// one), its frame and margins left over.
int RoomOnScreen(wxWindow* owner) {
    const int display = owner != nullptr ? wxDisplay::GetFromWindow(owner) : wxNOT_FOUND;
    const wxRect area =
        wxDisplay(display == wxNOT_FOUND ? 0U : static_cast<unsigned>(display)).GetClientArea();
    return std::max(area.GetWidth() - 6 * kListMargin, 200);
}

}  // namespace

std::optional<size_t> ToolkitChooseFromList(const ListChoiceRequest& request) {
    const PromptUp up;
    auto detailOf = [&request](long row) {
        return row >= 0 && static_cast<size_t>(row) < request.rowDetails.size()
                   ? request.rowDetails[static_cast<size_t>(row)]
                   : std::wstring();
    };
    // The row whose detail the list's tooltip shows.
    long tipRow = wxNOT_FOUND;
    wxWindow* owner = BoxParent(request.owner);
    wxDialog dialog(owner, wxID_ANY, request.title, wxDefaultPosition, wxDefaultSize,
                    wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(new wxStaticText(&dialog, wxID_ANY, request.prompt), 0, wxALL, kListMargin);
    auto* list = new wxListView(&dialog, wxID_ANY, wxDefaultPosition, wxDefaultSize,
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
    // Every column whole where the screen has the room (a backup's file name is long); where it
    // has not, the line below the list holds what the columns cut.
    const int room = RoomOnScreen(owner);
    const int rowsWidth = SizeColumnsToContent(*list, request.columns) +
                          wxSystemSettings::GetMetric(wxSYS_VSCROLL_X, list) +
                          list->GetWindowBorderSize().GetWidth();
    list->SetMinSize(wxSize(std::min(rowsWidth, room), kListHeight));
    sizer->Add(list, 1, wxEXPAND | wxLEFT | wxRIGHT, kListMargin);

    wxStaticText* detail = nullptr;
    if (!request.rowDetails.empty()) {
        // The middle goes first where even the screen is too narrow: the file name at the end
        // stays, and the tooltip holds the whole.
        detail = new wxStaticText(&dialog, wxID_ANY, wxEmptyString, wxDefaultPosition,
                                  wxDefaultSize, wxST_ELLIPSIZE_MIDDLE | wxST_NO_AUTORESIZE);
        int widest = 0;
        for (const std::wstring& text : request.rowDetails) {
            widest = std::max(widest, detail->GetTextExtent(text).GetWidth());
        }
        detail->SetMinSize(wxSize(std::min(widest + kListMargin, room), -1));
        sizer->Add(detail, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, kListMargin);
    }
    auto* buttons = new wxStdDialogButtonSizer();
    auto* choose = new wxButton(&dialog, wxID_OK, request.chooseButton);
    buttons->AddButton(choose);
    buttons->AddButton(new wxButton(&dialog, wxID_CANCEL, L"Cancel"));
    buttons->Realize();
    sizer->Add(buttons, 0, wxEXPAND | wxALL, kListMargin);
    dialog.SetSizerAndFit(sizer);
    dialog.SetMinSize(dialog.GetSize());
    choose->SetDefault();
    // Enter or a double click on a row takes it, as the button does.
    list->Bind(wxEVT_LIST_ITEM_ACTIVATED, [&dialog](wxListEvent&) { dialog.EndModal(wxID_OK); });
    auto updateChoose = [list, choose, detail, &detailOf] {
        const long selected = list->GetFirstSelected();
        choose->Enable(selected >= 0);
        if (detail != nullptr) {
            detail->SetLabel(detailOf(selected));
            detail->SetToolTip(detailOf(selected));
        }
    };
    list->Bind(wxEVT_LIST_ITEM_SELECTED, [updateChoose](wxListEvent& event) {
        event.Skip();
        updateChoose();
    });
    list->Bind(wxEVT_LIST_ITEM_DESELECTED, [updateChoose](wxListEvent& event) {
        event.Skip();
        updateChoose();
    });
    // The row under the pointer names its whole detail in a tooltip.
    list->Bind(wxEVT_MOTION, [list, &tipRow, &detailOf](wxMouseEvent& event) {
        // The list's own handling (selection by dragging) comes after.
        event.Skip();
        int flags = 0;
        const long row = list->HitTest(event.GetPosition(), flags);
        if (row == tipRow) {
            return;
        }
        tipRow = row;
        if (const std::wstring text = detailOf(row); !text.empty()) {
            list->SetToolTip(text);
        } else {
            list->UnsetToolTip();
        }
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

// Fits the message box to the platform layer's simpler signature: no icon, one OK button, and the
// answer dropped.
void ToolkitPlatformBox(const std::wstring& text, const std::wstring& caption) {
    ShowToolkitMessageBox({text, caption, BoxIcon::None, BoxButtons::Ok});
}

}  // namespace

// Converts a filter in the Windows style, description and pattern by turns with "||" at the end,
// to the toolkit's form. Off Windows, "Hex (*.hex)|*.hex|All (*.*)|*.*||" becomes "Hex
// (*.hex)|*.hex|All (*.*)|*".
std::wstring ToolkitFilter(const std::wstring& filter) {
    std::wstring result = filter;
    while (result.size() >= 2 && result.ends_with(L"||")) {
        result.erase(result.size() - 2);
    }
#ifndef __WXMSW__
    // Elsewhere "*.*" matches only names that contain a dot, while "*" matches every name as "*.*"
    // does on Windows.
    for (size_t at = result.find(L"*.*"); at != std::wstring::npos; at = result.find(L"*.*", at)) {
        // Only a pattern, not the description, which the operator reads as it was written.
        const size_t bar = result.rfind(L'|', at);
        const size_t bars =
            bar == std::wstring::npos
                ? 0
                : static_cast<size_t>(std::count(
                      result.begin(), result.begin() + static_cast<std::ptrdiff_t>(bar) + 1, L'|'));
        // Descriptions and patterns alternate, so an odd number of bars before the match means a
        // pattern. In the example above the first "*.*" has two bars before it and stays; the
        // second has three and is replaced. Either way the search moves past the match, so the
        // loop ends.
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

// Clears the same five handlers that InstallToolkitPrompts sets; one added there needs its
// counterpart here.
void RemoveToolkitPrompts() {
    SetMessageBoxHandler(nullptr);
    SetOpenFileHandler(nullptr);
    SetSaveFileHandler(nullptr);
    SetListChoiceHandler(nullptr);
    platform::SetMessageBoxFunction(nullptr);
}

}  // namespace trelvik
