// The LUN and inquiry-string page without a display: card-slot ownership written into the card
// bytes of an image, MAX LUN and its rows, the inquiry-string preview and the whole suffix table.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "core/BuildTarget.h"
#include "core/Messages.h"
#include "targets/DevTypeInfo.h"
#include "tests/support/RecordingDialog.h"
#include "ui/CardSlots.h"
#include "ui/DetailPage1Model.h"
#include "ui/InquiryPreview.h"

namespace trelvik {
namespace {

using testing::PostedMessage;

// Records what the model shows; TakeMembers gives back what the "operator" left in the controls.
class FakePageView final : public DetailPage1View {
  public:
    // One set of members serves both directions: ShowMembers overwrites what a test put into
    // controls_, so a test makes its edit after ShowMembers and before it calls the handler.
    void ShowMembers(const DetailPage1Members& members) override { controls_ = members; }
    DetailPage1Members TakeMembers() override { return controls_; }
    // at() throws for a LUN beyond the array, so a stray row number fails the test instead of
    // writing past the end.
    void ShowLunRow(uint32_t row, bool shown) override { rows_.at(row) = shown; }
    void SetPreview(uint32_t lun, const std::wstring& text) override { previews_.at(lun) = text; }
    void ApplyControls(const DetailPage1Controls& controls) override { state_ = controls; }

    DetailPage1Members controls_;
    // All rows start as shown, so a false in here proves that the model hid that row itself.
    std::array<bool, kLunCount> rows_{true, true, true, true, true};
    std::array<std::wstring, kLunCount> previews_;
    DetailPage1Controls state_;
};

// The EEPROM default image of chip families 2 to 4: a record at byte 0, L = 0x73, inquiry
// strings "Vostrel " / "Card Reader     " / "2.04".
constexpr uint32_t kEepromDefaultImage = 2382;
// Kind, bus and chip family. Family 4 on USB is one of the combinations whose LUN strings can be
// edited.
constexpr BuildTargetInfo kEepromUsb{kEeprom, kUsb, 4, 0};

// Gives each test a new global target with the default image, a fake view, and a model whose
// window messages land in posted_. The target comes into being while model_ is initialised, SetUp
// then fills its image, and only after that does the test body run.
class LunPageFixture : public ::testing::Test {
  protected:
    // Made before the model, which holds on to it.
    static trelvik::TargetTable* MakeTarget() {
        // The global keeps ownership and the model gets a plain pointer, so a test must not
        // replace the target while it still uses model_.
        g_pDevTypeInfo = MakeDevTypeInfo(kTargetEepromUsb);
        return g_pDevTypeInfo.get();
    }
    void SetUp() override {
        LoadDefaultImage(*g_pDevTypeInfo, kEepromDefaultImage);
        // A fatal failure in SetUp skips the test body, so no test goes on with an image that
        // CheckImage refuses.
        ASSERT_TRUE(g_pDevTypeInfo->CheckImage(g_pDevTypeInfo->ImageData));
        // Every card byte cleared, the settings byte's MAX LUN bit too, so each write shows.
        for (uint32_t lun = 0; lun < kLunCount; ++lun) {
            g_pDevTypeInfo->SetLunCardBits(Image(), lun, 0xFF, 0);
        }
        g_pDevTypeInfo->SetBits(Image(), 6, 0x80, 0);
    }
    void TearDown() override { g_pDevTypeInfo.reset(); }

    static std::span<uint8_t> Image() { return g_pDevTypeInfo->ImageData; }
    static std::array<uint8_t, kLunCount> CardBytes() {
        std::array<uint8_t, kLunCount> bytes{};
        for (uint32_t lun = 0; lun < kLunCount; ++lun) {
            // Mask 0xFF reads the card byte whole, so a stray bit that no test asked for shows up
            // too.
            bytes[lun] = g_pDevTypeInfo->GetLunCardBits(Image(), lun, 0xFF);
        }
        return bytes;
    }
    // Puts a card state into the image without running a handler, so nothing is posted. The bits
    // come from CardSlotWrites; what checks them independently are the literal bytes in the cases.
    static void WriteCards(const CardStates& states) {
        for (const CardBitWrite& write : CardSlotWrites(states)) {
            g_pDevTypeInfo->SetLunCardBits(Image(), write.lun, write.mask, write.value);
        }
    }

