#include "wx/DetailPage_2.h"

#include <wx/propgrid/propgrid.h>
#include <wx/propgrid/props.h>
#include <wx/sizer.h>

#include <algorithm>
#include <cstdint>
#include <utility>

#include "core/TraceLog.h"

namespace {

// The name column's width, in pixels, and the page's size, in dialog units.
constexpr int kNameColumnWidth = 120;
const wxSize kTemplateSize(337, 182);

// The grid's data value of a row is its position in the definition list.
void* RowData(size_t row) {
    return reinterpret_cast<void*>(static_cast<uintptr_t>(row));
}
size_t RowOf(const wxPGProperty& property) {
    return static_cast<size_t>(reinterpret_cast<uintptr_t>(property.GetClientData()));
}

}  // namespace

CDetailPage_2::CDetailPage_2(wxWindow* parent, PostFn postToDetail)
    : wxPanel(parent, kTemplateId), model_(std::move(postToDetail)) {
    CTraceScope scope(L"CDetailPage_2::OnInitDialog", kTraceUi);
    // The grid starts at the page's size, so that the name column's width is not squeezed into
    // an empty window before the page is laid out.
    const wxSize pageSize = ConvertDialogToPixels(kTemplateSize);
    SetSize(pageSize);
    grid_ = new wxPropertyGrid(this, kGridId, wxDefaultPosition, pageSize);
    // Descriptions show as the rows' tooltips.
    grid_->SetExtraStyle(wxPG_EX_HELP_AS_TOOLTIPS);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(grid_, 1, wxEXPAND);
    SetSizer(sizer);
    grid_->Bind(wxEVT_PG_CHANGED, &CDetailPage_2::OnPropertyChanged, this);

    model_.LoadUserSetting();
    InitUI();
    LoadBinaryInfo();
    EnableControls(0, 0);
}

void CDetailPage_2::InitUI() {
    CTraceScope scope(L"CDetailPage_2::InitUI", kTraceUi);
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
    grid_->SetSplitterPosition(kNameColumnWidth);
}

void CDetailPage_2::LoadBinaryInfo() {
    const auto values = model_.LoadBinaryInfo();
    if (!values) {
        return;
    }
    for (size_t row = 0; row < values->size() && row < rows_.size(); ++row) {
        const trelvik::PropertyRowValue& value = (*values)[row];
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
    Enable(trelvik::DetailPage2Model::ControlsEnabled(deviceBusy, fileBusy));
}

void CDetailPage_2::OnPropertyChanged(wxPropertyGridEvent& event) {
    wxPGProperty* property = event.GetProperty();
    if (property == nullptr || property->IsCategory()) {
        return;
    }
    model_.OnPropertyChanged(RowOf(*property), property->GetValueAsString().ToStdWstring());
}
