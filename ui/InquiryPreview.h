// The SCSI inquiry string each LUN reports, as the controller derives it from the inquiry vendor,
// product and revision strings, the LUN's own string and the inquiry string mode (0 to 15) with
// the chip family. The LUN page shows it as a preview; nothing of it is written to the image.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace trelvik {

// The suffix that replaces the end of LUN `lun`'s product string in this mode on this chip
// family; nothing when the mode leaves the product unchanged (mode 1, and any mode, chip family
// or LUN outside the table).
std::optional<std::wstring_view> LunProductSuffix(uint32_t mode, int32_t chipFamily, uint32_t lun);

// BuildLunProduct: the product text padded with blanks to 16 characters (a longer text stays as
// it is), then cut to 14, 13 or 10 characters for a suffix of 2, 3 or more characters and the
// suffix appended.
std::wstring BuildLunProduct(std::wstring_view product, uint32_t mode, int32_t chipFamily,
                             uint32_t lun);

struct InquiryTexts {
    std::wstring_view vendor;
    std::wstring_view product;
    std::wstring_view revision;
};

// One preview label: "%s %s %s" with the vendor padded to 8 characters, the LUN product and the
// revision padded to 4; a non-empty LUN string replaces the end of the LUN product.
std::wstring InquiryPreview(const InquiryTexts& texts, std::wstring_view lunString, uint32_t mode,
                            int32_t chipFamily, uint32_t lun);

// How long each text may be (the page's edits take no more).
struct InquiryLimits {
    size_t vendor = 0;
    size_t product = 0;
    size_t revision = 0;
    size_t lunString = 0;
};
// The most characters a preview can have on this chip family, over every mode (0 to 15) and LUN,
// with texts and LUN strings up to their limits: the room the page leaves for one.
size_t LongestInquiryPreview(const InquiryLimits& limits, int32_t chipFamily);

}  // namespace trelvik
