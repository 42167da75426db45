// Page "LUN and Inquiry String" of the detail sheet (template 104): the MAX LUN and inquiry mode
// combos, the 5 x 4 card-slot check boxes, the inquiry vendor, product and revision, one string
// and one inquiry-string preview per LUN. A view over trelvik::DetailPage1Model.
#pragma once

#include <wx/panel.h>

#include <array>
#include <cstdint>
#include <functional>

#include "ui/DetailPage1Model.h"

class wxCheckBox;
class wxChoice;
class wxStaticText;
class wxTextCtrl;

class CDetailPage_1 : public wxPanel, public trelvik::DetailPage1View {
  public:
    using PostFn = std::function<void(uint32_t message, uint32_t wParam)>;

    // Posts WM_HEX_REFRESH and the scroll messages to the detail dialog through postToDetail.
    CDetailPage_1(wxWindow* parent, PostFn postToDetail, const trelvik::BuildTargetInfo& target,
                  trelvik::TargetTable* targetObject);

    // Reads the target object's device image into the members (the caller shows them).
    void LoadBinaryInfo();
    void ShowMembers();
    void EnableControls(uint32_t deviceBusy, uint32_t fileBusy);

    trelvik::DetailPage1Model& Model() { return model_; }

    // trelvik::DetailPage1View
    void ShowMembers(const trelvik::DetailPage1Members& members) override;
    trelvik::DetailPage1Members TakeMembers() override;
    void ShowLunRow(uint32_t row, bool shown) override;
    void SetPreview(uint32_t lun, const std::wstring& text) override;
    void ApplyControls(const trelvik::DetailPage1Controls& controls) override;

  private:
    void CreateControls(const trelvik::BuildTargetInfo& target);
    void BindEvents();

    trelvik::DetailPage1Model model_;
    wxChoice* maxLun_ = nullptr;
    wxChoice* inquiryMode_ = nullptr;
    wxTextCtrl* vendor_ = nullptr;
    wxTextCtrl* product_ = nullptr;
    wxTextCtrl* revision_ = nullptr;
    std::array<wxStaticText*, trelvik::kLunCount> rowLabels_{};
    std::array<wxStaticText*, trelvik::kLunCount> previews_{};
    std::array<wxTextCtrl*, trelvik::kLunCount> lunStrings_{};
    std::array<std::array<wxCheckBox*, trelvik::kCardColumns>, trelvik::kLunCount> cards_{};
};
