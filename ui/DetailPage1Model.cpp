#include "ui/DetailPage1Model.h"

#include <span>
#include <vector>

#include "core/BuildTarget.h"
#include "core/Messages.h"
#include "core/TraceLog.h"
#include "targets/TargetTable.h"
#include "ui/InquiryPreview.h"
#include "ui/MainDialogModel.h"

namespace trelvik {

namespace {

// The settings byte of the record: bit 7 says a MAX LUN was chosen, bit 0 an inquiry mode.
constexpr uint32_t kSettingsByte = 6;
constexpr uint8_t kMaxLunChosen = 0x80;
constexpr uint8_t kInquiryModeChosen = 0x01;
// Where the inquiry mode lies (record byte 7) and the inquiry strings end (distances before the
// record length byte), for the hex view.
constexpr uint32_t kInquiryModeOffset = 7;
// The distances step down by the text limits of the fields: 28 - 8 = 20 past the vendor, 20 - 16 =
// 4 past the product. A changed limit has to be carried over here.
constexpr uint32_t kVendorDistance = 28;
constexpr uint32_t kProductDistance = 20;
constexpr uint32_t kRevisionDistance = 4;
constexpr uint32_t kStringAreaOffset = 9;
constexpr uint32_t kStringHeadLength = 2;

// The device image of the target object; empty when there is none. Every target operation below
// is skipped on an empty one.
std::span<uint8_t> DeviceImage(TargetTable* targetObject) {
    if (targetObject == nullptr) {
        return {};
    }
    return targetObject->Images().ImageData;
}

// The empty test has to come first: it also covers a null target object, so CheckImage is reached
// only through a valid pointer.
bool DeviceImageDecodes(TargetTable* targetObject) {
    const std::span<uint8_t> image = DeviceImage(targetObject);
    return !image.empty() && targetObject->CheckImage(image);
}

// An empty text has no entry at all, not even a head, so it counts 0; "ABC" counts 3 + 2 = 5.
uint32_t EntryLength(const std::wstring& text) {
    return text.empty() ? 0 : static_cast<uint32_t>(text.size()) + kStringHeadLength;
}

}  // namespace

bool LunStringsEditable(const BuildTargetInfo& target) {
    const bool usbRecord =
        target.bus == kUsb && (target.storageKind == kFlash || target.storageKind == kEeprom);
    return usbRecord && target.chipFamily >= 2 && target.chipFamily <= 4;
}

// With manufacturer "ACME", product "Disk", no serial, LUN string 0 "A" and index 1, the offset is
// 9 + 6 + 6 + 0 + 3 = 24. The second loop condition keeps a too large index inside the array.
uint32_t LunStringScrollOffset(uint32_t index, const std::wstring& manufacturer,
                               const std::wstring& product, const std::wstring& serial,
                               const std::array<std::wstring, kLunCount>& lunStrings) {
    uint32_t offset =
        kStringAreaOffset + EntryLength(manufacturer) + EntryLength(product) + EntryLength(serial);
    for (uint32_t i = 0; i < index && i < kLunCount; ++i) {
        offset += EntryLength(lunStrings[i]);
    }
    return offset;
}

// The view and the target object are only referred to, so both must outlive the model; the build
// target is copied. An empty post function is allowed and turns the messages off.
DetailPage1Model::DetailPage1Model(DetailPage1View& view, const BuildTargetInfo& target,
                                   TargetTable* targetObject, PostFn postToDetail)
    : view_(view), target_(target), targetObject_(targetObject), post_(std::move(postToDetail)) {}

// The order matters: the members must be loaded before they are shown, and EnableControls comes
// last because its read-only flags depend on the loaded texts. If the image does not decode, the
// members' defaults are shown.
void DetailPage1Model::OnInitDialog() {
    CTraceScope scope(L"CDetailPage_1::OnInitDialog", kTraceUi);
    LoadUserSetting();
    LoadBinaryInfo();
    ShowMembers();
    EnableControls(0, 0);
}

void DetailPage1Model::LoadUserSetting() {
    // The page keeps no settings of its own; the scope shows that it was asked.
    CTraceScope scope(L"CDetailPage_1::LoadUserSetting", kTraceUi);
}

void DetailPage1Model::LoadBinaryInfo() {
    CTraceScope scope(L"CDetailPage_1::LoadBinaryInfo", kTraceUi);
    if (!DeviceImageDecodes(targetObject_)) {
        // Nothing of the image before stays on the page as if this one held it.
        members_ = DetailPage1Members{};
        ShowLunRows();
        return;
    }
    trelvik::TargetTable& target = *targetObject_;
    const std::span<const uint8_t> image = target.Images().ImageData;
    members_.vendor = target.GetInquiryVendor(image);
    members_.product = target.GetInquiryProduct(image);
    members_.revision = target.GetInquiryRevision(image);
    for (uint32_t i = 0; i < kLunCount; ++i) {
        members_.lunStrings[i] = target.GetLunString(image, i);
    }
    members_.inquiryMode = target.GetInquiryMode(image);
    const CardBitReader read = [&](uint32_t lun, uint8_t mask) {
        return target.GetLunCardBits(image, lun, mask);
    };
    members_.maxLunIndex = ReadMaxLun(read);
    ShowLunRows();
    members_.cards = ReadCardSlots(read);
    UpdateInquiryPreview();
}

void DetailPage1Model::ShowMembers() {
    view_.ShowMembers(members_);
}

void DetailPage1Model::TakeMembers() {
    members_ = view_.TakeMembers();
}

void DetailPage1Model::EnableControls(uint32_t deviceBusy, uint32_t fileBusy) {
    DetailPage1Controls controls;
    // While an operation runs the worker owns the image: it is not even looked at.
    controls.enabled = deviceBusy == 0 && fileBusy == 0 && DeviceImageDecodes(targetObject_);
    // The flags reflect members_ at the time of the call, so a caller that reloads the image has
    // to load first and enable afterwards.
    controls.vendorReadOnly = members_.vendor == L"NULL";
    controls.productReadOnly = members_.product == L"NULL";
    controls.revisionReadOnly = members_.revision == L"NULL";
    controls.lunStringsReadOnly = !LunStringsEditable(target_);
    view_.ApplyControls(controls);
}

// The index is the number of LUNs less one. One outside the range leaves the rows as they are, and
// row 0 is never switched.
void DetailPage1Model::ShowLunRows() {
    if (members_.maxLunIndex >= kLunCount) {
        return;
    }
    for (uint32_t row = 1; row < kLunCount; ++row) {
        view_.ShowLunRow(row, LunRowShown(row, members_.maxLunIndex));
    }
}

void DetailPage1Model::WriteCardSlots() {
    const std::span<uint8_t> image = DeviceImage(targetObject_);
    if (image.empty()) {
        return;
    }
    for (const CardBitWrite& write : CardSlotWrites(members_.cards)) {
        targetObject_->SetLunCardBits(image, write.lun, write.mask, write.value);
    }
}

void DetailPage1Model::WriteMaxLun() {
    const std::span<uint8_t> image = DeviceImage(targetObject_);
    if (image.empty()) {
        return;
    }
    // The bit marks the MAX LUN as chosen; the number itself goes into the card bits of the LUNs
    // below.
    targetObject_->SetBits(image, kSettingsByte, kMaxLunChosen, 1);
    for (const CardBitWrite& write : MaxLunWrites(members_.maxLunIndex)) {
        targetObject_->SetLunCardBits(image, write.lun, write.mask, write.value);
    }
}

// Vendor, product, revision and mode come from the members, but the LUN strings are read back from
// the image, so a LUN string shows up here only as the image holds it. Without an image they count
// as empty.
void DetailPage1Model::UpdateInquiryPreview() {
    const std::span<uint8_t> image = DeviceImage(targetObject_);
    const InquiryTexts texts{members_.vendor, members_.product, members_.revision};
    for (uint32_t lun = 0; lun < kLunCount; ++lun) {
        const std::wstring lunString =
            image.empty() ? std::wstring() : targetObject_->GetLunString(image, lun);
        view_.SetPreview(
            lun, InquiryPreview(texts, lunString, members_.inquiryMode, target_.chipFamily, lun));
    }
}

// The refresh must be posted first: the dialog handles messages in order, and the scroll is meant
// for the new listing.
void DetailPage1Model::PostHexRefreshAndScroll(uint32_t scrollMessage, uint32_t offset) {
    if (post_) {
        post_(WM_HEX_REFRESH, 1);
        post_(scrollMessage, offset);
    }
}

// ---- The operator's edits -------------------------------------------------------------------

void DetailPage1Model::OnMaxLunChosen() {
    TakeMembers();
    WriteMaxLun();
    ShowLunRows();
    PostHexRefreshAndScroll(WM_HEX_SCROLL_ABOVE_BASE, 0);
}

void DetailPage1Model::OnInquiryModeChosen() {
    TakeMembers();
    const std::span<uint8_t> image = DeviceImage(targetObject_);
    if (!image.empty()) {
        targetObject_->SetBits(image, kSettingsByte, kInquiryModeChosen, 1);
        targetObject_->SetInquiryMode(image, static_cast<uint8_t>(members_.inquiryMode));
    }
    UpdateInquiryPreview();
    PostHexRefreshAndScroll(WM_HEX_SCROLL_TO, kInquiryModeOffset);
}

// Only the edited field is written; the distance is set even without an image, because the scroll
// is posted either way.
void DetailPage1Model::OnInquiryTextChanged(InquiryField field) {
    TakeMembers();
    const std::span<uint8_t> image = DeviceImage(targetObject_);
    uint32_t distance = 0;
    // The setters' results are not checked: a text that does not fit leaves the record as it
    // was, and the preview shows what the operator typed.
    switch (field) {
        case InquiryField::Vendor:
            if (!image.empty()) {
                targetObject_->SetInquiryVendor(image, members_.vendor);
            }
            distance = kVendorDistance;
            break;
        case InquiryField::Product:
            if (!image.empty()) {
                targetObject_->SetInquiryProduct(image, members_.product);
            }
            distance = kProductDistance;
            break;
        case InquiryField::Revision:
            if (!image.empty()) {
                targetObject_->SetInquiryRevision(image, members_.revision);
            }
            distance = kRevisionDistance;
            break;
    }
    UpdateInquiryPreview();
    PostHexRefreshAndScroll(WM_HEX_SCROLL_BELOW_BASE, distance);
}

void DetailPage1Model::OnLunStringChanged(uint32_t index) {
    if (index >= kLunCount) {
        return;
    }
    TakeMembers();
    const std::span<uint8_t> image = DeviceImage(targetObject_);
    if (!image.empty()) {
        // Not checked, as above.
        targetObject_->SetLunString(image, index, members_.lunStrings[index]);
    }
    UpdateInquiryPreview();
    const IdentityTexts device = mainWindowTexts_ ? mainWindowTexts_() : IdentityTexts{};
    PostHexRefreshAndScroll(WM_HEX_SCROLL_TO,
                            LunStringScrollOffset(index, device.manufacturer, device.product,
                                                  device.serial, members_.lunStrings));
}

void DetailPage1Model::OnCardClicked(uint32_t lun, uint32_t column) {
    if (lun >= kLunCount || column >= kCardColumns) {
        return;
    }
    TakeMembers();
    // One click may change other boxes of the table too, so the whole table is shown again and
    // written, not just the clicked box. The preview does not depend on the cards and stays.
    ApplyCardOwnership(members_.cards, lun, column);
    ShowMembers();
    WriteCardSlots();
    PostHexRefreshAndScroll(WM_HEX_SCROLL_ABOVE_BASE, CardByteDistance(lun));
}

}  // namespace trelvik
