#include "wx/DetailPage_2.h"

#include <wx/propgrid/propgrid.h>
#include <wx/propgrid/props.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include <algorithm>
#include <cstdint>
#include <utility>

#include "core/TraceLog.h"
#include "wx/AccessibleName.h"

namespace {

// The page's size, in dialog units, and the lines of the help area under the grid.
const wxSize kTemplateSize(337, 182);
constexpr int kHelpLines = 3;
constexpr int kGap = 4;

// The grid's data value of a row is its position in the definition list.
void* RowData(size_t row) {
    return reinterpret_cast<void*>(static_cast<uintptr_t>(row));
}
size_t RowOf(const wxPGProperty& property) {
    return static_cast<size_t>(reinterpret_cast<uintptr_t>(property.GetClientData()));
}

}  // namespace

CDetailPage_2::CDetailPage_2(wxWindow* parent, trelvik::TargetTable* targetObject,
                             PostFn postToDetail)
    : wxPanel(parent, kTemplateId), model_(targetObject, std::move(postToDetail)) {
    CTraceScope scope(L"CDetailPage_2::OnInitDialog", trelvik::kTraceUi);
    // The grid starts at the page's size, so that the name column's width is not squeezed into
    // an empty window before the page is laid out.
    const wxSize pageSize = ConvertDialogToPixels(kTemplateSize);
    SetSize(pageSize);
    grid_ = new wxPropertyGrid(this, kGridId, wxDefaultPosition, pageSize);
    trelvik::SetAccessibleName(*grid_, CDetailPage_2::kCaption);
    // The chosen row's name and description show in the help area under the grid, and the
    // description also as the row's tooltip.
    grid_->SetExtraStyle(wxPG_EX_HELP_AS_TOOLTIPS);
    helpTitle_ = new wxStaticText(this, kHelpTitleId, wxEmptyString);
    helpTitle_->SetFont(helpTitle_->GetFont().Bold());
    help_ = new wxStaticText(this, kHelpId, wxEmptyString, wxDefaultPosition,
                             wxSize(-1, kHelpLines * GetCharHeight()), wxST_NO_AUTORESIZE);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(grid_, 1, wxEXPAND);
    sizer->Add(helpTitle_, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, kGap);
    sizer->Add(help_, 0, wxEXPAND | wxALL, kGap);
    SetSizer(sizer);
    grid_->Bind(wxEVT_PG_CHANGED, &CDetailPage_2::OnPropertyChanged, this);
    grid_->Bind(wxEVT_PG_SELECTED, [this](wxPropertyGridEvent& event) {
        event.Skip();
        ShowHelp(event.GetProperty());
    });

    model_.LoadUserSetting();
    InitUI();
    LoadBinaryInfo();
    EnableControls(0, 0);
}

void CDetailPage_2::InitUI() {
    CTraceScope scope(L"CDetailPage_2::InitUI", trelvik::kTraceUi);
    grid_->Clear();
    rows_.assign(model_.Definitions().size(), nullptr);
    const std::vector<trelvik::PropertyGroup> groups = model_.Groups();
    for (size_t g = 0; g < groups.size(); ++g) {
        // Names must be unique in the grid; the texts shown are the labels.
        wxPGProperty* group =
            grid_->Append(new wxPropertyCategory(groups[g].name, wxString::Format("group%zu", g)));
        for (size_t row : groups[g].rows) {
            const trelvik::PropertyDefinition& definition = model_.Definitions()[row];
            const std::vector<std::wstring> choices = trelvik::ChoicesOf(definition);
            wxPGChoices list;
            for (size_t c = 0; c < choices.size(); ++c) {
                list.Add(choices[c], static_cast<int>(c));
            }
            // A value can only be chosen from the list: no free text.
            auto* property =
                new wxEnumProperty(definition.name, wxString::Format("row%zu", row), list);
            const std::wstring initial = trelvik::DetailPage2Model::InitialText(definition);
            auto at = std::find(choices.begin(), choices.end(), initial);
            if (at != choices.end()) {
                property->SetValue(static_cast<long>(at - choices.begin()));
            } else {
                property->SetValueToUnspecified();
            }
            property->SetHelpString(definition.description);
            property->SetClientData(RowData(row));
            grid_->AppendIn(group, property);
            rows_[row] = property;
        }
    }
    grid_->ExpandAll();
    // The name column fits the longest name; the operator can still move the splitter.
    grid_->SetSplitterLeft(true);
    ShowHelp(nullptr);
}

void CDetailPage_2::ShowHelp(const wxPGProperty* property) {
    if (property == nullptr || property->IsCategory()) {
        helpTitle_->SetLabel(wxEmptyString);
        help_->SetLabel(wxEmptyString);
        return;
    }
    helpTitle_->SetLabel(property->GetLabel());
    help_->SetLabel(property->GetHelpString());
    help_->Wrap(std::max(1, help_->GetClientSize().x));
}

void CDetailPage_2::LoadBinaryInfo() {
    const std::vector<trelvik::PropertyRowValue> values = model_.LoadBinaryInfo();
    for (size_t row = 0; row < values.size() && row < rows_.size(); ++row) {
        const trelvik::PropertyRowValue& value = values[row];
        wxPGProperty* property = rows_[row];
        switch (value.show) {
            case trelvik::PropertyRowValue::Show::Option: {
                const int choice = property->GetChoices().Index(value.text);
                if (choice != wxNOT_FOUND) {
                    grid_->SetPropertyValue(property, static_cast<long>(choice));
                }
                break;
            }
            case trelvik::PropertyRowValue::Show::Nothing:
                grid_->SetPropertyValueUnspecified(property);
                break;
            case trelvik::PropertyRowValue::Show::Keep:
                break;
        }
    }
}

void CDetailPage_2::EnableControls(uint32_t deviceBusy, uint32_t fileBusy) {
    Enable(model_.ControlsEnabled(deviceBusy, fileBusy));
}

void CDetailPage_2::OnPropertyChanged(wxPropertyGridEvent& event) {
    wxPGProperty* property = event.GetProperty();
    if (property == nullptr || property->IsCategory()) {
        return;
    }
    model_.OnPropertyChanged(RowOf(*property), property->GetValueAsString().ToStdWstring());
}
