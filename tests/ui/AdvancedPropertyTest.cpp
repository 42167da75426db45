// The advanced properties without a window: the definitions read from config.ini, their groups,
// the mapping between options and field values, and what a change of a row writes into the
// device image and asks the detail dialog to show.
#include <gtest/gtest.h>

#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "core/Messages.h"
#include "platform/Text.h"
#include "tests/support/PropertyFixture.h"
#include "tests/support/RecordingDialog.h"
#include "ui/AdvnProp.h"
#include "ui/DetailPage2Model.h"

namespace trelvik {

// GoogleTest finds this overload through the argument's namespace, so it has to stand in trelvik
// itself and not in the unnamed namespace below. The array is indexed by the numeric value of
// show, so its texts must keep the order of the enumerators.
void PrintTo(const PropertyRowValue& value, std::ostream* out) {
    static const char* const kShows[] = {"Option", "Keep", "Nothing"};
    *out << kShows[static_cast<int>(value.show)] << " \"" << platform::WideToAnsi(value.text)
         << "\"";
}

}  // namespace trelvik

namespace trelvik::testing {

void PrintTo(const PostedMessage& posted, std::ostream* out) {
    *out << "{" << posted.message << ", " << posted.wParam << "}";
}

namespace {

// One section of this build's family holding `body`.
std::string Section(uint8_t index, std::string_view body) {
    // The section name comes from the code under test, so the cases hold for whichever family this
    // build uses.
    return "[" + BuildPropertySection(index) + "]\n" + std::string(body);
}

// Parses text held in memory, without a file on disk. The defaults are evaluated at each call, so
// they follow the current values of g_nStorageKind and g_nBusType.
std::vector<PropertyDefinition> Read(std::string_view text, int32_t kind = g_nStorageKind,
                                     int32_t bus = g_nBusType) {
    CIniFile ini(L"");
    ini.LoadFromText(text);
    return ReadPropertyDefinitions(ini, kind, bus);
}

// ---- Reading the definitions ----------------------------------------------------------------

TEST(PropertyDefinitions, ReadsEverySectionOfTheBuildInSectionOrder) {
    std::string oneDigit = BuildPropertySection(0x06);
    // Drops the first of the two digits at the end of the name, so that "_06" becomes "_6".
    oneDigit.erase(oneDigit.size() - 2, 1);
    // Section 05 stands before 00 in the text, so the order checked below can come from the
    // section numbers alone and not from the order of reading.
    const std::string text = Section(0x05,
                                     "PropName=Second\nGroupName=Power\nPropDesp=Wake on card\n"
                                     "PropAddrMode=115\nPropAddr=3\nPropMask=1\n"
                                     "FunEnableMode=11\nFunEnableAddr=6\nFunEnableMask=4\n"
                                     "PropOption_00=Off\nPropOption_01=On\n") +
                             // A section number in another form names no section of the family.
                             "[" + oneDigit + "]\nPropName=x\n" +
                             // Hexadecimal numbers read as 0; larger ones keep their low byte.
                             Section(0x00, "PropName=First\nPropAddr=0x10\nPropMask=300\n") +
                             Section(0xFF, "PropName=Last\n");
    const auto definitions = Read(text);
    // The three regular sections; the one with a single digit adds no definition. The count is
    // asserted because the checks below index up to 2.
    ASSERT_EQ(definitions.size(), 3u);

    EXPECT_EQ(definitions[0].index, 0x00);
    EXPECT_EQ(definitions[0].name, L"First");
    EXPECT_EQ(definitions[0].propAddr, 0);
    // 300 is 0x12C, so the low byte is 0x2C, which is 44.
    EXPECT_EQ(definitions[0].propMask, 300 & 0xFF);
    EXPECT_EQ(definitions[0].groupName, L"");

    const PropertyDefinition& second = definitions[1];
    EXPECT_EQ(second.index, 0x05);
    EXPECT_EQ(second.name, L"Second");
    EXPECT_EQ(second.groupName, L"Power");
    EXPECT_EQ(second.description, L"Wake on card");
    EXPECT_EQ(second.propAddrMode, 115);
    EXPECT_EQ(second.propAddr, 3);
    EXPECT_EQ(second.propMask, 1);
    EXPECT_EQ(second.funEnableMode, 11);
    EXPECT_EQ(second.funEnableAddr, 6);
    EXPECT_EQ(second.funEnableMask, 4);
    EXPECT_EQ(second.options, (std::vector<std::wstring>{L"Off", L"On"}));

    EXPECT_EQ(definitions[2].index, 0xFF);
    EXPECT_EQ(definitions[2].name, L"Last");
    // Without a mask a row offers one option, and this one has none.
    EXPECT_TRUE(definitions[2].options.empty());
}

TEST(PropertyDefinitions, EachBuildReadsItsOwnFamilyOfSections) {
    // One text holds sections of several families side by side, so a reader that ignored the kind
    // or the bus would return names of another family.
    const std::string text =
        "[KelvarFF_USB_00]\nPropName=flash\n[KelvarEE_USB_00]\nPropName=eeprom\n"
        "[KelvarEE_USB_07]\nPropName=eeprom 7\n[KelvarEfuse_USB_01]\nPropName=efuse\n"
        "[KelvarEE_PCIE_02]\nPropName=eeprom pcie\n[KelvarSF_USB_10]\nPropName=serial flash\n";
    struct Family {
        int32_t kind, bus;
        std::vector<std::wstring> names;
    };
    const Family families[] = {
        {kFlash, kUsb, {L"flash"}},
        {kEeprom, kUsb, {L"eeprom", L"eeprom 7"}},
        {kEfuse, kUsb, {L"efuse"}},
        {kEeprom, kPcie, {L"eeprom pcie"}},
        {kSerialFlash, kUsb, {L"serial flash"}},
        {kFlash, kPcie, {}},
    };
    // The last family has no section in the text and must give an empty list, not the flash
    // section of the other bus.
    for (const Family& family : families) {
        std::vector<std::wstring> names;
        for (const PropertyDefinition& definition : Read(text, family.kind, family.bus)) {
            names.push_back(definition.name);
        }
        EXPECT_EQ(names, family.names) << "kind " << family.kind << " bus " << family.bus;
    }
}

// The mask's bits decide how many option keys are read; keys beyond them are never read.
TEST(PropertyDefinitions, OptionCountIsTwoToTheMaskBitsInEightBits) {
    struct Case {
        uint8_t mask;
        unsigned count;
    };
    // The count is 2 to the number of set bits, wherever they lie: 0x70 has three and gives 8,
    // 0xFE has seven and gives 128. 0xFF has eight, and 256 wraps to 0 in eight bits, so a full
    // mask offers no option.
    const Case cases[] = {{0x00, 1}, {0x01, 2},   {0x80, 2},   {0x06, 4}, {0x03, 4},
                          {0x70, 8}, {0x7F, 128}, {0xFE, 128}, {0xFF, 0}};
    // Keys for all 256 positions are present, so the mask alone limits how many are read. The
    // number in the key is hexadecimal: position 10 is PropOption_0A.
    std::string options;
    for (unsigned k = 0; k < 256; ++k) {
        char line[40];
        std::snprintf(line, sizeof line, "PropOption_%02X=value %u\n", k, k);
        options += line;
    }
    for (const Case& c : cases) {
        EXPECT_EQ(OptionCountOfMask(c.mask), c.count % 256) << "mask " << int{c.mask};
        const auto definitions =
            Read(Section(0, "PropMask=" + std::to_string(c.mask) + "\n" + options));
        ASSERT_EQ(definitions.size(), 1u);
        // Asserted before back() is called, which needs a list that is not empty.
        ASSERT_EQ(definitions[0].options.size(), c.count) << "mask " << int{c.mask};
        if (c.count > 0) {
            EXPECT_EQ(definitions[0].options.back(), L"value " + std::to_wstring(c.count - 1));
        }
    }
}

TEST(PropertyDefinitions, MissingAndEmptyOptionsAreSkipped) {
    // Mask 7 has three bits, so the keys 00 to 07 are looked up. The gaps close up in the result:
    // C comes from key 02 but lands at position 1, and F from key 05 at position 2.
    const auto definitions = Read(
        Section(0,
                "PropMask=7\nPropOption_00=A\nPropOption_02=C\nPropOption_03=\nPropOption_05=F\n"
                "PropOption_7=not a key of the form\nPropOption_08=beyond the mask\n"));
    ASSERT_EQ(definitions.size(), 1u);
    EXPECT_EQ(definitions[0].options, (std::vector<std::wstring>{L"A", L"C", L"F"}));
}

TEST(PropertyGroups, GroupsFollowTheFirstAppearanceOfEachExactName) {
    std::vector<PropertyDefinition> definitions(5);
    // "Clock" and "clock" differ in case and so form two groups. The rows of a group are positions
    // in the definitions and need not be adjacent: "Clock" holds 0 and 2.
    const wchar_t* names[] = {L"Clock", L"Power", L"Clock", L"clock", L"Power"};
    for (size_t i = 0; i < definitions.size(); ++i) {
        definitions[i].groupName = names[i];
    }
    const auto groups = GroupProperties(definitions);
    ASSERT_EQ(groups.size(), 3u);
    EXPECT_EQ(groups[0].name, L"Clock");
    EXPECT_EQ(groups[0].rows, (std::vector<size_t>{0, 2}));
    EXPECT_EQ(groups[1].name, L"Power");
    EXPECT_EQ(groups[1].rows, (std::vector<size_t>{1, 4}));
    EXPECT_EQ(groups[2].name, L"clock");
    EXPECT_EQ(groups[2].rows, (std::vector<size_t>{3}));
}

// ---- Options and field values -----------------------------------------------------------------

PropertyDefinition Definition(uint8_t mode, uint8_t mask, std::vector<std::wstring> options) {
    PropertyDefinition definition;
    definition.propAddrMode = mode;
    definition.propMask = mask;
    definition.options = std::move(options);
    return definition;
}

TEST(AdvnPropMapping, OptionOfTextTakesTheFirstEqualTextElseTheLast) {
    // "Off" appears twice on purpose: position 2 cannot be reached by its text, because the search
    // stops at 0.
    const auto definition = Definition(0, 3, {L"Off", L"On", L"Off", L"Auto"});
    EXPECT_EQ(CAdvnProp::OptionOfText(definition, L"Off"), 0);
    EXPECT_EQ(CAdvnProp::OptionOfText(definition, L"On"), 1);
    // The comparison is exact, so neither another case nor a prefix matches; both fall back to the
    // last option, "Auto" at 3.
    EXPECT_EQ(CAdvnProp::OptionOfText(definition, L"on"), 3);
    EXPECT_EQ(CAdvnProp::OptionOfText(definition, L"O"), 3);
    // With an empty list there is no last option to fall back to.
    EXPECT_EQ(CAdvnProp::OptionOfText(Definition(0, 0xFF, {}), L"Off"), kNoOption);
    // Repeated texts are offered once, at their first place, which fits the lookup by first equal
    // text.
    EXPECT_EQ(ChoicesOf(definition), (std::vector<std::wstring>{L"Off", L"On", L"Auto"}));
}

TEST(AdvnPropMapping, PlainFieldValuesAreOptionPositionsInsideTheList) {
    // The address mode decides where a field lies, not how its value maps to an option, so these
    // four modes must give the same answers.
    for (uint8_t mode : {uint8_t{0}, uint8_t{115}, uint8_t{201}, uint8_t{7}}) {
        const auto definition = Definition(mode, 3, {L"A", L"B", L"C"});
        EXPECT_EQ(CAdvnProp::OptionOfField(definition, 0), 0) << int{mode};
        EXPECT_EQ(CAdvnProp::OptionOfField(definition, 2), 2) << int{mode};
        // Two mask bits can hold 3, but the list ends at position 2. A stored value may therefore
        // have no option, and the mapping reports that instead of clamping.
        EXPECT_EQ(CAdvnProp::OptionOfField(definition, 3), kNoOption) << int{mode};
        EXPECT_EQ(CAdvnProp::OptionOfField(definition, 255), kNoOption) << int{mode};
        EXPECT_EQ(CAdvnProp::FieldOfOption(definition, 2), 2) << int{mode};
        EXPECT_EQ(CAdvnProp::FieldOfOption(definition, 3), std::nullopt) << int{mode};
    }
    const auto empty = Definition(0, 0xFF, {});
    EXPECT_EQ(CAdvnProp::OptionOfField(empty, 0), kNoOption);
    EXPECT_EQ(CAdvnProp::FieldOfOption(empty, 0), std::nullopt);
    // The result of a failed lookup can be passed straight on: kNoOption yields no field value.
    EXPECT_EQ(CAdvnProp::FieldOfOption(empty, kNoOption), std::nullopt);
}

TEST(AdvnPropMapping, ClockTextsMatchDefaultAndBlankNumberMegahertz) {
    // Mode 202 maps by the text of the option instead of its position. The texts are chosen to
    // collide: 48 is part of "148MHz", and "48MHz" appears both with and without a blank before
    // it.
    const auto clock = Definition(202, 0x7F,
                                  {L"Fast 148MHz", L"Default (firmware)", L"Slow 48MHz", L"48MHz",
                                   L"Turbo 96MHz", L"Card 1200MHz", L"Bus 5MHz", L"Auto"});
    // Field value -> option: the mask means "Default", others " <n>MHz" as a part of the text.
    EXPECT_EQ(CAdvnProp::OptionOfField(clock, 0x7F), 1);
    // The blank before the number rules out "Fast 148MHz" at 0, so the first match is "Slow 48MHz"
    // at 2. "48MHz" at 3 has no blank and would not match by itself.
    EXPECT_EQ(CAdvnProp::OptionOfField(clock, 48), 2);
    EXPECT_EQ(CAdvnProp::OptionOfField(clock, 96), 4);
    EXPECT_EQ(CAdvnProp::OptionOfField(clock, 148), 0);
    EXPECT_EQ(CAdvnProp::OptionOfField(clock, 12), kNoOption);
    // Option -> field value: the number in the three characters before "MHz".
    EXPECT_EQ(CAdvnProp::FieldOfOption(clock, 0), 148);
    EXPECT_EQ(CAdvnProp::FieldOfOption(clock, 1), 0x7F);
    EXPECT_EQ(CAdvnProp::FieldOfOption(clock, 2), 48);
    // This text has just two characters before "MHz", and both are read as the number. The way
    // back from 48 leads to option 2, so the two directions are not exact inverses.
    EXPECT_EQ(CAdvnProp::FieldOfOption(clock, 3), 48);
    EXPECT_EQ(CAdvnProp::FieldOfOption(clock, 4), 96);
    // Of "1200" the last three characters are read, which gives 200.
    EXPECT_EQ(CAdvnProp::FieldOfOption(clock, 5), 200);
    // Only three characters count, and "s 5" starts with a letter: no number.
    EXPECT_EQ(CAdvnProp::FieldOfOption(clock, 6), 0);
    // A text without "MHz" gives the mask value, just as "Default" does, here 0x7F.
    EXPECT_EQ(CAdvnProp::FieldOfOption(clock, 7), 0x7F);
    EXPECT_EQ(CAdvnProp::FieldOfOption(clock, 8), std::nullopt);
}

// ---- A change of a row, in the device image -------------------------------------------------

struct ChangeCase {
    // Becomes the last part of the test's name, so it must be unique in the suite and hold only
    // letters, digits and underscores.
    const char* name;
    std::string body;  // section 00
    // The option's text as picked in the row, not its position.
    std::wstring chosen;
    std::map<uint32_t, uint8_t> changed;  // image offset -> new byte; every other byte stays
    // The messages in the order of posting; the comparison is sensitive to order and count.
    std::vector<PostedMessage> posted;
};

void PrintTo(const ChangeCase& c, std::ostream* out) {
    *out << c.name;
}

constexpr uint32_t kAt = kPropertyRecordAt;
constexpr uint32_t kL = kPropertyRecordLength;

class PropertyChangeTest : public ::testing::TestWithParam<ChangeCase> {
  protected:
    // Members are built in this order and destroyed in reverse: bench_ exists before model_ takes
    // the pointer from g_pDevTypeInfo, and posted_ exists for as long as the callback that appends
    // to it.
    PropertyFixture bench_;
    std::vector<PostedMessage> posted_;
    DetailPage2Model model_{g_pDevTypeInfo.get(), [this](uint32_t m, uint32_t w) {
                                posted_.push_back({m, w});
                            }};
};

TEST_P(PropertyChangeTest, WritesTheFieldAndAsksForItsBytes) {
    const ChangeCase& c = GetParam();
    // The section has to be in place before LoadUserSetting reads the definitions, and the
    // definitions before row 0 can be changed.
    bench_.Configure(Section(0, c.body));
    model_.LoadUserSetting();
    ASSERT_EQ(model_.Definitions().size(), 1u);

    model_.OnPropertyChanged(0, c.chosen);

    // Starts from a fresh copy of the fixture's image and applies the listed changes, so a stray
    // write elsewhere fails the comparison too.
    std::vector<uint8_t> expected = PropertyImage();
    for (auto [offset, value] : c.changed) {
        expected[offset] = value;
    }
    // Compared byte by byte so that a failure names the offset.
    for (size_t offset = 0; offset < expected.size(); ++offset) {
        EXPECT_EQ(bench_.Image()[offset], expected[offset]) << "image offset " << offset;
    }
    EXPECT_EQ(posted_, c.posted);
}

// In each case that posts messages, this one comes first and a scroll request follows it.
const PostedMessage kRefresh{WM_HEX_REFRESH, 1};
const PostedMessage kScrollToTop{WM_HEX_SCROLL_TO, 0};

// Mode 0 places the field at kAt + PropAddr, 115 at kAt + kL + PropAddr, and 201 and 202 at kAt -
// PropAddr. The chosen value is shifted up to the lowest bit of the mask, and the bits outside the
// mask keep their marker: option 3 under mask 240 becomes 3 << 4 = 0x30. FunEnableAddr counts from
// the start of the record even when the property's own mode is 115, as FunctionEnableSet shows
// with kAt + 7.
INSTANTIATE_TEST_SUITE_P(
    Rows, PropertyChangeTest,
    ::testing::Values(
        // The third of four options of mask 0x06 writes 2 into bits 1 and 2.
        ChangeCase{"RecordOffset",
                   "PropAddr=6\nPropMask=6\nPropOption_00=a\nPropOption_01=b\nPropOption_02=c\n"
                   "PropOption_03=d\n",
                   L"c",
                   {{kAt + 6, (kPropertyMarker & 0xF9) | 0x04}},
                   {kRefresh, {WM_HEX_SCROLL_TO, 6}}},
        // Offsets after the length byte count from it, and the view scrolls from there.
        ChangeCase{"FromRecordLength",
                   "PropAddrMode=115\nPropAddr=3\nPropMask=1\nPropOption_00=off\n"
                   "PropOption_01=on\n",
                   L"on",
                   {{kAt + kL + 3, kPropertyMarker | 0x01}},
                   {kRefresh, {WM_HEX_SCROLL_ABOVE_BASE, 3}}},
        ChangeCase{"BeforeRecord",
                   "PropAddrMode=201\nPropAddr=2\nPropMask=240\nPropOption_00=0\n"
                   "PropOption_01=1\nPropOption_02=2\nPropOption_03=3\n",
                   L"3",
                   {{kAt - 2, (kPropertyMarker & 0x0F) | 0x30}},
                   {kRefresh, kScrollToTop}},
        ChangeCase{"ClockFrequency",
                   "PropAddrMode=202\nPropAddr=1\nPropMask=127\nPropOption_00=Default\n"
                   "PropOption_01=Slow 48MHz\nPropOption_02=Turbo 96MHz\n",
                   L"Turbo 96MHz",
                   {{kAt - 1, (kPropertyMarker & 0x80) | 96}},
                   {kRefresh, kScrollToTop}},
        ChangeCase{"ClockDefault",
                   "PropAddrMode=202\nPropAddr=1\nPropMask=127\nPropOption_00=Default\n"
                   "PropOption_01=Slow 48MHz\n",
                   L"Default",
                   {{kAt - 1, (kPropertyMarker & 0x80) | 0x7F}},
                   {kRefresh, kScrollToTop}},
        // The enable field is cleared (12) or set (11) whatever value is chosen.
        ChangeCase{
            "FunctionEnableCleared",
            "PropAddr=20\nPropMask=3\nPropOption_00=A\nPropOption_01=B\n"
            "FunEnableMode=12\nFunEnableAddr=6\nFunEnableMask=8\n",
            L"B",
            {{kAt + 20, (kPropertyMarker & 0xFC) | 0x01}, {kAt + 6, kPropertyMarker & ~0x08}},
            {kRefresh, {WM_HEX_SCROLL_TO, 20}}},
        ChangeCase{
            "FunctionEnableSet",
            "PropAddrMode=115\nPropAddr=4\nPropMask=48\nPropOption_00=x\n"
            "PropOption_01=y\nPropOption_02=z\nFunEnableMode=11\nFunEnableAddr=7\n"
            "FunEnableMask=4\n",
            L"z",
            {{kAt + kL + 4, (kPropertyMarker & 0xCF) | 0x20}, {kAt + 7, kPropertyMarker | 0x04}},
            {kRefresh, {WM_HEX_SCROLL_ABOVE_BASE, 4}}},
        // Another enable mode names no enable field.
        ChangeCase{"OtherEnableModeIsNone",
                   "PropAddr=20\nPropMask=3\nPropOption_00=A\nPropOption_01=B\n"
                   "FunEnableMode=10\nFunEnableAddr=6\nFunEnableMask=8\n",
                   L"A",
                   {{kAt + 20, kPropertyMarker & 0xFC}},
                   {kRefresh, {WM_HEX_SCROLL_TO, 20}}},
        // PropOption_01 is missing: the second option listed stands for the value 1.
        ChangeCase{"SkippedOption",
                   "PropAddr=30\nPropMask=3\nPropOption_00=A\nPropOption_02=C\n",
                   L"C",
                   {{kAt + 30, (kPropertyMarker & 0xFC) | 0x01}},
                   {kRefresh, {WM_HEX_SCROLL_TO, 30}}},
        // A full mask offers nothing to choose: nothing is written, not even the enable field.
        ChangeCase{"RowWithoutOptions",
                   "PropAddr=30\nPropMask=255\nPropOption_00=A\nFunEnableMode=11\n"
                   "FunEnableAddr=6\nFunEnableMask=4\n",
                   L"A",
                   {},
                   {}}),
    [](const ::testing::TestParamInfo<ChangeCase>& info) { return std::string(info.param.name); });

TEST(PropertyChange, RowPositionThatNamesNoDefinitionChangesNothing) {
    PropertyFixture fixture;
    fixture.Configure(Section(0, "PropAddr=30\nPropMask=1\nPropOption_00=A\nPropOption_01=B\n"));
    std::vector<PostedMessage> posted;
    DetailPage2Model model(g_pDevTypeInfo.get(), [&](uint32_t m, uint32_t w) {
        posted.push_back({m, w});
    });
    model.LoadUserSetting();
    // One definition exists, so 0 is its position and 1 is the first position past the end. The
    // text is a valid option, which leaves the row position as the sole reason for ignoring the
    // call.
    model.OnPropertyChanged(1, L"B");
    EXPECT_EQ(fixture.Image(), PropertyImage());
    EXPECT_TRUE(posted.empty());
}

// ---- What the rows show of the device image ---------------------------------------------------

struct ShowCase {
    // Serves as the test's name as well, under the same naming rules as in ChangeCase.
    const char* name;
    std::string body;
    // Counted from the start of the whole image, not of the record, so it already includes the
    // effect of the address mode.
    uint32_t offset;  // the field's byte, set to `byte` before the image is read
    uint8_t byte;
    PropertyRowValue expected;
};

void PrintTo(const ShowCase& c, std::ostream* out) {
    *out << c.name;
}

class PropertyShowTest : public ::testing::TestWithParam<ShowCase> {
  protected:
    PropertyFixture bench_;
    // The messages play no part in these tests, so the callback drops them.
    DetailPage2Model model_{g_pDevTypeInfo.get(), [](uint32_t, uint32_t) {}};
};

TEST_P(PropertyShowTest, ShowsTheOptionOfTheFieldValue) {
    const ShowCase& c = GetParam();
    bench_.Configure(Section(0, c.body));
    bench_.Image()[c.offset] = c.byte;
    model_.LoadUserSetting();
    const auto rows = model_.LoadBinaryInfo();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].show, c.expected.show);
    EXPECT_EQ(rows[0].text, c.expected.text);
}

