// The "Advanced Property" page without the toolkit: the rows that config.ini defines, what each
// row shows of the device image, and what a change of a row writes into it. The page
// (CDetailPage_2) is a property grid over this model.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "targets/TargetTable.h"
#include "ui/AdvnProp.h"

namespace trelvik {

// What one row shows after the device image was read.
struct PropertyRowValue {
    enum class Show {
        Option,   // the option `text`
        Keep,     // the row keeps what it showed (a clock value without a text)
        Nothing,  // the field holds a value the row has no option for: the row shows no value
    };
    Show show = Show::Keep;
    std::wstring text;
};

class DetailPage2Model {
  public:
    // Posts a message with its parameter to the detail dialog, behind those already posted.
    using PostFn = std::function<void(uint32_t message, uint32_t wParam)>;

    DetailPage2Model(TargetTable* targetObject, PostFn postToDetail);

    // Reads the build's definitions from g_pIniFile; none without it.
    void LoadUserSetting();
    const std::vector<PropertyDefinition>& Definitions() const { return definitions_; }
    std::vector<PropertyGroup> Groups() const { return GroupProperties(definitions_); }

    // A row shows its last option until an image is read; a row without options shows nothing.
    static std::wstring InitialText(const PropertyDefinition& definition);
    // The page can be edited only while no operation runs and the device image holds a record.
    bool ControlsEnabled(uint32_t deviceBusy, uint32_t fileBusy) const;

    // One value per row, in definition order; every row shows nothing when there is no device
    // image or it holds no record, so that no value of an image before stays on screen.
    std::vector<PropertyRowValue> LoadBinaryInfo() const;

    // The operator chose `text` in the row at `row` (the grid's data value): writes the field and
    // the function-enable bit into the device image and asks the detail dialog to show the bytes.
    // A row without options, or a position that names no row, changes and posts nothing.
    void OnPropertyChanged(size_t row, std::wstring_view text);

  private:
    TargetTable* targetObject_;
    PostFn postToDetail_;
    std::vector<PropertyDefinition> definitions_;
};

}  // namespace trelvik
