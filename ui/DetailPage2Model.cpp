#include "ui/DetailPage2Model.h"

#include <utility>

#include "core/BuildTarget.h"
#include "core/Configuration.h"
#include "core/Messages.h"
#include "core/TraceLog.h"
#include "targets/ImageAccessors.h"
#include "targets/TargetTable.h"

namespace trelvik {
namespace {

// The device image when it exists and a record was found in it.
bool DeviceImageHoldsRecord(TargetTable* targetObject) {
    return targetObject != nullptr && !targetObject->Images().ImageData.empty() &&
           targetObject->CheckImage(targetObject->Images().ImageData);
}

}  // namespace

// The post function must hold a callable: OnPropertyChanged calls it without a test, and an empty
// std::function throws.
DetailPage2Model::DetailPage2Model(TargetTable* targetObject, PostFn postToDetail)
    : targetObject_(targetObject), postToDetail_(std::move(postToDetail)) {}

void DetailPage2Model::LoadUserSetting() {
    CTraceScope scope(L"CDetailPage_2::LoadUserSetting", kTraceUi);
    // Clearing first makes a repeated call replace the rows, and leaves none when there is no
    // configuration.
    definitions_.clear();
    if (g_pIniFile) {
        definitions_ = ReadPropertyDefinitions(*g_pIniFile, g_nStorageKind, g_nBusType);
    }
}

// Options "Off" and "On" give "On"; the empty check is needed because back() on an empty vector is
// undefined.
std::wstring DetailPage2Model::InitialText(const PropertyDefinition& definition) {
    return definition.options.empty() ? std::wstring() : definition.options.back();
}

bool DetailPage2Model::ControlsEnabled(uint32_t deviceBusy, uint32_t fileBusy) const {
    return deviceBusy == 0 && fileBusy == 0 && DeviceImageHoldsRecord(targetObject_);
}

std::vector<PropertyRowValue> DetailPage2Model::LoadBinaryInfo() const {
    CTraceScope scope(L"CDetailPage_2::LoadBinaryInfo", kTraceUi);
    std::vector<PropertyRowValue> rows;
    rows.reserve(definitions_.size());
    if (!DeviceImageHoldsRecord(targetObject_)) {
        // No row shows a value of the image before as if this one held it.
        for (size_t i = 0; i < definitions_.size(); ++i) {
            rows.emplace_back().show = PropertyRowValue::Show::Nothing;
        }
        return rows;
    }
    for (const PropertyDefinition& definition : definitions_) {
        const uint8_t value =
            GetPropertyBits(definition.propAddrMode, definition.propAddr, definition.propMask);
        const uint8_t option = CAdvnProp::OptionOfField(definition, value);
        PropertyRowValue& row = rows.emplace_back();
        if (option != kNoOption) {
            row.show = PropertyRowValue::Show::Option;
            row.text = definition.options[option];
        } else if (definition.propAddrMode != kAddressBeforeRecord2) {
            // Showing the last value would claim a setting the image does not hold.
            row.show = PropertyRowValue::Show::Nothing;
        }
    }
    return rows;
}

void DetailPage2Model::OnPropertyChanged(size_t row, std::wstring_view text) {
    if (row >= definitions_.size()) {
        return;
    }
    const PropertyDefinition& definition = definitions_[row];
    // The text is turned into an option index and that into the field's value, the reverse of
    // LoadBinaryInfo.
    const std::optional<uint8_t> value =
        CAdvnProp::FieldOfOption(definition, CAdvnProp::OptionOfText(definition, text));
    if (!value) {
        return;  // a row without options stands for no field value at all
    }
    // Any other mode leaves the enable bit untouched. The bit and the field are both written
    // before the refresh is posted, so the new listing can show both.
    if (targetObject_ && !targetObject_->Images().ImageData.empty()) {
        // The controller only honours some fields while their function is switched on (or off).
        if (definition.funEnableMode == kFunctionEnableSet) {
            targetObject_->SetBits(targetObject_->Images().ImageData, definition.funEnableAddr,
                                   definition.funEnableMask, 1);
        } else if (definition.funEnableMode == kFunctionEnableClear) {
            targetObject_->SetBits(targetObject_->Images().ImageData, definition.funEnableAddr,
                                   definition.funEnableMask, 0);
        }
    }
    SetPropertyBits(definition.propAddrMode, definition.propAddr, definition.propMask, *value);

    postToDetail_(WM_HEX_REFRESH, 1);
    // What propAddr counts from depends on the address mode, so the scroll message has to match
    // it: a distance for kAddressFromLength, a plain offset in the default case.
    switch (definition.propAddrMode) {
        case kAddressFromLength:
            postToDetail_(WM_HEX_SCROLL_ABOVE_BASE, definition.propAddr);
            break;
        case kAddressBeforeRecord:
        case kAddressBeforeRecord2:
            // The bytes before the record lie above the listing's window: show its top.
            postToDetail_(WM_HEX_SCROLL_TO, 0);
            break;
        default:
            postToDetail_(WM_HEX_SCROLL_TO, definition.propAddr);
            break;
    }
}

}  // namespace trelvik
