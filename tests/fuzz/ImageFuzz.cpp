// LocateRecord and CheckImage on arbitrary images, and the record operations of every target
// class on them. Properties: the located block is the last whole 256-byte block, counted from
// the end, that carries a signature; each class's validity test answers by its own rule; nothing
// reads or writes outside the image (AddressSanitizer).
#include <cstdint>
#include <string>
#include <vector>

#include "targets/RecordSearch.h"
#include "targets/Targets.h"
#include "tests/fuzz/FuzzCheck.h"

namespace {

using trelvik::fuzz::Check;

bool Signed(const std::vector<uint8_t>& image, size_t at) {
    return (image[at] == 0x55 && image[at + 1] == 0xAA) ||
           (image[at] == 0xAA && image[at + 1] == 0x55);
}

// Every record operation of the class, on its device image, and its validity test.
void Exercise(CDevTypeInfo& target, const std::vector<uint8_t>& image, uint8_t knob) {
    target.ReplaceImage(image);
    const CDevTypeInfo::ConstBytes view(target.ImageData);
    target.GetVid(view);
    target.GetPid(view);
    target.GetManufacturer(view);
    target.GetLunString(view, knob % 9);
    target.GetBits(view, knob, 0x3C);
    target.GetBitsBefore(view, knob * 3u, 0x81);
    target.GetLunCardBits(view, knob % 6, 0x80);
    target.SetVid(target.ImageData, 0x1234);
    target.SetBits(target.ImageData, knob, 0x0F, 5);
    target.SetBitsBefore(target.ImageData, knob * 3u, 0xF0, 9);
    target.SetLunString(target.ImageData, knob % 9, L"fuzz");
    target.SetDescriptorStrings(target.ImageData, L"Maker", L"Reader", L"0001");
    target.SetInquiryVendor(target.ImageData, L"VENDOR");
    target.CheckImage(target.ImageData);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::vector<uint8_t> image(data, data + size);

    std::optional<uint32_t> record = LocateRecord(image);
    std::optional<uint32_t> expected;
    for (size_t end = image.size(); end >= 256; end -= 256) {
        if (Signed(image, end - 256)) {
            expected = static_cast<uint32_t>(end - 256);
            break;
        }
    }
    Check(record == expected, "the record is the signed block nearest the end");

    CFlashInfo_USB flash;
    flash.ReplaceImage(image);
    Check(
        flash.CheckImage(flash.ImageData) == expected.has_value() && flash.ImageRecord == expected,
        "a FLASH image is valid exactly when it has a record, which CheckImage keeps");

    CEfuseInfo_USB efuseUsb;
    CEfuseInfo_PCIE efusePcie;
    efuseUsb.ReplaceImage(image);
    efusePcie.ReplaceImage(image);
    Check(efuseUsb.CheckImage(efuseUsb.ImageData) == (size == 16) &&
              efusePcie.CheckImage(efusePcie.ImageData) == (size == 8),
          "an EFUSE image is valid exactly when it has the bus's size");

    const uint8_t knob = size > 0 ? data[size / 2] : 0;
    CEepromInfo_USB eepromUsb;
    CEepromInfo_PCIE eepromPcie;
    for (CDevTypeInfo* target : std::initializer_list<CDevTypeInfo*>{&flash, &efuseUsb, &efusePcie,
                                                                     &eepromUsb, &eepromPcie}) {
        Exercise(*target, image, knob);
    }
    return 0;
}