    FakePageView view_;
    std::vector<PostedMessage> posted_;
    // Must stay below view_ and posted_: members are built in declaration order, and the model is
    // handed the first while its callback appends to the second.
    DetailPage1Model model_{view_, kEepromUsb, MakeTarget(), [this](uint32_t m, uint32_t w) {
                                posted_.push_back({m, w});
                            }};
};

// ---- Card slots -----------------------------------------------------------------------------

struct CardCase {
    const char* name;
    CardStates before;
    uint32_t lun;
    uint32_t column;
    bool checked;  // the box's state after the click
    CardStates after;
    // Literal card bytes, LUN 0 first. CF is 0x01 and SM 0x02; SD is 0x04 in the first LUN that
    // has it and 0x10 in the second, MS likewise 0x08 and 0x20. Two slots in LUN 1 add 0x40 to its
    // byte, so CF and SM make 0x43, and set 0x80 in the byte of LUN 0.
    std::array<uint8_t, kLunCount> bytes;
};

void PrintTo(const CardCase& c, std::ostream* out) {
    *out << c.name;
}

CardStates Cards(std::initializer_list<std::pair<uint32_t, uint32_t>> checked) {
    CardStates states{};
    for (const auto& [lun, column] : checked) {
        // Boxes that are not listed keep the 0 from the initialisation above.
        states[lun][column] = 1;
    }
    return states;
}

// CF and SM move to the LUN where they are checked, while SD and MS can be shared by two LUNs.
// With SD in LUN 1 and 4, a click in LUN 3 clears LUN 4. The bits follow from the state of all
// LUNs: once LUN 2 gives up SD, LUN 3 is the first to have it and holds 0x04 instead of 0x10,
// although its own box did not change.
const CardCase kCardCases[] = {
    {"CfInLun2TakesItFromLun0",
     Cards({{0, kCardCf}}),
     2,
     kCardCf,
     true,
     Cards({{2, kCardCf}}),
     {0x00, 0x00, 0x01, 0x00, 0x00}},
    {"SmInLun1TakesItFromLun3",
     Cards({{3, kCardSm}}),
     1,
     kCardSm,
     true,
     Cards({{1, kCardSm}}),
     {0x00, 0x02, 0x00, 0x00, 0x00}},
    {"SdInLun3KeepsLun1AndClearsLun4",
     Cards({{1, kCardSd}, {4, kCardSd}}),
     3,
     kCardSd,
     true,
     Cards({{1, kCardSd}, {3, kCardSd}}),
     {0x00, 0x04, 0x00, 0x10, 0x00}},
    {"SdInLun0WithOnlyLun4ClearsNothing",
     Cards({{4, kCardSd}}),
     0,
     kCardSd,
     true,
     Cards({{0, kCardSd}, {4, kCardSd}}),
     {0x04, 0x00, 0x00, 0x00, 0x10}},
    {"MsSharedByTwoLuns",
     Cards({{0, kCardMs}}),
     2,
     kCardMs,
     true,
     Cards({{0, kCardMs}, {2, kCardMs}}),
     {0x08, 0x00, 0x20, 0x00, 0x00}},
    {"TwoSlotsInLun1SetItsMultiBitAndLun0s",
     Cards({{1, kCardCf}}),
     1,
     kCardSm,
     true,
     Cards({{1, kCardCf}, {1, kCardSm}}),
     {0x80, 0x43, 0x00, 0x00, 0x00}},
    {"UncheckingOneOfTwoClearsBothMultiBits",
     Cards({{1, kCardCf}, {1, kCardSm}}),
     1,
     kCardSm,
     false,
     Cards({{1, kCardCf}}),
     {0x00, 0x01, 0x00, 0x00, 0x00}},
    {"UncheckingNeverClearsOtherLuns",
     Cards({{0, kCardCf}, {2, kCardSd}, {3, kCardSd}}),
     2,
     kCardSd,
     false,
     Cards({{0, kCardCf}, {3, kCardSd}}),
     {0x01, 0x00, 0x00, 0x04, 0x00}},
};

// The fixture already derives from testing::Test, so the parameter comes in through
// WithParamInterface; TestWithParam would add a second testing::Test base.
class CardOwnershipTest : public LunPageFixture, public ::testing::WithParamInterface<CardCase> {};

TEST_P(CardOwnershipTest, WritesTheCardBytes) {
    const CardCase& c = GetParam();
    WriteCards(c.before);
    model_.LoadBinaryInfo();
    model_.ShowMembers();
    // Fatal, because a click on wrongly read boxes would say nothing about the ownership rules.
    ASSERT_EQ(view_.controls_.cards, c.before) << "read back from the card bytes";

    // The box changes before the handler runs, which finds the new state through TakeMembers.
    view_.controls_.cards[c.lun][c.column] = c.checked ? 1 : 0;
    model_.OnCardClicked(c.lun, c.column);

    EXPECT_EQ(view_.controls_.cards, c.after) << "the boxes shown";
    const std::array<uint8_t, kLunCount> bytes = CardBytes();
    for (uint32_t lun = 0; lun < kLunCount; ++lun) {
        EXPECT_EQ(bytes[lun], c.bytes[lun]) << "card byte of LUN " << lun;
    }
    // The refresh comes before the scroll. posted_ holds everything since the fixture was built,
    // so the comparison also shows that loading and showing the members post nothing.
    EXPECT_EQ(posted_,
              (std::vector<PostedMessage>{{WM_HEX_REFRESH, 1},
                                          {WM_HEX_SCROLL_ABOVE_BASE, CardByteDistance(c.lun)}}));
}

INSTANTIATE_TEST_SUITE_P(Clicks, CardOwnershipTest, ::testing::ValuesIn(kCardCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CardSlots, CardBytesLieBehindTheRecordLength) {
    // The distances have gaps: LUN 2 is at 2, but LUN 3 at 6 and LUN 4 at 10. With the default
    // image's L = 0x73 = 115, the card byte of LUN 4 is at 115 + 10 = 125.
    EXPECT_EQ((std::vector<uint32_t>{CardByteDistance(0), CardByteDistance(1), CardByteDistance(2),
                                     CardByteDistance(3), CardByteDistance(4)}),
              (std::vector<uint32_t>{0, 1, 2, 6, 10}));
}

// ---- MAX LUN --------------------------------------------------------------------------------

TEST_F(LunPageFixture, MaxLunTwoEnablesLun1AndHidesRows2To4) {
    // CF gives the byte of LUN 3 the value 0x01 and the loop below makes it 0x81. Choosing MAX LUN
    // 2 must take it back to exactly 0x01.
    WriteCards(Cards({{3, kCardCf}}));
    for (uint32_t lun = 1; lun < kLunCount; ++lun) {
        // The value counts in units of the mask, so 1 sets bit 0x80. In the bytes of LUN 1 to 4
        // this bit enables the LUN; in LUN 0's byte it is the multi-slot mark instead.
        g_pDevTypeInfo->SetLunCardBits(Image(), lun, 0x80, 1);
    }
    model_.LoadBinaryInfo();
    model_.ShowMembers();
    // The index is one below the MAX LUN it stands for, so 4 means 5.
    EXPECT_EQ(view_.controls_.maxLunIndex, 4u);

    view_.controls_.maxLunIndex = 1;  // "2"
    model_.OnMaxLunChosen();

    EXPECT_EQ(g_pDevTypeInfo->GetBits(Image(), 6, 0x80), 1) << "a MAX LUN was chosen";
    const std::array<uint8_t, kLunCount> bytes = CardBytes();
    EXPECT_EQ(bytes[1] & 0x80, 0x80);
    EXPECT_EQ(bytes[2] & 0x80, 0x00);
    EXPECT_EQ(bytes[3], 0x01) << "a hidden row keeps its card bits";
    EXPECT_EQ(bytes[4] & 0x80, 0x00);
    EXPECT_EQ(view_.rows_, (std::array<bool, kLunCount>{true, true, false, false, false}));
    EXPECT_EQ(view_.controls_.cards[3][kCardCf], 1u) << "and its box its state";
    EXPECT_EQ(posted_,
              (std::vector<PostedMessage>{{WM_HEX_REFRESH, 1}, {WM_HEX_SCROLL_ABOVE_BASE, 0}}));

    // Read back from the image, MAX LUN is 2 again.
    DetailPage1Model fresh(view_, kEepromUsb, g_pDevTypeInfo.get(), nullptr);
    // This model has loaded nothing before, and the index is taken from Members() rather than from
    // the view, so it can only come from the image.
    fresh.LoadBinaryInfo();
    EXPECT_EQ(fresh.Members().maxLunIndex, 1u);
}

TEST(CardSlots, MaxLunOutOfRangeWritesNoEnableBits) {
    // Valid indexes are 0 to 4. Index 0 still yields four writes, one for each of LUN 1 to 4,
    // because enable bits left from a larger MAX LUN have to be cleared.
    EXPECT_TRUE(MaxLunWrites(5).empty());
    EXPECT_EQ(MaxLunWrites(0).size(), 4u);
    // The LUN comes first and the index second: a row shows as long as its LUN is not above the
    // index.
    EXPECT_TRUE(LunRowShown(0, 0));
    EXPECT_FALSE(LunRowShown(1, 0));
}

TEST(CardSlots, OnlyAnEnableBitOfOneCounts) {
    // A missing record reads 255 everywhere.
    EXPECT_EQ(ReadMaxLun([](uint32_t, uint8_t) { return uint8_t{255}; }), 0u);
    // The enable bit of LUN 3 alone gives index 3, although LUN 1 and 2 answer 0.
    EXPECT_EQ(
        ReadMaxLun([](uint32_t lun, uint8_t) { return static_cast<uint8_t>(lun == 3 ? 1 : 0); }),
        3u);
}

// ---- The page's other edits -----------------------------------------------------------------

TEST_F(LunPageFixture, LoadsTheInquiryStringsAndEnablesThePage) {
    model_.LoadBinaryInfo();
    model_.ShowMembers();
    // The image pads the vendor to 8 and the product to 16 characters with blanks; the members
    // hold the texts without that padding.
    EXPECT_EQ(view_.controls_.vendor, L"Vostrel");
    EXPECT_EQ(view_.controls_.product, L"Card Reader");
    EXPECT_EQ(view_.controls_.revision, L"2.04");
    EXPECT_EQ(view_.controls_.inquiryMode, 1u);
    model_.EnableControls(0, 0);
    EXPECT_TRUE(view_.state_.enabled);
    EXPECT_FALSE(view_.state_.vendorReadOnly);
    EXPECT_FALSE(view_.state_.lunStringsReadOnly) << "EEPROM on USB, chip family 4";
    // Only the first argument differs from the call above, so it alone disables the page while the
    // same record stays loaded.
    model_.EnableControls(1, 0);
    EXPECT_FALSE(view_.state_.enabled);
}

TEST_F(LunPageFixture, WithoutARecordNothingIsReadAndThePageStaysDisabled) {
    // With 0xFF in every byte no record is found, so the load must leave the members at their
    // defaults.
    std::fill(g_pDevTypeInfo->ImageData.begin(), g_pDevTypeInfo->ImageData.end(), uint8_t{0xFF});
    model_.LoadBinaryInfo();
    model_.ShowMembers();
    EXPECT_EQ(view_.controls_, DetailPage1Members{}) << "NULL texts, MAX LUN 5, mode 15";
    model_.EnableControls(0, 0);
    EXPECT_FALSE(view_.state_.enabled);
    EXPECT_TRUE(view_.state_.vendorReadOnly) << "its text is NULL";
}

// Each of the five edits runs one handler, which takes the members from the view, writes the image
// and posts a refresh followed by a scroll. The ten messages compared below therefore follow the
// order of the edits.
TEST_F(LunPageFixture, EditsGoIntoTheImageAndScrollToTheirBytes) {
    model_.LoadBinaryInfo();
    model_.ShowMembers();
    view_.controls_.vendor = L"Acme";
    // Vendor, product and revision take 8, 16 and 4 bytes in a row up to the record length, so
    // they start 28, 20 and 4 bytes below it. With L = 115 the vendor starts at byte 87.
    model_.OnInquiryTextChanged(InquiryField::Vendor);
    EXPECT_EQ(g_pDevTypeInfo->GetInquiryVendor(Image()), L"Acme");
    view_.controls_.product = L"Reader";
    model_.OnInquiryTextChanged(InquiryField::Product);
    view_.controls_.revision = L"9";
    model_.OnInquiryTextChanged(InquiryField::Revision);
    view_.controls_.inquiryMode = 0;
    model_.OnInquiryModeChosen();
    EXPECT_EQ(g_pDevTypeInfo->GetInquiryMode(Image()), 0);
    // After a mode is chosen, bit 0x01 of settings byte 6 has to read 1 as well; the scroll for
    // this edit goes to offset 7.
    EXPECT_EQ(g_pDevTypeInfo->GetBits(Image(), 6, 0x01), 1);
    view_.controls_.lunStrings[1] = L"XY";
    model_.OnLunStringChanged(1);
    EXPECT_EQ(g_pDevTypeInfo->GetLunString(Image(), 1), L"XY");
    // Without a main dialog the device texts count as empty: 9 + LUN string 0 (empty).
    EXPECT_EQ(posted_, (std::vector<PostedMessage>{{WM_HEX_REFRESH, 1},
                                                   {WM_HEX_SCROLL_BELOW_BASE, 28},
                                                   {WM_HEX_REFRESH, 1},
                                                   {WM_HEX_SCROLL_BELOW_BASE, 20},
                                                   {WM_HEX_REFRESH, 1},
                                                   {WM_HEX_SCROLL_BELOW_BASE, 4},
                                                   {WM_HEX_REFRESH, 1},
                                                   {WM_HEX_SCROLL_TO, 7},
                                                   {WM_HEX_REFRESH, 1},
                                                   {WM_HEX_SCROLL_TO, 9}}));
    // The LUN string replaces the end of LUN 1's product "Reader        -1".
    EXPECT_EQ(view_.previews_[1], L"Acme     Reader" + std::wstring(8, L' ') + L"XY 9   ");
}

TEST(LunPage, LunStringOffsetsCountEachEarlierStringWithItsHead) {
    const std::array<std::wstring, kLunCount> luns{L"A", L"", L"BCD", L"", L""};
    // A text that is not empty counts its length plus 2, and an empty one nothing. After the fixed
    // 9 come 7 + 2 for "Vostrel" and 6 + 2 for "Reader", so LUN 0 is at 26. "A" adds 3, which puts
    // LUN 1 at 29, and "BCD" adds 5, which puts LUN 3 at 34.
    EXPECT_EQ(LunStringScrollOffset(0, L"Vostrel", L"Reader", L"", luns), 9u + 9 + 8);
    EXPECT_EQ(LunStringScrollOffset(1, L"Vostrel", L"Reader", L"", luns), 9u + 9 + 8 + 3);
    EXPECT_EQ(LunStringScrollOffset(3, L"Vostrel", L"Reader", L"", luns), 9u + 9 + 8 + 3 + 5);
}

TEST(LunPage, LunStringsAreEditableOnlyForTheNamedChipFamilies) {
    // Of the 3 * 2 * 6 = 36 combinations, six are editable: flash and EEPROM, each on USB with
    // chip family 2, 3 or 4.
    for (int32_t kind : {kFlash, kEeprom, kEfuse}) {
        for (int32_t bus : {kUsb, kPcie}) {
            for (int32_t chip = 0; chip < 6; ++chip) {
                const bool expected =
                    (kind == kFlash || kind == kEeprom) && bus == kUsb && chip >= 2 && chip <= 4;
                EXPECT_EQ(LunStringsEditable({kind, bus, chip, 0}), expected)
                    << kind << " " << bus << " " << chip;
            }
        }
    }
}

// ---- Preview and suffix table ---------------------------------------------------------------

TEST(InquiryPreview, ModeZeroNumbersTheLuns) {
    // The product is padded to 16 characters and its last two become the suffix: ten letters, four
    // blanks and "-2".
    EXPECT_EQ(BuildLunProduct(L"CardReader", 0, 4, 2), L"CardReader    -2");
    EXPECT_EQ(InquiryPreview({L"Vostrel", L"CardReader", L"2.04"}, L"", 0, 4, 2),
              L"Vostrel  CardReader    -2 2.04");
}

TEST(InquiryPreview, ChipFamilyFourEndsEveryLunInABlankSuffix) {
    for (uint32_t mode = 2; mode <= 15; ++mode) {
        // Modes 5 and 6 give this family "-SD" and "-MS" on each LUN instead of the blank suffix.
        if (mode == 5 || mode == 6) {
            continue;
        }
        for (uint32_t lun = 0; lun < kLunCount; ++lun) {
            // Ten characters of the product stay and the suffix of a dash and five blanks fills up
            // the 16. The blank between product and revision makes it six in a row.
            EXPECT_EQ(InquiryPreview({L"Vostrel", L"CardReader", L"2.04"}, L"", mode, 4, lun),
                      L"Vostrel  CardReader-      2.04")
                << "mode " << mode << " LUN " << lun;
        }
    }
}

TEST(InquiryPreview, LunStringReplacesTheEndAndShortTextsArePadded) {
    // The suffix of the mode goes on first, so the product is "CardReader    -1" until XYZ
    // replaces its last three characters. The vendor is padded to 8 characters and the revision to
    // 4, with one blank between the parts.
    EXPECT_EQ(InquiryPreview({L"AB", L"CardReader", L"1"}, L"XYZ", 0, 4, 1),
              L"AB       CardReader   XYZ 1   ");
    // A LUN string longer than the product is all that is left of it.
    EXPECT_EQ(InquiryPreview({L"AB", L"P", L"1"}, L"ABCDEFGHIJKLMNOPQR", 1, 4, 1),
              L"AB       ABCDEFGHIJKLMNOPQR 1   ");
    // Longer texts stay as they are.
    EXPECT_EQ(BuildLunProduct(L"ABCDEFGHIJKLMNOPQRS", 1, 0, 0), L"ABCDEFGHIJKLMNOPQRS");
}

// The room a preview needs: an 8-character vendor, a 16-character product and a 4-character
// revision make 30 characters with the blanks, unless a suffix or a LUN string makes the product
// longer than 16 (the 7-character "-M.S.  " of chip family 3 after 10 kept).
TEST(InquiryPreview, TheLongestPreviewCountsSuffixesAndLunStrings) {
    const struct {
        InquiryLimits limits;
        int32_t chipFamily;
        size_t longest;
    } cases[] = {
        {{8, 16, 4, 16}, 4, 30}, {{8, 16, 4, 16}, 0, 30},
        {{8, 16, 4, 16}, 3, 31}, {{8, 16, 4, 20}, 4, 34},  // a LUN string longer than the product
        {{8, 4, 4, 0}, 4, 30},                             // a short product is padded to 16
        {{2, 16, 1, 0}, 4, 30},                            // and so are a short vendor and revision
        {{8, 20, 4, 0}, 1, 34},  // a longer product stays as it is in mode 1
    };
    for (const auto& c : cases) {
        EXPECT_EQ(LongestInquiryPreview(c.limits, c.chipFamily), c.longest)
            << "family " << c.chipFamily << " product " << c.limits.product << " LUN string "
            << c.limits.lunString;
    }
}

// The suffix table, row by row: a mode, its chip families, the suffix of each LUN.
struct SuffixRow {
    uint32_t mode;
    std::vector<int32_t> families;
    // Blanks at the end of a suffix matter, because its length decides how much of the product is
    // kept in front of it.
    std::array<std::wstring, kLunCount> suffixes;
};

// Shared by chip families 4 and 5 in each mode that has rows here, except mode 6.
const std::array<std::wstring, kLunCount> kAllBlank{L"-     ", L"-     ", L"-     ", L"-     ",
                                                    L"-     "};
// Chip family 0 uses this row in modes 7, 11, 12, 13 and 15.
const std::array<std::wstring, kLunCount> kByCard{L"-CF   ", L"-SM/xD", L"-SD   ", L"-MS   ",
                                                  L"-     "};

// Modes 0, 1, 5 and 14 have no row, since ExpectedSuffix answers for them or sends them to another
// one. For each other mode, families 0 to 5 must each appear exactly once, which ExpectedSuffix
// checks on every lookup.
const std::vector<SuffixRow> kSuffixRows = {
    {2, {0}, {L"-CF", L"-SM", L"-SD", L"-MS", L"-  "}},
    {2, {1, 2}, {L"-SM/xD", L"-SD   ", L"-MS   ", L"-SD/MS", L"-     "}},
    {2, {3}, {L"-SM/xD", L"-SD   ", L"-M.S. ", L"-SD/MS", L"-     "}},
    {2, {4, 5}, kAllBlank},
    {3, {0}, {L"-CF", L"-SD", L"-MS", L"-  ", L"-  "}},
    {3, {1}, {L"-SD   ", L"-MS   ", L"-SD/MS", L"-     ", L"-     "}},
    {3, {2}, {L"-SD/MS", L"-     ", L"-     ", L"-     ", L"-     "}},
    {3, {3}, {L"-SD   ", L"-M.S. ", L"-SD/MS", L"-     ", L"-     "}},
    {3, {4, 5}, kAllBlank},
    {4, {0, 1}, {L"-SD", L"-MS", L"-  ", L"-  ", L"-  "}},
    {4, {2}, {L"-SD/MS", L"-     ", L"-     ", L"-     ", L"-     "}},
    {4, {3}, {L"-SD   ", L"-M.S. ", L"-SD/MS", L"-     ", L"-     "}},
    {4, {4, 5}, kAllBlank},
    {6, {0, 1, 2, 4, 5}, {L"-MS", L"-MS", L"-MS", L"-MS", L"-MS"}},
    {6, {3}, {L"-M.S.", L"-M.S.", L"-M.S.", L"-M.S.", L"-M.S."}},
    {7, {0}, kByCard},
    {7, {1, 2, 3}, {L"-CF/MD", L"-Multi", L"-     ", L"-     ", L"-     "}},
    {7, {4, 5}, kAllBlank},
    {8, {0}, {L"-CF   ", L"-Multi", L"-     ", L"-     ", L"-     "}},
    {8, {1, 2, 3}, {L"-SD/MS", L"-     ", L"-     ", L"-     ", L"-     "}},
    {8, {4, 5}, kAllBlank},
    {9, {0}, {L"-SD/MS", L"-SD/MS", L"-SD/MS", L"-SD/MS", L"-SD/MS"}},
    {9, {1, 2}, {L"-SD", L"-MS", L"-SD", L"-MS", L"-  "}},
    {9, {3}, {L"-SD   ", L"-M.S.  ", L"-SD   ", L"-M.S.  ", L"-     "}},
    {9, {4, 5}, kAllBlank},
    {10, {0}, {L"-SM/xD", L"-SM/xD", L"-SM/xD", L"-SM/xD", L"-SM/xD"}},
    {10, {1, 2}, {L"-SD", L"-MS", L"-MS", L"-  ", L"-  "}},
    {10, {3}, {L"-M.S.  ", L"-M.S.  ", L"-SD   ", L"-M.S.  ", L"-M.S.  "}},
    {10, {4, 5}, kAllBlank},
    {11, {0}, kByCard},
    {11, {1, 2, 3}, {L"-Combo", L"-Combo", L"-Combo", L"-Combo", L"-Combo"}},
    {11, {4, 5}, kAllBlank},
    {12, {0}, kByCard},
    {12, {1, 2, 3}, {L"-MS/HG", L"-MS/HG", L"-MS/HG", L"-MS/HG", L"-MS/HG"}},
    {12, {4, 5}, kAllBlank},
    {13, {0}, kByCard},
    {13, {1}, {L"-CF   ", L"-SM/xD", L"-SD   ", L"-MS   ", L"-SD/MS"}},
    {13, {2}, {L"-CF/MD", L"-SM/xD", L"-SD   ", L"-MS   ", L"-SD/MS"}},
    {13, {3}, {L"-CF/MD", L"-SM/xD", L"-SD   ", L"-M.S. ", L"-SD/MS"}},
    {13, {4, 5}, kAllBlank},
    {15, {0}, kByCard},
    {15, {1}, {L"-CF   ", L"-SM/xD", L"-SD   ", L"-MS   ", L"-SD/MS"}},
    {15, {2}, {L"-CF/MD", L"-SM/xD", L"-SD   ", L"-MS   ", L"-SD/MS"}},
    {15, {3}, {L"-CF/MD", L"-xD   ", L"-SD   ", L"-M.S. ", L"-SD/MS"}},
    {15, {4, 5}, kAllBlank},
};

// The suffix the table gives, or "" for a product left unchanged.
std::wstring ExpectedSuffix(uint32_t mode, int32_t family, uint32_t lun) {
    if (mode == 0) {
        return L"-" + std::to_wstring(lun);
    }
    if (mode == 1) {
        return L"";
    }
    if (mode == 5) {
        return L"-SD";
    }
    // Mode 14 has the same suffixes as mode 13 and borrows its rows.
    const uint32_t row = mode == 14 ? 13 : mode;
    std::wstring found;
    int matches = 0;
    for (const SuffixRow& r : kSuffixRows) {
        if (r.mode == row &&
            std::find(r.families.begin(), r.families.end(), family) != r.families.end()) {
            found = r.suffixes[lun];
            // The search goes on after a hit, so that a family listed twice for a mode is noticed
            // and not just the first row used. With no hit, `found` stays empty and the count of 0
            // fails the check below.
            ++matches;
        }
    }
    EXPECT_EQ(matches, 1) << "mode " << mode << " family " << family << " is in exactly one row";
    return found;
}

TEST(InquiryPreview, SuffixTableForEveryModeChipFamilyAndLun) {
    const std::wstring padded = L"CardReader      ";  // 16 characters
    // Walks through the modes the combo offers, so a mode added there without a row in the table
    // fails in ExpectedSuffix.
    for (uint32_t mode = 0; mode < kInquiryModeChoices; ++mode) {
        for (int32_t family = 0; family < 6; ++family) {
            for (uint32_t lun = 0; lun < kLunCount; ++lun) {
                const std::wstring suffix = ExpectedSuffix(mode, family, lun);
                const std::wstring product = BuildLunProduct(L"CardReader", mode, family, lun);
                SCOPED_TRACE("mode " + std::to_string(mode) + " family " + std::to_string(family) +
                             " LUN " + std::to_string(lun));
                // An empty suffix, which mode 1 gives, means that the product is only padded to 16
                // characters.
                if (suffix.empty()) {
                    EXPECT_EQ(product, padded);
                    continue;
                }
                // Suffixes of two and three characters end at character 16: 14 + 2 and 13 + 3.
                // Longer ones start after ten characters whatever their length, so "-SM/xD" also
                // gives 16, "-M.S." only 15, and "-M.S." with two blanks 17.
                const size_t kept = suffix.size() == 2 ? 14 : suffix.size() == 3 ? 13 : 10;
                EXPECT_EQ(product, padded.substr(0, kept) + suffix);
                // The range follows from the suffixes of five to seven characters, so the result
                // is not always 16 long.
                EXPECT_TRUE(product.size() >= 15 && product.size() <= 17) << product.size();
            }
        }
    }
    // Modes beyond the combo's, such as 255 read from an image without a record.
    EXPECT_EQ(BuildLunProduct(L"CardReader", 255, 4, 0), padded);
}

}  // namespace
}  // namespace trelvik
