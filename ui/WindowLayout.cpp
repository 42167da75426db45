/*
 * Derives the main dialog's appearance from the build-target constants. LayoutFor composes the
 * title and group captions from the kind and bus names, then looks up the target code's traits and
 * turns them into control ids to hide and labels to replace. Those two lists hold only differences
 * from the template, so a control named in neither keeps its template look.
 */
#include "ui/WindowLayout.h"

#include <array>
#include <string_view>

#include "core/BuildTarget.h"
#include "core/StringTable.h"
#include "ui/ControlIds.h"
#include "ui/IdentityFields.h"

namespace trelvik {

namespace {

// What differs by target code. EFUSE images and PCIe records hold no descriptor strings; PCIe
// controllers carry subsystem identifiers; fuses cannot be erased.
struct TargetTraits {
    uint32_t targetCode;
    bool hasStrings;
    bool subsystemIds;
    bool canErase;
};

constexpr std::array kTraits{
    TargetTraits{kTargetEfuseUsb, false, false, false},
    TargetTraits{kTargetEfusePcie, false, true, false},
    TargetTraits{kTargetFlashUsb, true, false, true},
    TargetTraits{kTargetFlashPcie, false, true, true},
    TargetTraits{kTargetEepromUsb, true, false, true},
    TargetTraits{kTargetEepromPcie, false, true, true},
    TargetTraits{kTargetSerialFlashUsb, true, false, true},
    TargetTraits{kTargetSerialFlashPcie, false, true, true},
};

// A code without a target keeps the template's layout.
constexpr TargetTraits kTemplateTraits{0, true, false, true};

// Matches the exact code; the result refers to a namespace-scope constant, so a caller may keep
// the reference.
const TargetTraits& TraitsOf(uint32_t targetCode) {
    for (const TargetTraits& traits : kTraits) {
        if (traits.targetCode == targetCode) {
            return traits;
        }
    }
    return kTemplateTraits;
}

}  // namespace

// Widens one char at a time, which is right only while kVersionText is plain ASCII.
std::wstring VersionText() {
    const std::string_view narrow = kVersionText;
    return std::wstring(narrow.begin(), narrow.end());
}

// Chip family and tool variant stay out of the code, so builds that differ only in those share one
// traits row.
uint32_t BuildTargetInfo::TargetCode() const {
    return MakeTargetCode(storageKind, bus);
}

BuildTargetInfo BuildTargetInfo::OfThisBuild() {
    return {g_nStorageKind, g_nBusType, g_nChipFamily, g_nToolVariant};
}

WindowLayout LayoutFor(const BuildTargetInfo& target) {
    const std::wstring kind = KindName(target.storageKind);
    const std::wstring bus = BusName(target.bus);
    WindowLayout layout;
    layout.title = L"Kelvar" + ShortKindName(target.storageKind) + L" " + VersionText() +
                   L" (Vostrel " + bus + L" Card Reader)";
    layout.deviceGroup = kind + L" From Vostrel Card Reader";
    layout.fileGroup = kind + L" From Binary File";

    const TargetTraits& traits = TraitsOf(target.TargetCode());
    if (!traits.hasStrings) {
        for (IdentityField field :
             {IdentityField::Manufacturer, IdentityField::Product, IdentityField::Serial}) {
            // Each string field has an edit on the device side and one on the file side, and each
            // edit has a label at a fixed id offset: 3 fields x 2 sides x 2 controls hide 12 ids.
            for (int edit : {DeviceFieldId(field), FileFieldId(field)}) {
                layout.hidden.push_back(edit + control::kLabelOffset);
                layout.hidden.push_back(edit);
            }
        }
    }
    // Only the label texts change; the edits beside them stay visible under the same ids.
    if (traits.subsystemIds) {
        layout.labels = {{control::kDeviceVidLabel, L"SSVID"},
                         {control::kFileVidLabel, L"SSVID"},
                         {control::kDevicePidLabel, L"SSDID"},
                         {control::kFilePidLabel, L"SSDID"}};
    }
    if (!traits.canErase) {
        layout.hidden.push_back(control::kErase);
    }
    // Variant 1 has no detail dialog.
    if (target.toolVariant == 1) {
        layout.hidden.push_back(control::kDetail);
    }
    return layout;
}

}  // namespace trelvik
