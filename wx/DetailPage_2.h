// The "Advanced Property" page of the detail sheet: a property grid whose rows config.ini
// defines. A view over trelvik::DetailPage2Model; a choice in the grid goes straight into the
// device image of the target object.
#pragma once

#include <wx/panel.h>

#include <cstdint>
#include <functional>
#include <vector>

#include "ui/DetailPage2Model.h"

class wxPGProperty;
class wxPropertyGrid;
class wxPropertyGridEvent;
class wxStaticText;

class CDetailPage_2 : public wxPanel {
  public:
    using PostFn = std::function<void(uint32_t message, uint32_t wParam)>;

    // Window ids of template 105 and its grid, and the page's tab text.
    static constexpr int kTemplateId = 105;
    static constexpr int kGridId = 1503;
    // The help area under the grid: the chosen row's name and its description.
    static constexpr int kHelpTitleId = 1504;
    static constexpr int kHelpId = 1505;
    static constexpr const wchar_t* kCaption = L"Advanced Property";

    // Reads the definitions, builds the grid and shows the device image's values.
    // postToDetail posts WM_HEX_REFRESH / WM_HEX_SCROLL_* (core/Messages.h) to the detail dialog.
    CDetailPage_2(wxWindow* parent, trelvik::TargetTable* targetObject, PostFn postToDetail);

    // Shows the device image's field values; nothing changes without an image holding a record.
    void LoadBinaryInfo();
    // The page can be edited only when both are 0 and the device image holds a record.
    void EnableControls(uint32_t deviceBusy, uint32_t fileBusy);

    wxPropertyGrid* Grid() const { return grid_; }
    const trelvik::DetailPage2Model& Model() const { return model_; }

  private:
    void InitUI();
    void OnPropertyChanged(wxPropertyGridEvent& event);
    void ShowHelp(const wxPGProperty* property);

    trelvik::DetailPage2Model model_;
    wxPropertyGrid* grid_ = nullptr;
    wxStaticText* helpTitle_ = nullptr;
    wxStaticText* help_ = nullptr;
    // The value row of each definition, in definition order; the grid owns them.
    std::vector<wxPGProperty*> rows_;
};