using Show = PropertyRowValue::Show;
// A std::string and not a bare literal, because the cases join it to a literal with +.
const std::string kFourValues =
    "PropOption_00=a\nPropOption_01=b\nPropOption_02=c\nPropOption_03=d\n";
// A seven-bit field in the byte just before the record; bit 7 lies outside the mask and must not
// affect the text shown.
const std::string kClock =
    "PropAddrMode=202\nPropAddr=1\nPropMask=127\nPropOption_00=Fast 148MHz\n"
    "PropOption_01=Slow 48MHz\nPropOption_02=Default\n";

// Reading reverses the write: mask the byte, then shift down by the mask's lowest bit. 0xF4 under
// mask 6 leaves 4, and 4 >> 1 = 2 picks "c"; 0x10 under mask 48 gives 1 and "b". In the clock case
// 0x80 | 48 leaves 48. A value without an option ends differently by mode: a clock row gives Keep,
// a plain row gives Nothing.
INSTANTIATE_TEST_SUITE_P(
    Rows, PropertyShowTest,
    ::testing::Values(
        ShowCase{"RecordOffset",
                 "PropAddr=6\nPropMask=6\n" + kFourValues,
                 kAt + 6,
                 0xF4,
                 {Show::Option, L"c"}},
        ShowCase{"FromRecordLength",
                 "PropAddrMode=115\nPropAddr=3\nPropMask=48\n" + kFourValues,
                 kAt + kL + 3,
                 0x10,
                 {Show::Option, L"b"}},
        ShowCase{"BeforeRecord",
                 "PropAddrMode=201\nPropAddr=2\nPropMask=3\n" + kFourValues,
                 kAt - 2,
                 0xFF,
                 {Show::Option, L"d"}},
        ShowCase{"ClockFrequency", kClock, kAt - 1, 0x80 | 48, {Show::Option, L"Slow 48MHz"}},
        ShowCase{"ClockDefault", kClock, kAt - 1, 0x7F, {Show::Option, L"Default"}},
        // A clock value without a text: the row keeps what it shows.
        ShowCase{"ClockWithoutText", kClock, kAt - 1, 12, {Show::Keep, L""}},
        // The field holds 3, the row has texts for 0 and 1 only: it shows no value.
        ShowCase{"ValueBeyondTheOptions",
                 "PropAddr=6\nPropMask=3\nPropOption_00=a\nPropOption_01=b\n",
                 kAt + 6,
                 0x03,
                 {Show::Nothing, L""}},
        ShowCase{"RowWithoutOptions",
                 "PropAddr=6\nPropMask=255\nPropOption_00=a\n",
                 kAt + 6,
                 0,
                 {Show::Nothing, L""}}),
    [](const ::testing::TestParamInfo<ShowCase>& info) { return std::string(info.param.name); });

