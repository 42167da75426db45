// Where the EEPROM and EFUSE classes keep their identifiers and bit fields, and what makes an
// image valid for each.
#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "core/BuildTarget.h"
#include "targets/Targets.h"

namespace {

// Offsets of the two bytes in the image, not their values. {3, 2} means the low byte is at 3 and
// the high byte at 2, so the identifier is stored high byte first.
struct Word {
    uint32_t low, high;
};

// One target class with the image size it works on and the places of its two identifiers.
struct LayoutCase {
    const char* name;
    uint32_t targetCode;
    size_t imageSize;
    Word vid, pid;
};

void PrintTo(const LayoutCase& c, std::ostream* out) {
    *out << c.name;
}

class IdentifierLayoutTest : public ::testing::TestWithParam<LayoutCase> {};

// Neighbouring bytes differ by 3 and no value repeats within 256 bytes, so reading from a wrong
// offset gives a wrong identifier. Bytes 0 and 1 are 0x10 and 0x13, which the USB EFUSE class
// reads as 0x1310.
std::vector<uint8_t> Pattern(size_t size) {
    std::vector<uint8_t> image(size);
    for (size_t i = 0; i < size; ++i) {
        image[i] = static_cast<uint8_t>(0x10 + i * 3);
    }
    return image;
}

TEST_P(IdentifierLayoutTest, GetAndSetTheTwoBytesOfEachIdentifier) {
    const LayoutCase& c = GetParam();
    std::unique_ptr<CDevTypeInfo> target = trelvik::MakeDevTypeInfo(c.targetCode);
    ASSERT_NE(target, nullptr);
    std::vector<uint8_t> image = Pattern(c.imageSize);

    EXPECT_EQ(target->GetVid(image), image[c.vid.high] << 8 | image[c.vid.low]);
    EXPECT_EQ(target->GetPid(image), image[c.pid.high] << 8 | image[c.pid.low]);

    // The setters are checked against the whole image, which shows that they change their two
    // bytes and nothing else.
    std::vector<uint8_t> expected = image;
    expected[c.vid.low] = 0xCD;
    expected[c.vid.high] = 0xAB;
    target->SetVid(image, 0xABCD);
    EXPECT_EQ(image, expected);
    expected[c.pid.low] = 0x34;
    expected[c.pid.high] = 0x12;
    target->SetPid(image, 0x1234);
    EXPECT_EQ(image, expected);
    EXPECT_EQ(target->GetVid(image), 0xABCD);
    EXPECT_EQ(target->GetPid(image), 0x1234);

    // An empty image is a permitted argument: the getters answer 0xFFFF, and the setters neither
    // write nor make the image grow.
    std::vector<uint8_t> none;
    EXPECT_EQ(target->GetVid(none), 0xFFFF);
    EXPECT_EQ(target->GetPid(none), 0xFFFF);
    target->SetVid(none, 1);
    target->SetPid(none, 1);
    EXPECT_TRUE(none.empty());
}

TEST_P(IdentifierLayoutTest, BitFieldsAddressTheByteAtTheOffset) {
    const LayoutCase& c = GetParam();
    std::unique_ptr<CDevTypeInfo> target = trelvik::MakeDevTypeInfo(c.targetCode);
    std::vector<uint8_t> image(c.imageSize, 0xFF);
    const uint32_t last = static_cast<uint32_t>(c.imageSize - 1);
    // The value is given unshifted and moved to the lowest bit of the mask: 2 becomes 0x20, and
    // 0xFF with the bits of 0x30 cleared is 0xCF, which together make 0xEF.
    target->SetBits(image, last, 0x30, 2);
    EXPECT_EQ(image[last], 0xEF);
    EXPECT_EQ(target->GetBits(image, last, 0x30), 2);
    // Putting the one changed byte back lets the next line compare the complete image.
    image[last] = 0xFF;
    EXPECT_EQ(image, std::vector<uint8_t>(c.imageSize, 0xFF)) << "no other byte changed";
    // Past the image nothing is touched.
    target->SetBits(image, last + 1, 0xFF, 0);
    // The comparison includes the length, so it also shows that the image was not extended to
    // reach the offset.
    EXPECT_EQ(image, std::vector<uint8_t>(c.imageSize, 0xFF));
}

using trelvik::kTargetEepromPcie;
using trelvik::kTargetEepromUsb;
using trelvik::kTargetEfusePcie;
using trelvik::kTargetEfuseUsb;

INSTANTIATE_TEST_SUITE_P(Classes, IdentifierLayoutTest,
                         ::testing::Values(
                             // The record at byte 0 holds both identifiers high byte first.
                             LayoutCase{"EepromUsb", kTargetEepromUsb, 128, {3, 2}, {5, 4}},
                             // The first bytes of the first four 4-byte entries.
                             LayoutCase{"EepromPcie", kTargetEepromPcie, 128, {4, 8}, {12, 16}},
                             LayoutCase{"EfuseUsb", kTargetEfuseUsb, 16, {0, 1}, {2, 3}},
                             LayoutCase{"EfusePcie", kTargetEfusePcie, 8, {1, 2}, {3, 4}}),
                         [](const auto& info) { return std::string(info.param.name); });

struct ValidityCase {
    uint32_t targetCode;
    std::vector<uint8_t> image;
    bool valid;
};

TEST(ImageValidityTest, EachClassKnowsItsImages) {
    // USB EEPROM images are judged by the word in their first two bytes, PCIe EEPROM images by
    // their leading bytes and a minimum length. For EFUSE images only the exact size counts: 16
    // zero bytes pass, 17 bytes of 0xFF do not.
    std::vector<ValidityCase> cases = {
        {kTargetEepromUsb, {0x10, 0x0A}, true},
        {kTargetEepromUsb, {0x10, 0x0B}, false},
        {kTargetEepromUsb, {0x08}, false},
        {kTargetEepromUsb, {}, false},
        {kTargetEepromPcie, {0x0C, 0x00, 0x0C, 0xAA}, true},
        {kTargetEepromPcie, {0x0C, 0x00, 0x0C}, false},
        {kTargetEepromPcie, {0x0C, 0x00, 0x0C, 0xAB, 0x00}, false},
        {kTargetEepromPcie, {0x10, 0x0A, 0x00, 0x00}, false},
        {kTargetEfuseUsb, std::vector<uint8_t>(16, 0x00), true},
        {kTargetEfuseUsb, std::vector<uint8_t>(17, 0xFF), false},
        {kTargetEfuseUsb, std::vector<uint8_t>(8, 0xFF), false},
        {kTargetEfusePcie, std::vector<uint8_t>(8, 0x5A), true},
        {kTargetEfusePcie, std::vector<uint8_t>(16, 0xFF), false},
        {kTargetEfusePcie, {}, false},
    };
    // The format words a USB EEPROM accepts, stored high byte first: 0x0807 becomes 0x08, 0x07.
    for (uint16_t word : {0x0807, 0x0809, 0x080B, 0x1006, 0x1008, 0x100A}) {
        std::vector<uint8_t> image(128, 0x00);
        image[0] = static_cast<uint8_t>(word >> 8);
        image[1] = static_cast<uint8_t>(word & 0xFF);
        cases.push_back({kTargetEepromUsb, image, true});
        // Flipping the lowest bit leads to a word outside the list in each case, such as 0x0807 to
        // 0x0806. The valid case pushed before holds its own copy and is not affected.
        image[1] ^= 0x01;
        cases.push_back({kTargetEepromUsb, image, false});
    }
    for (const ValidityCase& c : cases) {
        std::unique_ptr<CDevTypeInfo> target = trelvik::MakeDevTypeInfo(c.targetCode);
        target->ImageData = c.image;
        EXPECT_EQ(target->CheckImage(target->ImageData), c.valid)
            << c.targetCode << " " << ::testing::PrintToString(c.image);
        EXPECT_FALSE(target->ImageRecord) << "no record is located in these images";
    }
}

TEST(ImageStringsTest, TargetsWithoutStringsAcceptAndChangeNothing) {
    // For these classes SetDescriptorStrings returns true without storing anything, so a caller
    // cannot take true as proof that the image now carries the strings.
    for (uint32_t code : {kTargetEepromPcie, kTargetEfuseUsb, kTargetEfusePcie}) {
        std::unique_ptr<CDevTypeInfo> target = trelvik::MakeDevTypeInfo(code);
        std::vector<uint8_t> image = Pattern(128);
        const std::vector<uint8_t> before = image;
        EXPECT_TRUE(target->SetDescriptorStrings(image, L"Maker", L"Reader", L"1")) << code;
        EXPECT_EQ(image, before);
        EXPECT_EQ(target->GetManufacturer(image), L"NULL");
        EXPECT_EQ(target->GetProduct(image), L"NULL");
        EXPECT_EQ(target->GetSerialNumber(image), L"NULL");
        EXPECT_EQ(target->GetInquiryVendor(image), L"NULL");
        EXPECT_EQ(target->GetLunString(image, 0), L"");
        // 255 is the answer for an image without a configuration length, while the text getters
        // above return the word NULL or an empty string.
        EXPECT_EQ(target->GetConfigLength(image), 255);
    }
}

TEST(ImageStringsTest, UsbEepromCarriesTheRecordAtByteZero) {
    CEepromInfo_USB target;
    LoadDefaultImage(target, 2382);
    ASSERT_EQ(target.ImageSize(), 128U);
    // An assertion, because the string calls below work on the record inside this image.
    ASSERT_TRUE(target.CheckImage(target.ImageData));
    // The configuration length is byte 8 of the image, as the record begins at offset 0.
    EXPECT_EQ(target.GetConfigLength(target.ImageData), target.ImageData[8]);
    ASSERT_TRUE(target.SetDescriptorStrings(target.ImageData, L"Maker", L"Reader", L"42"));
    EXPECT_EQ(target.GetManufacturer(target.ImageData), L"Maker");
    EXPECT_EQ(target.GetProduct(target.ImageData), L"Reader");
    EXPECT_EQ(target.GetSerialNumber(target.ImageData), L"42");
    ASSERT_TRUE(target.SetInquiryVendor(target.ImageData, L"Vendor"));
    EXPECT_EQ(target.GetInquiryVendor(target.ImageData), L"Vendor");
    target.SetInquiryMode(target.ImageData, 3);
    EXPECT_EQ(target.GetInquiryMode(target.ImageData), 3);
    // The mode occupies the upper four bits of byte 7, so 3 is stored as 0x30 beside whatever the
    // lower four bits hold.
    EXPECT_EQ(target.ImageData[7] >> 4, 3);
    // The record shares its first two bytes with the format word, so an edit that touched them
    // would make the image invalid.
    EXPECT_TRUE(target.CheckImage(target.ImageData)) << "the format word is untouched";
}

}  // namespace
