// The advanced-property definitions on arbitrary config.ini text, read for every storage kind and
// bus. Properties:
// - every definition comes from a section of its family that exists, in ascending section order,
//   with no empty option and no more options than its mask's bits allow;
// - no option look-up ever answers a position outside the option list: OptionOfField and
//   OptionOfText answer a position in the list or "none", FieldOfOption answers a value exactly
//   for the positions in the list;
// - outside the clock mode, an option and its field value map onto each other; in the clock mode
//   the option shown for a value names that value ("Default" or " <value>MHz");
// - the groups hold every row once, under its own group name, in order of first appearance.
#include <algorithm>
#include <bit>
#include <cstdint>
#include <cwchar>
#include <set>
#include <string>
#include <string_view>

#include "core/IniFile.h"
#include "platform/Text.h"
#include "targets/DevTypeInfo.h"
#include "targets/ImageFiles.h"
#include "tests/fuzz/FuzzCheck.h"
#include "ui/AdvnProp.h"

namespace {

using trelvik::PropertyDefinition;
using trelvik::fuzz::AsText;
using trelvik::fuzz::Check;

bool NamesClockValue(const PropertyDefinition& definition, const std::wstring& option,
                     unsigned value) {
    if (value == definition.propMask) {
        return option.find(L"Default") != std::wstring::npos;
    }
    return option.find(L" " + std::to_wstring(value) + L"MHz") != std::wstring::npos;
}

void CheckMapping(const PropertyDefinition& definition) {
    const auto& options = definition.options;
    const bool clock = definition.propAddrMode == kAddressBeforeRecord2;
    for (unsigned value = 0; value < 256; ++value) {
        const uint8_t option = CAdvnProp::OptionOfField(definition, static_cast<uint8_t>(value));
        if (option == trelvik::kNoOption) {
            Check(clock || value >= options.size(), "a plain value in the list has its option");
            continue;
        }
        Check(option < options.size(), "OptionOfField stays inside the option list");
        if (clock) {
            Check(NamesClockValue(definition, options[option], value),
                  "the clock option shown names the value");
        } else {
            Check(option == value, "a plain value shows the option of its position");
        }
    }
    for (unsigned option = 0; option < 256; ++option) {
        const auto value = CAdvnProp::FieldOfOption(definition, static_cast<uint8_t>(option));
        Check(value.has_value() == (option < options.size()),
              "FieldOfOption answers exactly for the positions in the list");
        if (value && !clock) {
            Check(*value == option && CAdvnProp::OptionOfField(definition, *value) == option,
                  "a plain option and its value map onto each other");
        }
    }
    for (size_t option = 0; option < options.size(); ++option) {
        const uint8_t found = CAdvnProp::OptionOfText(definition, options[option]);
        Check(found <= option && options[found] == options[option],
              "OptionOfText finds the first equal text");
    }
    const uint8_t unknown = CAdvnProp::OptionOfText(definition, L"\n");
    Check(options.empty() ? unknown == trelvik::kNoOption : unknown == options.size() - 1,
          "a text matching no option takes the last one, or none without options");
    const auto choices = trelvik::ChoicesOf(definition);
    Check(std::set<std::wstring>(choices.begin(), choices.end()).size() == choices.size() &&
              std::set<std::wstring>(options.begin(), options.end()) ==
                  std::set<std::wstring>(choices.begin(), choices.end()),
          "the choices are the options, each once");
}

void CheckFamily(const CIniFile& ini, int32_t kind, int32_t bus) {
    const auto definitions = trelvik::ReadPropertyDefinitions(ini, kind, bus);
    int previous = -1;
    for (const PropertyDefinition& definition : definitions) {
        Check(definition.index > previous, "definitions come in ascending section order");
        previous = definition.index;
        const std::string section =
            trelvik::platform::WideToAnsi(trelvik::PropertySection(kind, bus, definition.index));
        Check(ini.FindSection(section) >= 0, "every definition has its section");
        const unsigned bits = static_cast<unsigned>(std::popcount(definition.propMask));
        Check(definition.options.size() <= (bits == 8 ? 0u : 1u << bits),
              "no more options than the mask's bits allow");
        Check(std::none_of(definition.options.begin(), definition.options.end(),
                           [](const std::wstring& option) { return option.empty(); }),
              "no option is empty");
        CheckMapping(definition);
    }

    const auto groups = trelvik::GroupProperties(definitions);
    std::set<size_t> seen;
    std::set<std::wstring> names;
    size_t lastFirstRow = 0;
    for (size_t g = 0; g < groups.size(); ++g) {
        Check(!groups[g].rows.empty(), "no group is empty");
        Check(names.insert(groups[g].name).second, "one group per name");
        Check(g == 0 || groups[g].rows.front() > lastFirstRow,
              "groups come in the order of their first row");
        lastFirstRow = groups[g].rows.front();
        for (size_t row : groups[g].rows) {
            Check(row < definitions.size() && seen.insert(row).second,
                  "every row is in one group once");
            Check(definitions[row].groupName == groups[g].name, "a row is under its own group");
        }
    }
    Check(seen.size() == definitions.size(), "every row is in a group");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    CIniFile ini(L"");
    ini.LoadFromText(AsText(data, size));
    for (int32_t kind = 0; kind < 4; ++kind) {
        for (int32_t bus = 0; bus < 2; ++bus) {
            CheckFamily(ini, kind, bus);
        }
    }
    return 0;
}