TEST(PropertyShow, ImageWithoutRecordShowsNothingAndDisablesThePage) {
    PropertyFixture fixture;
    fixture.Configure(Section(0, "PropAddr=6\nPropMask=1\nPropOption_00=a\nPropOption_01=b\n"));
    DetailPage2Model model(g_pDevTypeInfo.get(), [](uint32_t, uint32_t) {});
    model.LoadUserSetting();
    auto showsNothing = [&model] {
        const auto rows = model.LoadBinaryInfo();
        return rows.size() == 1 && rows[0].show == PropertyRowValue::Show::Nothing;
    };
    ASSERT_FALSE(showsNothing());
    EXPECT_TRUE(model.ControlsEnabled(0, 0));
    EXPECT_FALSE(model.ControlsEnabled(1, 0));
    EXPECT_FALSE(model.ControlsEnabled(0, 1));

    fixture.Image()[kAt] = 0x00;  // the signature gone: no record
    EXPECT_TRUE(showsNothing()) << "no value of the image before stays on screen";
    EXPECT_FALSE(model.ControlsEnabled(0, 0));

    g_pDevTypeInfo->ReplaceImage({});
    EXPECT_TRUE(showsNothing());
    EXPECT_FALSE(model.ControlsEnabled(0, 0));
    // Without an image only the hex view is asked to refresh; there is nothing to write.
    std::vector<PostedMessage> posted;
    DetailPage2Model changing(g_pDevTypeInfo.get(), [&](uint32_t m, uint32_t w) {
        posted.push_back({m, w});
    });
    changing.LoadUserSetting();
    changing.OnPropertyChanged(0, L"b");
    EXPECT_TRUE(g_pDevTypeInfo->ImageData.empty());
    EXPECT_EQ(posted, (std::vector<PostedMessage>{kRefresh, {WM_HEX_SCROLL_TO, 6}}));
}

TEST(PropertyShow, RowsStartAtTheirLastOption) {
    // This agrees with OptionOfText, where a text that matches nothing also stands for the last
    // option.
    EXPECT_EQ(DetailPage2Model::InitialText(Definition(0, 3, {L"a", L"b", L"c"})), L"c");
    // A row without options starts with an empty text, so callers need no special case for it.
    EXPECT_EQ(DetailPage2Model::InitialText(Definition(0, 0xFF, {})), L"");
}

}  // namespace
}  // namespace trelvik::testing
