// The LUN and inquiry-string page (CDetailPage_1) without the toolkit: its members, its handlers
// and the rules that enable its controls. Every edit goes into the device image of
// the target object's device image at once and asks the detail dialog to render and scroll its hex
// view. The wx page is a view over it.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "targets/TargetTable.h"
#include "ui/CardSlots.h"
#include "ui/IdentityFields.h"
#include "ui/WindowLayout.h"

namespace trelvik {

// Longest texts of the page's edits.
inline constexpr size_t kInquiryVendorLimit = 8;
inline constexpr size_t kInquiryProductLimit = 16;
inline constexpr size_t kInquiryRevisionLimit = 4;
inline constexpr size_t kLunStringLimit = 16;
// The choices of the two combo boxes.
inline constexpr uint32_t kMaxLunChoices = 5;        // "1" ... "5"
inline constexpr uint32_t kInquiryModeChoices = 16;  // "00" ... "15"

// What the page's data exchange moves between its members and its controls.
struct DetailPage1Members {
    std::wstring vendor = L"NULL";
    std::wstring product = L"NULL";
    std::wstring revision = L"NULL";
    std::array<std::wstring, kLunCount> lunStrings;
    // Selected index of combo 1485 (number of LUNs - 1) and of combo 1486 (the mode); an index
    // outside the combo's items shows no selection.
    uint32_t maxLunIndex = 4;
    uint32_t inquiryMode = 15;
    CardStates cards{};
    bool operator==(const DetailPage1Members&) const = default;
};

// The enabled and read-only states of the page's controls.
struct DetailPage1Controls {
    bool enabled = false;
    // Each of vendor, product and revision is read-only when its text is exactly "NULL".
    bool vendorReadOnly = true;
    bool productReadOnly = true;
    bool revisionReadOnly = true;
    bool lunStringsReadOnly = true;
    bool operator==(const DetailPage1Controls&) const = default;
};

enum class InquiryField { Vendor, Product, Revision };

// What the model asks of its page window.
class DetailPage1View {
  public:
    virtual ~DetailPage1View() = default;
    // Data exchange: the members into the controls (edits limited to their lengths), and the
    // controls back into members.
    virtual void ShowMembers(const DetailPage1Members& members) = 0;
    virtual DetailPage1Members TakeMembers() = 0;
    // Shows or hides row r (1 to 4): its label, preview, LUN string edit and check boxes.
    virtual void ShowLunRow(uint32_t row, bool shown) = 0;
    virtual void SetPreview(uint32_t lun, const std::wstring& text) = 0;
    virtual void ApplyControls(const DetailPage1Controls& controls) = 0;
};

// Chip families whose LUN strings the operator may edit, on FLASH or EEPROM over USB.
bool LunStringsEditable(const BuildTargetInfo& target);

// Record offset of LUN string `index`'s entry for the hex view: 9, then each earlier string of
// the string area (manufacturer, product, serial, LUN strings 0 to index - 1) with its two-byte
// head when it is not empty.
uint32_t LunStringScrollOffset(uint32_t index, const std::wstring& manufacturer,
                               const std::wstring& product, const std::wstring& serial,
                               const std::array<std::wstring, kLunCount>& lunStrings);

class DetailPage1Model {
  public:
    // Posts a message to the detail dialog (WM_HEX_REFRESH and the scroll messages).
    using PostFn = std::function<void(uint32_t message, uint32_t wParam)>;

    DetailPage1Model(DetailPage1View& view, const BuildTargetInfo& target,
                     TargetTable* targetObject, PostFn postToDetail);

    // Where the main dialog's device texts come from (the string offsets count with them);
    // without it they are empty.
    void SetMainWindowTexts(std::function<IdentityTexts()> texts) {
        mainWindowTexts_ = std::move(texts);
    }
    // When the sheet has made the page's window.
    void OnInitDialog();
    // Reads the device image into the members when it decodes; otherwise nothing changes. The
    // caller shows the members.
    void LoadBinaryInfo();
    void ShowMembers();
    // Enabled only when both flags are 0 and the device image decodes.
    void EnableControls(uint32_t deviceBusy, uint32_t fileBusy);

    // The operator's edits.
    void OnMaxLunChosen();
    void OnInquiryModeChosen();
    void OnInquiryTextChanged(InquiryField field);
    void OnLunStringChanged(uint32_t index);
    void OnCardClicked(uint32_t lun, uint32_t column);

    const DetailPage1Members& Members() const { return members_; }

  private:
    void LoadUserSetting();
    void TakeMembers();
    void ShowLunRows();
    void WriteCardSlots();
    void WriteMaxLun();
    void UpdateInquiryPreview();
    void PostHexRefreshAndScroll(uint32_t scrollMessage, uint32_t offset);

    DetailPage1View& view_;
    const BuildTargetInfo target_;
    TargetTable* targetObject_;
    PostFn post_;
    DetailPage1Members members_;
    std::function<IdentityTexts()> mainWindowTexts_;
};

}  // namespace trelvik
