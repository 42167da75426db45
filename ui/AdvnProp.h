// The advanced properties: rows that config.ini defines as named bit fields of the device image.
// Each section "Kelvar<kind>_<bus>_00" to "..._FF" defines one row: the field (address mode,
// address, mask), the texts of the values it may take, its group, and an optional second field,
// the function-enable bit, that a change of the row sets or clears.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/IniFile.h"

namespace trelvik {

// Function-enable modes: a change of the row sets, or clears, the enable field.
inline constexpr uint8_t kFunctionEnableSet = 11;
inline constexpr uint8_t kFunctionEnableClear = 12;
// Answer of the option look-ups when no option fits.
inline constexpr uint8_t kNoOption = 255;

// One section of config.ini. The numbers are decimal in the file and kept in 8 bits.
struct PropertyDefinition {
    uint8_t index = 255;  // number of the section it came from
    uint8_t funEnableMode = 0;
    uint8_t funEnableAddr = 0;
    uint8_t funEnableMask = 0;
    uint8_t propAddrMode = 0;
    uint8_t propAddr = 0;
    uint8_t propMask = 0;  // in address mode 202 also the field value that means "Default"
    std::wstring groupName;
    std::wstring name;
    std::wstring description;
    // Option k stands for field value k; in address mode 202 the texts name clock frequencies.
    std::vector<std::wstring> options;
};

// A group row of the grid and the definitions under it, as positions in the definition list.
struct PropertyGroup {
    std::wstring name;
    std::vector<size_t> rows;
};

// 2 to the power of the mask's set bits, in 8 bits: a full mask gives 0, an empty one 1.
uint8_t OptionCountOfMask(uint8_t mask);

// The definitions of one storage kind and bus, in section order. A missing section is passed
// over; a missing or empty option key is skipped, so the options after it move up.
std::vector<PropertyDefinition> ReadPropertyDefinitions(const CIniFile& ini, int32_t storageKind,
                                                        int32_t bus);

// Groups by exact name, in the order of their first appearance.
std::vector<PropertyGroup> GroupProperties(std::span<const PropertyDefinition> definitions);

// The choices a row offers: its options in order, a repeated text only once.
std::vector<std::wstring> ChoicesOf(const PropertyDefinition& definition);

}  // namespace trelvik

// The value mapping between a row's options and its bit field. Options are positions in the
// definition's option list; kNoOption stands for "none", and no answer ever points outside the
// list.
class CAdvnProp {
  public:
    // The first option equal to the text, else the last option; kNoOption for a row without
    // options.
    static uint8_t OptionOfText(const trelvik::PropertyDefinition& definition,
                                std::wstring_view text);
    // The field value an option stands for; nothing for a position outside the option list.
    static std::optional<uint8_t> FieldOfOption(const trelvik::PropertyDefinition& definition,
                                                uint8_t option);
    // The option that shows a field value, or kNoOption when none does.
    static uint8_t OptionOfField(const trelvik::PropertyDefinition& definition, uint8_t value);
};
