// The config.ini shipped beside the program, read as the program reads it: a typo in a key, a
// hexadecimal number or a clock text that names no frequency shows here, not on a bench.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/Text.h"
#include "tests/support/PropertyFixture.h"
#include "ui/AdvnProp.h"
#include "ui/DetailPage2Model.h"

namespace trelvik::testing {
namespace {

const std::filesystem::path kSample =
    std::filesystem::path(TRELVIK_SOURCE_DIR) / "resources" / "config.ini";

std::unique_ptr<CIniFile> LoadSample() {
    auto ini = std::make_unique<CIniFile>(kSample.wstring());
    EXPECT_TRUE(ini->Load()) << kSample;
    return ini;
}

std::string CrLf(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '\n') {
            out += '\r';
        }
        out += c;
    }
    return out;
}

std::vector<std::wstring> Names(const std::vector<PropertyDefinition>& definitions,
                                const std::vector<size_t>& rows) {
    std::vector<std::wstring> names;
    for (size_t row : rows) {
        names.push_back(definitions[row].name);
    }
    return names;
}

// The record bytes that other windows own: signature, identifiers, the length byte and the LUN
// card bytes (at L + 0, 1, 2, 6 and 10).
std::vector<uint32_t> OwnedElsewhere(uint32_t record, uint32_t length) {
    return {record,
            record + 1,
            record + 2,
            record + 3,
            record + 4,
            record + 5,
            record + 8,
            record + length,
            record + length + 1,
            record + length + 2,
            record + length + 6,
            record + length + 10};
}

// The first value line with a ';' or '#' after its '=': meant as a comment, it is part of the
// value, and the one who copies the line gets another value than the one they read.
std::string FirstValueWithAComment(const std::string& text) {
    for (size_t start = 0; start < text.size();) {
        const size_t end = std::min(text.find('\n', start), text.size());
        const std::string line = text.substr(start, end - start);
        const size_t equals = line.find('=');
        if (!line.starts_with(';') && equals != std::string::npos &&
            line.find_first_of(";#", equals) != std::string::npos) {
            return line;
        }
        start = end + 1;
    }
    return "";
}

TEST(ShippedSample, IsWholeAndAlreadyInTheFormTheProgramWritesBack) {
    auto ini = LoadSample();
    std::ifstream file(kSample, std::ios::binary);
    const std::string text{std::istreambuf_iterator<char>(file), {}};
    // Apart from the line ends, the first run leaves the file as it is.
    EXPECT_EQ(ini->SaveToText(), CrLf(text));
    EXPECT_EQ(FirstValueWithAComment(text), "");
    EXPECT_EQ(ini->GetEntryInt("Trelvik Log", "LogCategory", -1), 0);
}

// The README's configuration examples, taken as the reader would copy them: the rewrite at exit
// must leave each as it is, and none may hold a comment after a value.
TEST(ReadmeExamples, AreInTheFormTheRewriteKeeps) {
    std::ifstream file(std::filesystem::path(TRELVIK_SOURCE_DIR) / "README.md", std::ios::binary);
    const std::string readme{std::istreambuf_iterator<char>(file), {}};
    size_t examples = 0;
    for (size_t open = readme.find("```ini\n"); open != std::string::npos;
         open = readme.find("```ini\n", open + 1)) {
        // The fence's indentation (a block inside a list item) is not part of the example.
        const size_t lineStart = readme.rfind('\n', open) + 1;
        const size_t indent = open - lineStart;
        const size_t fence = readme.find("```", open + 7);
        ASSERT_NE(fence, std::string::npos);
        const size_t close = readme.rfind('\n', fence) + 1;
        std::string example;
        size_t at = open + 7;
        while (at < close) {
            const size_t end = readme.find('\n', at);
            const std::string line = readme.substr(at, end - at);
            if (line.find_first_not_of(' ') != std::string::npos) {
                example += line.substr(std::min(indent, line.size())) + "\n";
            }
            at = end + 1;
        }
        SCOPED_TRACE(example);
        ++examples;
        CIniFile ini(L"config.ini");
        ASSERT_TRUE(ini.LoadFromText(example));
        EXPECT_EQ(ini.SaveToText(), CrLf(example + "\n"));
        EXPECT_EQ(FirstValueWithAComment(example), "");
    }
    EXPECT_GE(examples, 2u) << "the README's examples were found";
}

