/*
 * Reads property definitions from an INI file, one section per index, sorts them into named
 * groups, and converts a property's value between its forms. A value exists as the option's text,
 * as its position in `options`, and as the byte held in the field. `OptionOfText` followed by
 * `FieldOfOption` leads from text to byte, and `OptionOfField` leads back to a position. Normally
 * the byte is the position itself; in the mode `kAddressBeforeRecord2` it is derived from the
 * text, as a frequency in MHz or the property's mask.
 */
#include "ui/AdvnProp.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cwchar>
#include <cwctype>

#include "platform/Text.h"
#include "targets/ImageAccessors.h"
#include "targets/ImageFiles.h"

namespace trelvik {
namespace {

inline constexpr std::wstring_view kDefaultText = L"Default";
inline constexpr std::wstring_view kMegahertz = L"MHz";

uint8_t ReadNumber(const CIniFile& ini, const std::string& section, std::string_view key) {
    // The file's numbers are decimal and fields are bytes: a larger number keeps its low byte.
    return static_cast<uint8_t>(ini.GetEntryInt(section, key, 0));
}

std::wstring ReadText(const CIniFile& ini, const std::string& section, std::string_view key) {
    return platform::AnsiToWide(ini.GetEntry(section, key, ""));
}

std::string OptionKey(unsigned option) {
    // The number is two upper-case hex digits, so option 10 reads "PropOption_0A". A mask allows
    // at most 128 options, so two digits are enough and the key fits with its terminator.
    char key[16];
    std::snprintf(key, sizeof key, "PropOption_%02X", option);
    return key;
}

// The decimal number that a clock text gives just before "MHz": at most the three characters
// before it, leading blanks and a sign allowed, digits up to the first other character; 0 when
// there are none.
uint8_t MegahertzBefore(std::wstring_view text, size_t unit) {
    // `unit` is the position of "MHz". In "Clock 48MHz" it is 8, the piece is " 48" and the result
    // 48. With fewer than three characters in front, the length shrinks too, so the unit itself is
    // never part of the piece.
    std::wstring_view digits = text.substr(unit >= 3 ? unit - 3 : 0, std::min<size_t>(unit, 3));
    size_t at = 0;
    while (at < digits.size() && std::iswspace(digits[at])) {
        ++at;
    }
    bool negative = false;
    if (at < digits.size() && (digits[at] == L'+' || digits[at] == L'-')) {
        negative = digits[at] == L'-';
        ++at;
    }
    int value = 0;
    for (; at < digits.size() && digits[at] >= L'0' && digits[at] <= L'9'; ++at) {
        value = value * 10 + (digits[at] - L'0');
    }
    // The cast keeps the low byte, so -5 becomes 251.
    return static_cast<uint8_t>(negative ? -value : value);
}

}  // namespace

uint8_t OptionCountOfMask(uint8_t mask) {
    // 2^8 does not fit the byte the count is kept in: a full mask has no options at all.
    return static_cast<uint8_t>(1u << std::popcount(mask));
}

std::vector<PropertyDefinition> ReadPropertyDefinitions(const CIniFile& ini, int32_t storageKind,
                                                        int32_t bus) {
    std::vector<PropertyDefinition> definitions;
    // The counter is wider than a byte on purpose: a `uint8_t` would wrap from 255 to 0 and the
    // loop would never end.
    for (unsigned index = 0; index <= 0xFF; ++index) {
        const std::string section =
            platform::WideToAnsi(PropertySection(storageKind, bus, static_cast<uint8_t>(index)));
        // Gaps in the numbering are allowed, so a definition's place in the result can differ from
        // its section number, which is kept in `index`.
        if (ini.FindSection(section) < 0) {
            continue;
        }
        PropertyDefinition& definition = definitions.emplace_back();
        definition.index = static_cast<uint8_t>(index);
        definition.funEnableMode = ReadNumber(ini, section, "FunEnableMode");
        definition.funEnableAddr = ReadNumber(ini, section, "FunEnableAddr");
        definition.funEnableMask = ReadNumber(ini, section, "FunEnableMask");
        definition.propAddrMode = ReadNumber(ini, section, "PropAddrMode");
        definition.propAddr = ReadNumber(ini, section, "PropAddr");
        definition.propMask = ReadNumber(ini, section, "PropMask");
        definition.groupName = ReadText(ini, section, "GroupName");
        definition.name = ReadText(ini, section, "PropName");
        definition.description = ReadText(ini, section, "PropDesp");
        const unsigned count = OptionCountOfMask(definition.propMask);
        for (unsigned option = 0; option < count; ++option) {
            std::wstring text = ReadText(ini, section, OptionKey(option));
            // Missing or empty texts take no place in the list: with only options 00 and 02 given,
            // the text of 02 stands at position 1.
            if (!text.empty()) {
                definition.options.push_back(std::move(text));
            }
        }
    }
    return definitions;
}

// Groups appear in the order their names first occur, and their rows need not be adjacent: the
// names A, B, A give A with rows 0 and 2, and B with row 1. Rows are positions in `definitions`,
// so they fit only that same sequence.
std::vector<PropertyGroup> GroupProperties(std::span<const PropertyDefinition> definitions) {
    std::vector<PropertyGroup> groups;
    for (size_t row = 0; row < definitions.size(); ++row) {
        const std::wstring& name = definitions[row].groupName;
        auto group = std::find_if(groups.begin(), groups.end(),
                                  [&](const PropertyGroup& g) { return g.name == name; });
        if (group == groups.end()) {
            // Inserting may move the vector's storage, so the iterator is taken anew from the
            // result.
            group = groups.insert(groups.end(), PropertyGroup{name, {}});
        }
        group->rows.push_back(row);
    }
    return groups;
}

std::vector<std::wstring> ChoicesOf(const PropertyDefinition& definition) {
    std::vector<std::wstring> choices;
    for (const std::wstring& option : definition.options) {
        // Repeated texts are dropped, so a place in this list is not always an option's position:
        // A, A, B gives the choices A, B, where B is choice 1 but option 2. `OptionOfText` finds
        // the position from the text.
        if (std::find(choices.begin(), choices.end(), option) == choices.end()) {
            choices.push_back(option);
        }
    }
    return choices;
}

}  // namespace trelvik

