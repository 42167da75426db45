// The configuration record codec: each case runs one record operation on an image of exactly the
// given size (so AddressSanitizer sees any access past it) and checks the answer and every byte
// of the image afterwards.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

#include "targets/EestrFormat.h"
#include "tests/targets/record/RecordImages.h"

namespace {

using trelvik::testing::Descriptor;
using trelvik::testing::Entry;
using trelvik::testing::Lun;
using trelvik::testing::RecordImage;
using trelvik::testing::SameBytes;
using trelvik::testing::StandardRecord;

// What an operation answered: nothing, a number (ids, bytes, 1/0) or a text.
using Outcome = std::variant<std::monostate, uint32_t, std::wstring>;
using Operation = std::function<Outcome(CEestrFormat&, std::span<uint8_t>)>;

template <auto Member, class... Args>
Operation Call(Args... args) {
    return [=](CEestrFormat& format, std::span<uint8_t> record) -> Outcome {
        using Result =
            std::invoke_result_t<decltype(Member), CEestrFormat&, std::span<uint8_t>, Args...>;
        if constexpr (std::is_void_v<Result>) {
            std::invoke(Member, format, record, args...);
            return std::monostate{};
        } else if constexpr (std::is_same_v<Result, std::wstring>) {
            return std::invoke(Member, format, record, args...);
        } else {
            return static_cast<uint32_t>(std::invoke(Member, format, record, args...));
        }
    };
}

const Outcome kNothing{};
constexpr size_t kAreaEnd = 87;  // where the string area of a record with L = 115 ends

struct CodecCase {
    const char* name;
    std::vector<uint8_t> before;
    Operation operation;
    Outcome expected;
    std::optional<std::vector<uint8_t>> after;  // nullopt: the image stays as it was
};

void PrintTo(const CodecCase& c, std::ostream* out) {
    *out << c.name;
}

std::string CaseName(const testing::TestParamInfo<CodecCase>& info) {
    return info.param.name;
}

using F = CEestrFormat;

std::vector<CodecCase> FieldCases() {
    const std::string m62(62, 'M');
    const std::string l29(29, 'L');
    return {
        // Identifiers are stored high byte first.
        {"VidReadsHighByteFirst", StandardRecord(), Call<&F::GetVid>(), 0x1234u, {}},
        {"PidReadsHighByteFirst", StandardRecord(), Call<&F::GetPid>(), 0x5678u, {}},
        {"SetVidWritesHighByteFirst", StandardRecord(), Call<&F::SetVid>(uint16_t{0xABCD}),
         kNothing, StandardRecord().Put(2, {0xAB, 0xCD})},
        {"SetPidWritesHighByteFirst", StandardRecord(), Call<&F::SetPid>(uint16_t{0xABCD}),
         kNothing, StandardRecord().Put(4, {0xAB, 0xCD})},

        // Decoding: three descriptors of 9, 12 and 10 bytes, then zeros.
        {"DecodesManufacturer", StandardRecord(), Call<&F::GetManufacturer>(), L"Trelvik", {}},
        {"DecodesProduct", StandardRecord(), Call<&F::GetProduct>(), L"USB Reader", {}},
        {"DecodesSerialNumber", StandardRecord(), Call<&F::GetSerialNumber>(), L"20240001", {}},
        {"NoLunStringAfterOnlyDescriptors", StandardRecord(), Call<&F::GetLunString>(0u), L"", {}},
        {"LunEntryCarriesItsIndex",
         StandardRecord().Area({Descriptor("Trelvik"), Descriptor("USB Reader"),
                                Descriptor("20240001"), Lun(5, "MS"), Lun(1, "SD")}),
         Call<&F::GetLunString>(5u),
         L"MS",
         {}},
        {"LaterEntryForTheSameLunWins",
         StandardRecord().Area(
             {Descriptor("A"), Descriptor("B"), Descriptor("C"), Lun(1, "SD"), Lun(1, "xD")}),
         Call<&F::GetLunString>(1u),
         L"xD",
         {}},
        {"TextStopsAtFirstZero",
         StandardRecord().Fill(9, kAreaEnd, 0).Area({Entry(8, {"Ab\0Cd\0", 6})}),
         Call<&F::GetManufacturer>(),
         L"Ab",
         {}},
        {"LongDescriptorLengthReadsSixtyTwoBytes",
         StandardRecord().Fill(9, kAreaEnd, 0).Area({Entry(0x50, m62), Descriptor("ABCD")}),
         Call<&F::GetManufacturer>(),
         std::wstring(62, L'M'),
         {}},
        {"LongDescriptorLengthMovesOnSixtyFour",
         StandardRecord().Fill(9, kAreaEnd, 0).Area({Entry(0x50, m62), Descriptor("ABCD")}),
         Call<&F::GetProduct>(),
         L"ABCD",
         {}},

        // Encoding.
        {"SetDescriptorStringsKeepsLunStrings",
         StandardRecord().Area({Descriptor("Trelvik"), Descriptor("USB Reader"),
                                Descriptor("20240001"), Lun(0, "SD")}),
         Call<&F::SetDescriptorStrings>(L"Acme", L"Reader", L"X1"), 1u,
         StandardRecord()
             .Fill(9, kAreaEnd, 0)
             .Area({Descriptor("Acme"), Descriptor("Reader"), Descriptor("X1"), Lun(0, "SD")})},
        {"EmptySerialDropsEveryLaterEntry",
         StandardRecord().Area({Descriptor("Trelvik"), Descriptor("USB Reader"),
                                Descriptor("20240001"), Lun(2, "CF")}),
         Call<&F::SetDescriptorStrings>(L"Trelvik", L"USB Reader", L""), 1u,
         StandardRecord()
             .Fill(9, kAreaEnd, 0)
             .Area({Descriptor("Trelvik"), Descriptor("USB Reader")})},
        {"LunStringGoesAfterTheDescriptors", StandardRecord(), Call<&F::SetLunString>(2u, L"SD/MS"),
         1u, StandardRecord().Put(40, {0x47, 0x03}).Text(42, "SD/MS")},
        {"LunEntriesAreWrittenInLunOrder",
         StandardRecord().Area({Descriptor("Trelvik"), Descriptor("USB Reader"),
                                Descriptor("20240001"), Lun(5, "MS"), Lun(1, "SD")}),
         Call<&F::SetLunString>(3u, L"CF"), 1u,
         StandardRecord().Area({Descriptor("Trelvik"), Descriptor("USB Reader"),
                                Descriptor("20240001"), Lun(1, "SD"), Lun(3, "CF"), Lun(5, "MS")})},
        {"StringsFillingTheAreaExactlyFit", StandardRecord(),
         Call<&F::SetDescriptorStrings>(std::wstring(30, L'A'), std::wstring(30, L'B'),
                                        std::wstring(12, L'C')),
         1u,
         StandardRecord().Area({Descriptor(std::string(30, 'A')), Descriptor(std::string(30, 'B')),
                                Descriptor(std::string(12, 'C'))})},
        {"SixtyTwoByteDescriptorFits", RecordImage(255),
         Call<&F::SetDescriptorStrings>(std::wstring(62, L'M'), L"", L""), 1u,
         RecordImage(255).Put(9, {0x40, 0x03}).Text(11, m62)},
        {"TwentyNineByteLunTextFits", StandardRecord(),
         Call<&F::SetLunString>(1u, std::wstring(29, L'L')), 1u,
         StandardRecord().Put(40, {0x3F, 0x03}).Text(42, l29)},
        // 0x01 ends the list at once when read, yet is not what an encoded area holds.
        {"AreaBeyondTheWorkAreaIsZeroed", RecordImage(255).Fill(9, 227, 0x01),
         Call<&F::SetDescriptorStrings>(L"A", L"B", L"C"), 1u,
         RecordImage(255).Area({Descriptor("A"), Descriptor("B"), Descriptor("C")})},

        // The room check refuses and leaves the record as it was.
        {"RefusesMoreThanTheArea",
         StandardRecord(),
         Call<&F::SetDescriptorStrings>(std::wstring(40, L'A'), std::wstring(40, L'B'), L"C"),
         0u,
         {}},
        {"RefusesDescriptorOverSixtyTwoBytes",
         RecordImage(255),
         Call<&F::SetDescriptorStrings>(std::wstring(63, L'M'), L"P", L"S"),
         0u,
         {}},
        {"RefusesMoreThanTheWorkArea",
         RecordImage(255),
         Call<&F::SetDescriptorStrings>(std::wstring(62, L'A'), std::wstring(62, L'B'), L"CCCCC"),
         0u,
         {}},
        {"RoomCheckCountsLunStringsAnEmptySerialDrops",
         StandardRecord().Area({Descriptor("Trelvik"), Descriptor("USB Reader"),
                                Descriptor("20240001"), Lun(0, l29)}),
         Call<&F::SetDescriptorStrings>(std::wstring(30, L'A'), std::wstring(30, L'B'), L""),
         0u,
         {}},
        {"LunTextOverTwentyNineBytesIsNotWritten",
         StandardRecord(),
         Call<&F::SetLunString>(1u, std::wstring(30, L'L')),
         1u,
         {}},
        {"LunStringThatDoesNotFitIsNotWritten",
         StandardRecord().Area({Descriptor("Trelvik"), Descriptor("USB Reader"),
                                Descriptor("20240001"), Lun(0, l29)}),
         Call<&F::SetLunString>(1u, L"SD/MS/xD/CF/MMC"),
         1u,
         {}},

        // A length below 37 leaves no string area.
        {"ShortLengthReadsEmptyStrings", RecordImage(30), Call<&F::GetManufacturer>(), L"", {}},
        {"ShortLengthRefusesAnyText",
         RecordImage(30),
         Call<&F::SetDescriptorStrings>(L"A", L"", L""),
         0u,
         {}},
        {"ShortLengthTakesEmptyStrings",
         RecordImage(30),
         Call<&F::SetDescriptorStrings>(L"", L"", L""),
         1u,
         {}},
        {"ShortLengthWritesNoLunString",
         RecordImage(30),
         Call<&F::SetLunString>(0u, L"SD"),
         1u,
         {}},

        // Inquiry fields: 8, 16 and 4 bytes at L - 28, L - 20 and L - 4, blank-padded.
        {"InquiryVendorDropsTrailingBlanks",
         StandardRecord().Text(87, "ABC     "),
         Call<&F::GetInquiryVendor>(),
         L"ABC",
         {}},
        {"InquiryVendorIsBlankPadded", StandardRecord(), Call<&F::SetInquiryVendor>(L"ABC"), 1u,
         StandardRecord().Text(87, "ABC     ")},
        {"InquiryProductReads",
         StandardRecord(),
         Call<&F::GetInquiryProduct>(),
         L"Card Reader",
         {}},
        {"InquiryProductIsCutToSixteenBytes", StandardRecord(),
         Call<&F::SetInquiryProduct>(L"ABCDEFGHIJKLMNOPQRST"), 1u,
         StandardRecord().Text(95, "ABCDEFGHIJKLMNOP")},
        {"InquiryRevisionReads", StandardRecord(), Call<&F::GetInquiryRevision>(), L"1.00", {}},
        {"InquiryRevisionIsBlankPadded", StandardRecord(), Call<&F::SetInquiryRevision>(L"2"), 1u,
         StandardRecord().Text(111, "2   ")},
        {"InquiryTextStopsAtFirstZero",
         StandardRecord().Text(87, {"AB\0CD   ", 8}),
         Call<&F::GetInquiryVendor>(),
         L"AB",
         {}},

        // Text passes through the ANSI code page.
        {"DecodesCodePageText",
         StandardRecord().Fill(9, kAreaEnd, 0).Area({Descriptor("Caf\xE9"), Descriptor("\x80")}),
         Call<&F::GetManufacturer>(),
         L"Caf\u00E9",
         {}},
        {"EncodesCodePageText", StandardRecord(),
         Call<&F::SetDescriptorStrings>(L"Caf\u00E9", L"\u20AC", L""), 1u,
         StandardRecord().Fill(9, kAreaEnd, 0).Area({Descriptor("Caf\xE9"), Descriptor("\x80")})},
        // The five bytes the code page leaves undefined: an edit of another string keeps them.
        {"UndefinedCodePageBytesDecodeToTheirControls",
         StandardRecord().Area({Descriptor("Trelvik"), Descriptor("USB Reader"),
                                Descriptor("20240001"), Lun(0, "\x81\x8D\x8F\x90\x9D")}),
         Call<&F::GetLunString>(0u),
         L"\x81\x8D\x8F\x90\x9D",
         {}},
        {"UndefinedCodePageBytesSurviveAnEditOfTheSerial",
         StandardRecord().Area({Descriptor("Trelvik"), Descriptor("USB Reader"),
                                Descriptor("20240001"), Lun(0, "\x81\x8D\x8F\x90\x9D")}),
         Call<&F::SetDescriptorStrings>(L"Trelvik", L"USB Reader", L"X1"), 1u,
         StandardRecord()
             .Fill(9, kAreaEnd, 0)
             .Area({Descriptor("Trelvik"), Descriptor("USB Reader"), Descriptor("X1"),
                    Lun(0, "\x81\x8D\x8F\x90\x9D")})},
        {"CharacterOutsideTheCodePageBecomesQuestionMark", StandardRecord(),
         Call<&F::SetInquiryVendor>(L"\u03A9mega"), 1u, StandardRecord().Text(87, "?mega   ")},

        // Single bytes and bit fields.
        {"ConfigLengthReads", StandardRecord(), Call<&F::GetConfigLength>(), 115u, {}},
        {"ConfigLengthWrites", StandardRecord(), Call<&F::SetConfigLength>(uint8_t{120}), kNothing,
         StandardRecord().Put(8, {120})},
        {"BitsReadThroughTheMask", StandardRecord(), Call<&F::GetBits>(6u, uint8_t{0x80}), 1u, {}},
        {"BitsWriteThroughTheMask", StandardRecord().Put(200, {0xFF}),
         Call<&F::SetBits>(200u, uint8_t{0x30}, uint8_t{2}), kNothing,
         StandardRecord().Put(200, {0xEF})},
        {"BitsReachTheLastByte",
         StandardRecord().Put(255, {0x5A}),
         Call<&F::GetBits>(255u, uint8_t{0xFF}),
         0x5Au,
         {}},
        {"InquiryModeIsTheHighNibble",
         StandardRecord().Put(7, {0x32}),
         Call<&F::GetInquiryMode>(),
         3u,
         {}},
        {"SetInquiryModeKeepsTheLowNibble", StandardRecord(), Call<&F::SetInquiryMode>(uint8_t{3}),
         kNothing, StandardRecord().Put(7, {0x32})},
        {"LunZeroCardByteIsAtL",
         StandardRecord(),
         Call<&F::GetLunCardBits>(0u, uint8_t{0xFF}),
         0x11u,
         {}},
        {"LunThreeCardByteIsAtLPlusSix",
         StandardRecord(),
         Call<&F::GetLunCardBits>(3u, uint8_t{0x7F}),
         0x14u,
         {}},
        {"LunFiveHasNoCardByte",
         StandardRecord(),
         Call<&F::GetLunCardBits>(5u, uint8_t{0xFF}),
         255u,
         {}},
        {"LunFourEnableBitIsAtLPlusTen", StandardRecord(),
         Call<&F::SetLunCardBits>(4u, uint8_t{0x80}, uint8_t{1}), kNothing,
         StandardRecord().Put(125, {0x95})},
        {"LunFiveCardByteIsNotWritten",
         StandardRecord(),
         Call<&F::SetLunCardBits>(5u, uint8_t{0xFF}, uint8_t{0}),
         kNothing,
         {}},
        {"CardBytesWrapAt256", RecordImage(250).Put(4, {0x00}),
         Call<&F::SetLunCardBits>(4u, uint8_t{0xFF}, uint8_t{0x77}), kNothing,
         RecordImage(250).Put(4, {0x77})},
    };
}

// With no record (an empty span) every operation gives its missing value and writes nothing.
std::vector<CodecCase> NoRecordCases() {
    return {
        {"GetVid", {}, Call<&F::GetVid>(), 0xFFFFu, {}},
        {"GetPid", {}, Call<&F::GetPid>(), 0xFFFFu, {}},
        {"SetVid", {}, Call<&F::SetVid>(uint16_t{1}), kNothing, {}},
        {"GetManufacturer", {}, Call<&F::GetManufacturer>(), L"NULL", {}},
        {"GetProduct", {}, Call<&F::GetProduct>(), L"NULL", {}},
        {"GetSerialNumber", {}, Call<&F::GetSerialNumber>(), L"NULL", {}},
        {"SetDescriptorStrings", {}, Call<&F::SetDescriptorStrings>(L"A", L"B", L"C"), 1u, {}},
        {"GetInquiryVendor", {}, Call<&F::GetInquiryVendor>(), L"NULL", {}},
        {"GetInquiryProduct", {}, Call<&F::GetInquiryProduct>(), L"NULL", {}},
        {"GetInquiryRevision", {}, Call<&F::GetInquiryRevision>(), L"NULL", {}},
        {"SetInquiryVendor", {}, Call<&F::SetInquiryVendor>(L"A"), 0u, {}},
        {"SetInquiryProduct", {}, Call<&F::SetInquiryProduct>(L"A"), 0u, {}},
        {"SetInquiryRevision", {}, Call<&F::SetInquiryRevision>(L"A"), 0u, {}},
        {"GetLunString", {}, Call<&F::GetLunString>(0u), L"", {}},
        {"SetLunString", {}, Call<&F::SetLunString>(0u, L"SD"), 1u, {}},
        {"GetConfigLength", {}, Call<&F::GetConfigLength>(), 255u, {}},
        {"GetBits", {}, Call<&F::GetBits>(0u, uint8_t{0xFF}), 255u, {}},
        {"GetInquiryMode", {}, Call<&F::GetInquiryMode>(), 255u, {}},
        {"GetLunCardBits", {}, Call<&F::GetLunCardBits>(0u, uint8_t{0xFF}), 255u, {}},
    };
}

// A damaged length byte or an image that ends inside the record: nothing outside the image is
// read or written, missing fields answer their missing value, and a string entry that runs past
// the image is cut there.
std::vector<CodecCase> OutsideTheImageCases() {
    // An EEPROM-sized image whose length byte was damaged to 0xFF: the string area would reach
    // 226, the inquiry fields 227 to 254.
    auto damaged = [] { return StandardRecord().Truncate(128).Put(8, {0xFF}); };
    // The same L with long entries: the third one runs past the end of the image at 128.
    auto damagedLong = [] {
        return RecordImage(255)
            .Area({Descriptor(std::string(50, 'A')), Descriptor(std::string(50, 'B')),
                   Descriptor(std::string(30, 'C'))})
            .Truncate(128);
    };
    // L = 115: string area 9 to 86; the third entry starts at 73 and states 22 bytes.
    auto overlongSerial = [] {
        return StandardRecord()
            .Area({Descriptor(std::string(30, 'A')), Descriptor(std::string(30, 'B')),
                   Descriptor(std::string(20, 'C'))})
            .Text(87, "TRELVIK ");
    };
    // L = 50: string area 9 to 21, inquiry vendor from 22.
    auto smallArea = [](std::initializer_list<std::vector<uint8_t>> entries) {
        return RecordImage(50).Area(entries).Text(22, "TRELVIK ");
    };
    return {
        {"DamagedLengthDecodesWhatLiesInTheImage",
         damaged(),
         Call<&F::GetManufacturer>(),
         L"Trelvik",
         {}},
        {"DamagedLengthCutsAnEntryAtTheImageEnd",
         damagedLong(),
         Call<&F::GetSerialNumber>(),
         std::wstring(13, L'C'),
         {}},
        {"DamagedLengthRefusesDescriptorStrings",
         damaged(),
         Call<&F::SetDescriptorStrings>(L"A", L"B", L"C"),
         0u,
         {}},
        {"DamagedLengthWritesNoLunString", damaged(), Call<&F::SetLunString>(0u, L"SD"), 1u, {}},
        {"DamagedLengthHasNoInquiryVendor", damaged(), Call<&F::GetInquiryVendor>(), L"NULL", {}},
        {"DamagedLengthHasNoInquiryRevision",
         damaged(),
         Call<&F::GetInquiryRevision>(),
         L"NULL",
         {}},
        {"DamagedLengthRefusesInquiryProduct",
         damaged(),
         Call<&F::SetInquiryProduct>(L"X"),
         0u,
         {}},
        {"DamagedLengthLunZeroCardByteIsOutside",
         damaged(),
         Call<&F::GetLunCardBits>(0u, uint8_t{0xFF}),
         255u,
         {}},
        {"DamagedLengthLunZeroCardByteIsNotWritten",
         damaged(),
         Call<&F::SetLunCardBits>(0u, uint8_t{0xFF}, uint8_t{0}),
         kNothing,
         {}},
        {"DamagedLengthLunOneCardByteWrapsToTheStart",
         damaged(),
         Call<&F::GetLunCardBits>(1u, uint8_t{0xFF}),
         0x55u,
         {}},

        {"ShortImageReadsTheFieldsItHolds",
         StandardRecord().Truncate(100),
         Call<&F::GetInquiryVendor>(),
         L"TRELVIK",
         {}},
        {"ShortImageHasNoCutField",
         StandardRecord().Truncate(100),
         Call<&F::GetInquiryProduct>(),
         L"NULL",
         {}},
        {"ShortImageRefusesACutField",
         StandardRecord().Truncate(100),
         Call<&F::SetInquiryRevision>(L"2"),
         0u,
         {}},
        {"ShortImageStillTakesStringsThatFit", StandardRecord().Truncate(100),
         Call<&F::SetDescriptorStrings>(L"A", L"B", L"C"), 1u,
         StandardRecord()
             .Fill(9, kAreaEnd, 0)
             .Area({Descriptor("A"), Descriptor("B"), Descriptor("C")})
             .Truncate(100)},
        {"ShortImageHasNoCardBytes",
         StandardRecord().Truncate(100),
         Call<&F::GetLunCardBits>(0u, uint8_t{0xFF}),
         255u,
         {}},
        {"ShortImageCardBytesAreNotWritten",
         StandardRecord().Truncate(100),
         Call<&F::SetLunCardBits>(2u, uint8_t{0xFF}, uint8_t{0}),
         kNothing,
         {}},
        {"BitsPastTheImageReadMissing",
         StandardRecord().Truncate(100),
         Call<&F::GetBits>(100u, uint8_t{0xFF}),
         255u,
         {}},
        {"BitsPastTheImageAreNotWritten",
         StandardRecord().Truncate(100),
         Call<&F::SetBits>(100u, uint8_t{0xFF}, uint8_t{0}),
         kNothing,
         {}},
        {"ImageEndingAtTheAreaReadsEmptyStrings",
         StandardRecord().Truncate(9),
         Call<&F::GetManufacturer>(),
         L"",
         {}},
        {"ImageEndingInTheAreaRefusesStrings",
         StandardRecord().Truncate(40),
         Call<&F::SetDescriptorStrings>(L"A", L"B", L"C"),
         0u,
         {}},
        {"ImageWithoutLengthByteHasNoStrings",
         StandardRecord().Truncate(8),
         Call<&F::GetManufacturer>(),
         L"NULL",
         {}},
        {"ImageWithoutLengthByteRefusesStrings",
         StandardRecord().Truncate(8),
         Call<&F::SetDescriptorStrings>(L"", L"", L""),
         0u,
         {}},
        {"ImageWithoutLengthByteHasNoLength",
         StandardRecord().Truncate(8),
         Call<&F::GetConfigLength>(),
         255u,
         {}},
        {"ImageWithoutLengthByteKeepsIt",
         StandardRecord().Truncate(8),
         Call<&F::SetConfigLength>(uint8_t{1}),
         kNothing,
         {}},
        {"ImageWithoutLengthByteStillHasTheMode",
         StandardRecord().Truncate(8),
         Call<&F::GetInquiryMode>(),
         15u,
         {}},
        {"ImageCutInsideVidReadsMissing",
         StandardRecord().Truncate(3),
         Call<&F::GetVid>(),
         0xFFFFu,
         {}},
        {"ImageCutInsidePidKeepsIt",
         StandardRecord().Truncate(5),
         Call<&F::SetPid>(uint16_t{0}),
         kNothing,
         {}},

        // An entry is read for the length it states, into the inquiry fields if need be.
        {"LunEntryRunsOnPastTheArea",
         smallArea({Descriptor("A"), Descriptor("B"), Descriptor("C"), Lun(1, "ABCDEF")}),
         Call<&F::GetLunString>(1u),
         L"ABTREL",
         {}},
        {"LunEntryStartingOnTheLastAreaByteReadsOn",
         smallArea({Descriptor("A"), Descriptor("B"), Descriptor("CDEF"), Lun(2, "X")}),
         Call<&F::GetLunString>(2u),
         L"R",
         {}},
        {"DescriptorRunsOnPastTheArea",
         smallArea({Entry(0x50, std::string(62, 'M'))}),
         Call<&F::GetManufacturer>(),
         std::wstring(11, L'M') + L"TRELVIK " + std::wstring(43, L'M'),
         {}},
        // A serial number entry of 22 bytes where 14 are left: it runs 8 bytes into the inquiry
        // vendor. Decoded whole, it no longer fits on re-encoding, so an edit that changes
        // nothing (LUN 1 has no string) leaves the record as it is.
        {"SerialRunningIntoTheInquiryFieldsDecodesWhole",
         overlongSerial(),
         Call<&F::GetSerialNumber>(),
         std::wstring(12, L'C') + L"TRELVIK ",
         {}},
        {"SerialRunningIntoTheInquiryFieldsKeepsItsLengthOnALunEdit",
         overlongSerial(),
         Call<&F::SetLunString>(1u, L""),
         1u,
         {}},
    };
}

class RecordCodec : public testing::TestWithParam<CodecCase> {};

TEST_P(RecordCodec, AnswersAndLeavesTheExpectedImage) {
    const CodecCase& c = GetParam();
    // A fresh block of exactly the image's size, so that any access past it is caught.
    std::vector<uint8_t> image(c.before);
    CEestrFormat format;
    EXPECT_EQ(c.operation(format, image), c.expected);
    EXPECT_TRUE(SameBytes(image, c.after.value_or(c.before)));
}

INSTANTIATE_TEST_SUITE_P(Fields, RecordCodec, testing::ValuesIn(FieldCases()), CaseName);
INSTANTIATE_TEST_SUITE_P(NoRecord, RecordCodec, testing::ValuesIn(NoRecordCases()), CaseName);
INSTANTIATE_TEST_SUITE_P(OutsideTheImage, RecordCodec, testing::ValuesIn(OutsideTheImageCases()),
                         CaseName);

// The cache is rebuilt from each record: nothing of an earlier record survives into the next.
TEST(RecordCodecCache, EachDecodeStartsFromTheRecordAlone) {
    CEestrFormat format;
    std::vector<uint8_t> withLun = StandardRecord().Area(
        {Descriptor("Trelvik"), Descriptor("USB Reader"), Descriptor("20240001"), Lun(4, "SD")});
    std::vector<uint8_t> plain = StandardRecord();
    ASSERT_EQ(format.GetLunString(withLun, 4), L"SD");
    EXPECT_EQ(format.GetLunString(plain, 4), L"");
    EXPECT_TRUE(format.SetLunString(plain, 0, L"CF"));
    EXPECT_TRUE(SameBytes(plain, StandardRecord().Put(40, {0x04, 0x03}).Text(42, "CF")));
}

}  // namespace