TEST(ShippedSample, DefinesTheRowsOfThisBuildInThreeGroups) {
    auto ini = LoadSample();
    const auto definitions = ReadPropertyDefinitions(*ini, kFlash, kUsb);
    const auto groups = GroupProperties(definitions);
    ASSERT_EQ(groups.size(), 3u);
    EXPECT_EQ(groups[0].name, L"Card Interface");
    EXPECT_EQ(Names(definitions, groups[0].rows),
              (std::vector<std::wstring>{L"SD bus clock", L"Card detect debounce",
                                         L"Write protect switch"}));
    EXPECT_EQ(groups[1].name, L"Power");
    EXPECT_EQ(Names(definitions, groups[1].rows),
              (std::vector<std::wstring>{L"Card power-up delay", L"Selective suspend",
                                         L"Bus power draw", L"Idle spin-down"}));
    EXPECT_EQ(groups[2].name, L"Media");
    EXPECT_EQ(Names(definitions, groups[2].rows),
              (std::vector<std::wstring>{L"Activity LED", L"Eject button", L"Empty slot"}));

    std::set<int> addressModes, enableModes;
    for (const PropertyDefinition& definition : definitions) {
        EXPECT_FALSE(definition.description.empty()) << platform::WideToAnsi(definition.name);
        EXPECT_GE(definition.options.size(), 2u) << platform::WideToAnsi(definition.name);
        addressModes.insert(definition.propAddrMode);
        enableModes.insert(definition.funEnableMode);
    }
    EXPECT_EQ(addressModes, (std::set<int>{0, 115, 201, 202}));
    EXPECT_EQ(enableModes, (std::set<int>{0, 11, 12}));
}

// Every option of every row, chosen in turn, lands in the image and shows again when the image is
// read back, and no choice touches a byte that another window owns.
TEST(ShippedSample, EveryOptionOfThisBuildWritesAndShowsAgain) {
    if (g_nStorageKind != kFlash || g_nBusType != kUsb) {
        GTEST_SKIP() << "the image here is a FLASH record";
    }
    PropertyFixture fixture;
    g_pIniFile = LoadSample();
    DetailPage2Model model(g_pDevTypeInfo.get(), [](uint32_t, uint32_t) {});
    model.LoadUserSetting();
    ASSERT_EQ(model.Definitions().size(), 10u);
    const std::vector<uint8_t> original = fixture.Image();
    for (size_t row = 0; row < model.Definitions().size(); ++row) {
        const PropertyDefinition& definition = model.Definitions()[row];
        for (const std::wstring& option : definition.options) {
            SCOPED_TRACE(platform::WideToAnsi(definition.name + L": " + option));
            model.OnPropertyChanged(row, option);
            const auto shown = model.LoadBinaryInfo();
            ASSERT_EQ(shown.size(), model.Definitions().size());
            EXPECT_EQ(shown[row].show, PropertyRowValue::Show::Option);
            EXPECT_EQ(shown[row].text, option);
        }
    }
    for (uint32_t offset : OwnedElsewhere(kPropertyRecordAt, kPropertyRecordLength)) {
        EXPECT_EQ(fixture.Image()[offset], original[offset]) << "image offset " << offset;
    }
    // The settings byte's bit 7 (MAX LUN) and bit 0 (inquiry mode) belong to the LUN page.
    EXPECT_EQ(fixture.Image()[kPropertyRecordAt + 6] & 0x81,
              original[kPropertyRecordAt + 6] & 0x81);
    EXPECT_NE(fixture.Image(), original);
}

TEST(ShippedSample, EepromAndEfuseBuildsHaveRowsOfTheirOwn) {
    auto ini = LoadSample();
    const auto eeprom = ReadPropertyDefinitions(*ini, kEeprom, kUsb);
    EXPECT_EQ(eeprom.size(), 2u);
    const auto efuse = ReadPropertyDefinitions(*ini, kEfuse, kUsb);
    ASSERT_EQ(efuse.size(), 2u);
    for (const PropertyDefinition& definition : efuse) {
        // Bytes 0 to 3 of a USB fuse image are the identifiers; the settings are 4 to 15.
        EXPECT_GE(definition.propAddr, 4);
        EXPECT_LE(definition.propAddr, 15);
        // Unburnt fuses read 1: the last option, all ones, is the factory setting.
        EXPECT_EQ(CAdvnProp::OptionOfField(definition, OptionCountOfMask(definition.propMask) - 1),
                  definition.options.size() - 1);
    }
    for (const auto* family : {&eeprom, &efuse}) {
        for (const PropertyDefinition& definition : *family) {
            EXPECT_FALSE(definition.groupName.empty());
            EXPECT_EQ(definition.options.size(), OptionCountOfMask(definition.propMask))
                << platform::WideToAnsi(definition.name);
        }
    }
}

}  // namespace
}  // namespace trelvik::testing