using trelvik::kNoOption;
using trelvik::PropertyDefinition;

uint8_t CAdvnProp::OptionOfText(const PropertyDefinition& definition, std::wstring_view text) {
    const auto& options = definition.options;
    // Without this check, the fallback below would compute the last position of an empty list. A
    // repeated text resolves to its first position.
    if (options.empty()) {
        return kNoOption;
    }
    auto equal = std::find(options.begin(), options.end(), text);
    // A choice-only row never offers another text; should one come, the last option stands.
    return static_cast<uint8_t>(equal != options.end() ? equal - options.begin()
                                                       : options.size() - 1);
}

std::optional<uint8_t> CAdvnProp::FieldOfOption(const PropertyDefinition& definition,
                                                uint8_t option) {
    // An empty result keeps "no such option" apart from 0, which is a valid field value.
    if (option >= definition.options.size()) {
        return std::nullopt;
    }
    if (definition.propAddrMode != kAddressBeforeRecord2) {
        return option;
    }
    const std::wstring& text = definition.options[option];
    // Looked for before the frequency, so a text such as "Default 48MHz" gives the mask and not
    // 48.
    if (text.find(trelvik::kDefaultText) != std::wstring::npos) {
        return definition.propMask;
    }
    size_t unit = text.find(trelvik::kMegahertz);
    if (unit != std::wstring::npos) {
        return trelvik::MegahertzBefore(text, unit);
    }
    // A clock text that names no frequency leaves the controller its own choice.
    return definition.propMask;
}

uint8_t CAdvnProp::OptionOfField(const PropertyDefinition& definition, uint8_t value) {
    const auto& options = definition.options;
    if (definition.propAddrMode != kAddressBeforeRecord2) {
        // A value the definition has no text for shows no option.
        return value < options.size() ? value : kNoOption;
    }
    std::wstring wanted;
    // The mask is checked first, matching the value `FieldOfOption` gives for a default text, so
    // it is not searched for as a frequency.
    if (value == definition.propMask) {
        wanted = trelvik::kDefaultText;
    } else {
        wchar_t text[16];
        // The leading blank keeps 8 from matching inside " 48MHz". An option text therefore needs
        // a blank before the number and none after it to be found. The longest result, " 255MHz",
        // fits the buffer.
        std::swprintf(text, 16, L" %dMHz", static_cast<int>(value));
        wanted = text;
    }
    auto match = std::find_if(options.begin(), options.end(), [&](const std::wstring& option) {
        return option.find(wanted) != std::wstring::npos;
    });
    // The first option containing the wanted text is taken; if there is none, the value shows no
    // option.
    return match != options.end() ? static_cast<uint8_t>(match - options.begin()) : kNoOption;
}
