// The target object: factory, the defaults of operations a class does not have, default images
// and the property-bit routing.
#include <gtest/gtest.h>

#include <typeinfo>

#include "core/BuildTarget.h"
#include "core/Reports.h"
#include "core/StringTable.h"
#include "device/RebindDriver.h"
#include "targets/BitField.h"
#include "targets/Targets.h"
#include "tests/support/RecordingDialog.h"
#include "tests/support/SimFixture.h"

namespace {

using trelvik::testing::PostedMessage;
using trelvik::testing::RecordingDialog;

struct FactoryCase {
    uint32_t targetCode;
    // A type_info cannot be copied, so a reference is kept. The objects that typeid names live
    // until the program ends, so it cannot dangle.
    const std::type_info& expected;
};

TEST(Factory, MakesTheClassOfEveryTargetCode) {
    const FactoryCase cases[] = {
        {255, typeid(CEfuseInfo_USB)},          {511, typeid(CEfuseInfo_PCIE)},
        {65791, typeid(CFlashInfo_USB)},        {66047, typeid(CFlashInfo_PCIE)},
        {131327, typeid(CEepromInfo_USB)},      {131583, typeid(CEepromInfo_PCIE)},
        {196863, typeid(CSerialFlashInfo_USB)}, {197119, typeid(CSerialFlashInfo_PCIE)},
    };
    for (const FactoryCase& c : cases) {
        std::unique_ptr<CDevTypeInfo> object = trelvik::MakeDevTypeInfo(c.targetCode);
        ASSERT_NE(object, nullptr) << c.targetCode;
        EXPECT_EQ(typeid(*object), c.expected) << c.targetCode;
        EXPECT_TRUE(object->ImageData.empty());
        EXPECT_TRUE(object->FileData.empty());
        EXPECT_FALSE(object->ImageRecord || object->FileRecord);
        EXPECT_TRUE(object->ImagePath.empty() && object->FilePath.empty());
        EXPECT_FALSE(trelvik::DeviceChainOf(*object).IsLibraryLoaded());
        // The object describes the kind and bus it was made for.
        EXPECT_EQ(trelvik::MakeTargetCode(object->Kind().storage, object->Kind().bus),
                  c.targetCode);
        EXPECT_EQ(object->Kind().bus, object->Bus()) << c.targetCode;
    }
}

// What a target's description says must be what the target does: the refusal of a file it
// cannot load, and whether its record carries the serial string.
TEST(Factory, EveryKindsDescriptionAgreesWithItsTarget) {
    for (uint32_t code : {255U, 511U, 65791U, 66047U, 131327U, 131583U, 196863U, 197119U}) {
        std::unique_ptr<CDevTypeInfo> object = trelvik::MakeDevTypeInfo(code);
        const trelvik::TargetKind& kind = object->Kind();
        g_dwErrorCode = 0;
        EXPECT_EQ(object->DownloadFile(L"/nonexistent/x.bin"), 0U);
        if (g_dwErrorCode != ids::kNotSupport) {
            EXPECT_EQ(g_dwErrorCode, kind.loadFailureId) << code;
        } else {
            EXPECT_FALSE(kind.keepsBackups) << code << ": a kind that writes no file keeps none";
        }
        g_dwErrorCode = 0;
        // Only a record with descriptor strings keeps a serial that is set in it. The kinds with
        // an embedded default image show it on that image.
        uint32_t id = 0;
        for (int32_t chip = 0; chip <= 5 && id == 0; ++chip) {
            id = trelvik::DefaultImageIdFor(
                trelvik::MakeDefaultImageKey(kind.storage, kind.bus, chip), 0);
        }
        if (id != 0) {
            LoadDefaultImage(*object, id);
            std::vector<uint8_t> image = object->ImageData;
            ASSERT_FALSE(image.empty()) << code;
            const bool set = object->SetDescriptorStrings(image, L"M", L"P", L"S1");
            EXPECT_EQ(set && object->GetSerialNumber(image) == L"S1", kind.hasStrings) << code;
        }
    }
    g_dwErrorCode = 0;
}

TEST(Factory, OtherCodesMakeNoObject) {
    // Most of these are near misses: 254 and 256 lie on either side of 255, 0x100FE is one below a
    // valid code, 0x400FF is one kind past the last and 0x102FF one bus step past PCIE.
    for (uint32_t code : {0U, 254U, 256U, 0x100FEU, 0x400FFU, 0x102FFU, 0xFFFFFFFFU}) {
        EXPECT_EQ(trelvik::MakeDevTypeInfo(code), nullptr) << code;
    }
}

TEST(Factory, CreateAndReleaseFollowTheBuildTarget) {
    // The global already holds an object when CreateDevTypeInfo runs. Afterwards its class must be
    // the one the factory makes for the build's own code.
    g_pDevTypeInfo = std::make_unique<CSerialFlashInfo_PCIE>();
    CreateDevTypeInfo();
    ASSERT_NE(g_pDevTypeInfo, nullptr);
    EXPECT_EQ(typeid(*g_pDevTypeInfo).hash_code(),
              typeid(*trelvik::MakeDevTypeInfo(trelvik::BuildTargetCode())).hash_code());
    ASSERT_NE(g_pSystemServices, nullptr);
    // Only a 32-bit build on 64-bit Windows runs in emulation.
    EXPECT_EQ(g_pSystemServices->is32BitEmulation,
              trelvik::testing::SimFixture::DriverToolForm() == "64bitrelease" ? 1 : 0);
    // Release drops both globals that the creation filled, the target object and the system
    // services.
    ReleaseDevTypeInfo();
    EXPECT_EQ(g_pDevTypeInfo, nullptr);
    EXPECT_EQ(g_pSystemServices, nullptr);
}

// Classes that keep every default: each device operation is "Not Support!".
class DefaultOperations : public ::testing::TestWithParam<uint32_t> {
  protected:
    void SetUp() override {
        // The error code is a global that outlives the test, so it is cleared here and again in
        // TearDown.
        g_dwErrorCode = 0;
        target_ = trelvik::MakeDevTypeInfo(GetParam());
        ASSERT_NE(target_, nullptr);
    }
    void TearDown() override { g_dwErrorCode = 0; }
    std::unique_ptr<CDevTypeInfo> target_;
};

TEST_P(DefaultOperations, DeviceOperationsReportNotSupportThroughTheNotifyRule) {
    using Operation = uint32_t (CDevTypeInfo::*)();
    for (Operation op : {&CDevTypeInfo::Read, &CDevTypeInfo::Erase, &CDevTypeInfo::Update,
                         &CDevTypeInfo::Download}) {
        g_dwErrorCode = 0;
        EXPECT_EQ(((*target_).*op)(), 0U);
        EXPECT_EQ(g_dwErrorCode, ids::kNotSupport);

        RecordingDialog dialog;
        dialog.Watch(*target_);
        g_dwErrorCode = 0;
        EXPECT_EQ(((*target_).*op)(), 0U);
        EXPECT_EQ(dialog.Messages(),
                  (std::vector<PostedMessage>{{WM_OP_FAILED, ids::kNotSupport}}));
        EXPECT_EQ(g_dwErrorCode, 0U);
    }
}

TEST_P(DefaultOperations, FileOperationsRecordNotSupportWithoutAMessage) {
    RecordingDialog dialog;
    dialog.Watch(*target_);
    EXPECT_EQ(target_->DownloadFile(L"/nonexistent/x.bin"), 0U);
    EXPECT_EQ(g_dwErrorCode, ids::kNotSupport);
    g_dwErrorCode = 0;
    EXPECT_EQ(target_->ReadToFile(L"/tmp/never-written.bin"), 0U);
    EXPECT_EQ(g_dwErrorCode, ids::kNotSupport);
    EXPECT_TRUE(dialog.Messages().empty());
}

TEST_P(DefaultOperations, GettersAnswerMissingValuesAndSettersChangeNothing) {
    std::vector<uint8_t> image(256, 0x5A);
    // The setters have mostly no result to check, so one comparison with this copy at the end
    // covers them all.
    const std::vector<uint8_t> before = image;
    CDevTypeInfo& t = *target_;
    // The answer for a missing value depends on the type: 0xFFFF for the two ids, the text NULL
    // for descriptor and inquiry strings, an empty string for a LUN and 255 for single bytes.
    EXPECT_EQ(t.GetVid(image), 0xFFFF);
    EXPECT_EQ(t.GetPid(image), 0xFFFF);
    EXPECT_EQ(t.GetManufacturer(image), L"NULL");
    EXPECT_EQ(t.GetProduct(image), L"NULL");
    EXPECT_EQ(t.GetSerialNumber(image), L"NULL");
    EXPECT_EQ(t.GetInquiryVendor(image), L"NULL");
    EXPECT_EQ(t.GetInquiryProduct(image), L"NULL");
    EXPECT_EQ(t.GetInquiryRevision(image), L"NULL");
    EXPECT_EQ(t.GetLunString(image, 0), L"");
    EXPECT_EQ(t.GetConfigLength(image), 255);
    EXPECT_EQ(t.GetBits(image, 3, 0x0F), 255);
    EXPECT_EQ(t.GetInquiryMode(image), 255);
    EXPECT_EQ(t.GetLunCardBits(image, 1, 0x80), 255);
    EXPECT_EQ(t.GetBitsBefore(image, 3, 0x0F), 255);
    EXPECT_FALSE(t.CheckImage(image));

    t.SetVid(image, 0x1234);
    t.SetPid(image, 0x1234);
    EXPECT_FALSE(t.SetDescriptorStrings(image, L"a", L"b", L"c"));
    EXPECT_FALSE(t.SetInquiryVendor(image, L"x"));
    EXPECT_FALSE(t.SetInquiryProduct(image, L"x"));
    EXPECT_FALSE(t.SetInquiryRevision(image, L"x"));
    EXPECT_FALSE(t.SetLunString(image, 0, L"x"));
    t.SetConfigLength(image, 1);
    t.SetBits(image, 3, 0xFF, 0);
    t.SetInquiryMode(image, 1);
    t.SetLunCardBits(image, 1, 0xFF, 0);
    t.SetBitsBefore(image, 3, 0xFF, 0);
    EXPECT_EQ(image, before);
}

INSTANTIATE_TEST_SUITE_P(TargetsWithoutOverrides, DefaultOperations,
                         ::testing::Values(trelvik::kTargetFlashPcie,
                                           trelvik::kTargetSerialFlashUsb,
                                           trelvik::kTargetSerialFlashPcie));

TEST(DefaultImage, IdFollowsKindBusAndChipFamily) {
    struct Case {
        int32_t kind, bus, chip;
        uint32_t id;
    };
    // An id of 0 means that the combination has no default image. For kind 2 on bus 0, chip 1 has
    // its own image while chips 2 to 4 share 2382; kinds 1 and 3 have none in the combinations
    // tried.
    const Case cases[] = {
        {0, 0, 2, 2182}, {0, 0, 3, 2183}, {0, 1, 5, 2209}, {2, 0, 1, 2381}, {2, 0, 2, 2382},
        {2, 0, 3, 2382}, {2, 0, 4, 2382}, {2, 1, 5, 2409}, {2, 0, 0, 0},    {2, 0, 5, 0},
        {0, 0, 4, 0},    {0, 1, 2, 0},    {1, 0, 4, 0},    {1, 1, 5, 0},    {3, 0, 4, 0},
    };
    for (const Case& c : cases) {
        uint32_t key = trelvik::MakeDefaultImageKey(c.kind, c.bus, c.chip);
        EXPECT_EQ(trelvik::DefaultImageIdFor(key, 0), c.id)
            << c.kind << "/" << c.bus << "/" << c.chip;
        EXPECT_EQ(trelvik::DefaultImageIdFor(key, 2), c.id);
        EXPECT_EQ(trelvik::DefaultImageIdFor(key, 1), 0U) << "variant 1 never has a default image";
    }
}

TEST(DefaultImage, EmbeddedImagesHaveTheirSizesAndLayouts) {
    struct Case {
        uint32_t id;
        size_t size;
    };
    for (Case c : {Case{2182, 16}, Case{2183, 16}, Case{2209, 8}, Case{2381, 128}, Case{2382, 128},
                   Case{2409, 128}}) {
        // A new target for each id, so that a load that did nothing would show as size 0 and not
        // as the size of the previous image.
        CFlashInfo_USB target;
        LoadDefaultImage(target, c.id);
        EXPECT_EQ(target.ImageSize(), c.size) << c.id;
    }
    CFlashInfo_USB target;
    LoadDefaultImage(target, 2382);
    EXPECT_EQ(target.ImageData[0], 0x10);  // a valid USB EEPROM format word
    EXPECT_EQ(target.ImageData[1], 0x0A);
    LoadDefaultImage(target, 2409);
    EXPECT_EQ((std::vector<uint8_t>(target.ImageData.begin(), target.ImageData.begin() + 4)),
              (std::vector<uint8_t>{0x0C, 0x00, 0x0C, 0xAA}));
}

TEST(DefaultImage, LoadReplacesTheImageAndForgetsTheRecord) {
    CFlashInfo_USB target;
    // The old image is far larger than the 8 bytes of the new one, so the size check shows that it
    // was replaced and not overwritten at its start.
    target.ImageData.assign(0x10000, 0x11);
    target.ImageRecord = 0xFF00;
    LoadDefaultImage(target, 2209);
    EXPECT_EQ(target.ImageSize(), 8U);
    EXPECT_FALSE(target.ImageRecord);

    LoadDefaultImage(target, 4242);  // no such resource: nothing changes
    EXPECT_EQ(target.ImageSize(), 8U);
}

TEST(DefaultImage, PrepareWithoutADefaultFillsTheExistingImage) {
    ASSERT_EQ(GetDefaultImageId(), 0U) << "this test assumes a build without a default image";
    CFlashInfo_USB target;
    PrepareDefaultImage(target);
    EXPECT_TRUE(target.ImageData.empty()) << "nothing is allocated when there is no image";
    // The size of 300 is kept and each byte becomes 0xFF: without a default image the buffer is
    // blanked, not resized.
    target.ImageData.assign(300, 0x12);
    PrepareDefaultImage(target);
    EXPECT_EQ(target.ImageData, std::vector<uint8_t>(300, 0xFF));
}

TEST(BitField, ShiftsByTheLowestSetBitOfTheMask) {
    struct Case {
        uint8_t byte, mask, value, afterSet, get;
    };
    // First row: mask 0x30 starts at bit 4, so 2 becomes 0x20, the bits outside the mask keep
    // 0xCF, and the result is 0xEF. A value too wide for its mask is cut: 7 under 0x30 stores 0x30
    // and reads back as 3. An empty mask changes nothing and reads as 0.
    const Case cases[] = {
        {0xFF, 0x30, 2, 0xEF, 2},       {0x00, 0x80, 1, 0x80, 1}, {0x80, 0x80, 0, 0x00, 0},
        {0xA5, 0x0F, 0x3, 0xA3, 3},     {0x00, 0x30, 7, 0x30, 3}, {0x5A, 0x00, 0xFF, 0x5A, 0},
        {0x00, 0xFF, 0x12, 0x12, 0x12}, {0x01, 0x06, 3, 0x07, 3},
    };
    for (const Case& c : cases) {
        uint8_t after = trelvik::SetBitField(c.byte, c.mask, c.value);
        EXPECT_EQ(after, c.afterSet) << int(c.byte) << "/" << int(c.mask);
        EXPECT_EQ(trelvik::GetBitField(after, c.mask), c.get);
    }
}

// A target whose record is the whole image with its length byte at 8, to watch the routing.
class PlainRecordTarget : public CDevTypeInfo {
  public:
    PlainRecordTarget() : CDevTypeInfo(trelvik::kSerialFlash, trelvik::kUsb) {}
    uint8_t GetConfigLength(ConstBytes buf) override { return buf.size() > 8 ? buf[8] : 255; }
    uint8_t GetBits(ConstBytes buf, uint32_t offset, uint8_t mask) override {
        return offset < buf.size() ? trelvik::GetBitField(buf[offset], mask) : 255;
    }
    void SetBits(Bytes buf, uint32_t offset, uint8_t mask, uint8_t value) override {
        if (offset < buf.size()) {
            buf[offset] = trelvik::SetBitField(buf[offset], mask, value);
        }
    }
    uint8_t GetBitsBefore(ConstBytes buf, uint32_t distance, uint8_t mask) override {
        lastBefore = distance;
        return GetBits(buf, 200 - distance, mask);
    }
    void SetBitsBefore(Bytes buf, uint32_t distance, uint8_t mask, uint8_t value) override {
        lastBefore = distance;
        SetBits(buf, 200 - distance, mask, value);
    }
    uint32_t lastBefore = 0;
};

TEST(PropertyBits, AddressModeChoosesTheBase) {
    auto owned = std::make_unique<PlainRecordTarget>();
    // The global takes ownership in the next line. This plain pointer stays usable for looking
    // into the object until the reset at the end of the test.
    PlainRecordTarget* target = owned.get();
    g_pDevTypeInfo = std::move(owned);
    EXPECT_EQ(GetPropertyBits(0x73, 3, 0xFF), 255) << "no device image yet";

    target->ImageData.assign(256, 0);
    // With 115 in the length byte, offset 3 lands on index 118. The bytes at 3, 118 and 190
    // differ, so each result tells which base was used.
    target->ImageData[8] = 115;
    target->ImageData[118] = 0x5C;
    target->ImageData[3] = 0x07;
    target->ImageData[190] = 0xA0;

    EXPECT_EQ(GetPropertyBits(0x73, 3, 0xF0), 0x5);  // counts from the length byte
    EXPECT_EQ(GetPropertyBits(0x00, 3, 0xFF), 0x07);
    // Counted back from 200, distance 10 is index 190. There 0xA0 under mask 0xE0 is shifted down
    // by 5 bits and gives 5.
    EXPECT_EQ(GetPropertyBits(0xC9, 10, 0xE0), 0x5);
    EXPECT_EQ(GetPropertyBits(0xCA, 10, 0xE0), 0x5);
    EXPECT_EQ(target->lastBefore, 10U);

    // Only the low half changes: 0x5C keeps its 5 and takes the 9, giving 0x59.
    SetPropertyBits(0x73, 3, 0x0F, 0x9);
    EXPECT_EQ(target->ImageData[118], 0x59);
    SetPropertyBits(0xCA, 20, 0x01, 1);
    EXPECT_EQ(target->ImageData[180], 0x01);
    // Mode 0x41 counts from the start of the image, as 0x00 does: bit 3 is added to the 0x07 at
    // index 3, giving 0x0F.
    SetPropertyBits(0x41, 3, 0x08, 1);
    EXPECT_EQ(target->ImageData[3], 0x0F);
    g_pDevTypeInfo.reset();
}

TEST(ImageAccessors, AnswerMissingValuesWithoutAnImage) {
    // The object exists but both its images are empty; after the reset below there is no object
    // either, and the accessor must still answer.
    g_pDevTypeInfo = trelvik::MakeDevTypeInfo(trelvik::kTargetFlashUsb);
    EXPECT_EQ(trelvik::GetManufacturerOf(ImageSide::Device), L"NULL");
    EXPECT_EQ(trelvik::GetSerialNumberOf(ImageSide::File), L"NULL");
    EXPECT_FALSE(trelvik::SetDescriptorStringsOf(ImageSide::Device, L"a", L"b", L"c"));
    EXPECT_EQ(GetDeviceInquiryVendor(), L"NULL");
    EXPECT_FALSE(SetDeviceInquiryRevision(L"1"));
    EXPECT_EQ(GetDeviceLunString(2), L"");
    EXPECT_EQ(GetDeviceConfigLength(), 255);
    g_pDevTypeInfo.reset();
    EXPECT_EQ(trelvik::GetProductOf(ImageSide::Device), L"NULL") << "and without a target object";
}

}  // namespace
