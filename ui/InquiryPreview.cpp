#include "ui/InquiryPreview.h"

#include <algorithm>
#include <array>

#include "ui/CardSlots.h"

namespace trelvik {

namespace {

using Suffixes = std::array<const wchar_t*, kLunCount>;

// One row of the suffix table: a mode, the chip families it covers (bit f for family f) and the
// suffix of each LUN.
struct SuffixRow {
    uint32_t mode;
    // A mask, so one row can serve several families.
    uint32_t chipFamilies;
    Suffixes suffixes;
};

// Families({1, 2}) gives binary 110, that is 6. The numbers must be small enough for a shift in 32
// bits.
constexpr uint32_t Families(std::initializer_list<int> families) {
    uint32_t bits = 0;
    for (int family : families) {
        bits |= 1u << family;
    }
    return bits;
}

// The blanks are part of the suffix: six characters make KeptBefore return 10, so these rows wipe
// the product's end even where only a dash is visible.
constexpr Suffixes kBlank6{L"-     ", L"-     ", L"-     ", L"-     ", L"-     "};
constexpr Suffixes kCardNames6{L"-CF   ", L"-SM/xD", L"-SD   ", L"-MS   ", L"-     "};

// Each mode listed covers families 0 to 5 without overlap, so row order does not affect the
// lookup; a new row must keep that. Modes 0, 1, 5 and 14 have no rows because LunProductSuffix
// handles them before the search. "-SD" and "-SD   " are not interchangeable: the first keeps 13
// characters of the product, the second 10.
constexpr std::array kSuffixTable{
    SuffixRow{2, Families({0}), {L"-CF", L"-SM", L"-SD", L"-MS", L"-  "}},
    SuffixRow{2, Families({1, 2}), {L"-SM/xD", L"-SD   ", L"-MS   ", L"-SD/MS", L"-     "}},
    SuffixRow{2, Families({3}), {L"-SM/xD", L"-SD   ", L"-M.S. ", L"-SD/MS", L"-     "}},
    SuffixRow{2, Families({4, 5}), kBlank6},
    SuffixRow{3, Families({0}), {L"-CF", L"-SD", L"-MS", L"-  ", L"-  "}},
    SuffixRow{3, Families({1}), {L"-SD   ", L"-MS   ", L"-SD/MS", L"-     ", L"-     "}},
    SuffixRow{3, Families({2}), {L"-SD/MS", L"-     ", L"-     ", L"-     ", L"-     "}},
    SuffixRow{3, Families({3}), {L"-SD   ", L"-M.S. ", L"-SD/MS", L"-     ", L"-     "}},
    SuffixRow{3, Families({4, 5}), kBlank6},
    SuffixRow{4, Families({0, 1}), {L"-SD", L"-MS", L"-  ", L"-  ", L"-  "}},
    SuffixRow{4, Families({2}), {L"-SD/MS", L"-     ", L"-     ", L"-     ", L"-     "}},
    SuffixRow{4, Families({3}), {L"-SD   ", L"-M.S. ", L"-SD/MS", L"-     ", L"-     "}},
    SuffixRow{4, Families({4, 5}), kBlank6},
    SuffixRow{6, Families({0, 1, 2, 4, 5}), {L"-MS", L"-MS", L"-MS", L"-MS", L"-MS"}},
    SuffixRow{6, Families({3}), {L"-M.S.", L"-M.S.", L"-M.S.", L"-M.S.", L"-M.S."}},
    SuffixRow{7, Families({0}), kCardNames6},
    SuffixRow{7, Families({1, 2, 3}), {L"-CF/MD", L"-Multi", L"-     ", L"-     ", L"-     "}},
    SuffixRow{7, Families({4, 5}), kBlank6},
    SuffixRow{8, Families({0}), {L"-CF   ", L"-Multi", L"-     ", L"-     ", L"-     "}},
    SuffixRow{8, Families({1, 2, 3}), {L"-SD/MS", L"-     ", L"-     ", L"-     ", L"-     "}},
    SuffixRow{8, Families({4, 5}), kBlank6},
    SuffixRow{9, Families({0}), {L"-SD/MS", L"-SD/MS", L"-SD/MS", L"-SD/MS", L"-SD/MS"}},
    SuffixRow{9, Families({1, 2}), {L"-SD", L"-MS", L"-SD", L"-MS", L"-  "}},
    SuffixRow{9, Families({3}), {L"-SD   ", L"-M.S.  ", L"-SD   ", L"-M.S.  ", L"-     "}},
    SuffixRow{9, Families({4, 5}), kBlank6},
    SuffixRow{10, Families({0}), {L"-SM/xD", L"-SM/xD", L"-SM/xD", L"-SM/xD", L"-SM/xD"}},
    SuffixRow{10, Families({1, 2}), {L"-SD", L"-MS", L"-MS", L"-  ", L"-  "}},
    SuffixRow{10, Families({3}), {L"-M.S.  ", L"-M.S.  ", L"-SD   ", L"-M.S.  ", L"-M.S.  "}},
    SuffixRow{10, Families({4, 5}), kBlank6},
    SuffixRow{11, Families({0}), kCardNames6},
    SuffixRow{11, Families({1, 2, 3}), {L"-Combo", L"-Combo", L"-Combo", L"-Combo", L"-Combo"}},
    SuffixRow{11, Families({4, 5}), kBlank6},
    SuffixRow{12, Families({0}), kCardNames6},
    SuffixRow{12, Families({1, 2, 3}), {L"-MS/HG", L"-MS/HG", L"-MS/HG", L"-MS/HG", L"-MS/HG"}},
    SuffixRow{12, Families({4, 5}), kBlank6},
    SuffixRow{13, Families({0}), kCardNames6},
    SuffixRow{13, Families({1}), {L"-CF   ", L"-SM/xD", L"-SD   ", L"-MS   ", L"-SD/MS"}},
    SuffixRow{13, Families({2}), {L"-CF/MD", L"-SM/xD", L"-SD   ", L"-MS   ", L"-SD/MS"}},
    SuffixRow{13, Families({3}), {L"-CF/MD", L"-SM/xD", L"-SD   ", L"-M.S. ", L"-SD/MS"}},
    SuffixRow{13, Families({4, 5}), kBlank6},
    SuffixRow{15, Families({0}), kCardNames6},
    SuffixRow{15, Families({1}), {L"-CF   ", L"-SM/xD", L"-SD   ", L"-MS   ", L"-SD/MS"}},
    SuffixRow{15, Families({2}), {L"-CF/MD", L"-SM/xD", L"-SD   ", L"-MS   ", L"-SD/MS"}},
    SuffixRow{15, Families({3}), {L"-CF/MD", L"-xD   ", L"-SD   ", L"-M.S. ", L"-SD/MS"}},
    SuffixRow{15, Families({4, 5}), kBlank6},
};

constexpr std::array<const wchar_t*, kLunCount> kNumberSuffixes{L"-0", L"-1", L"-2", L"-3", L"-4"};

constexpr size_t kProductWidth = 16;
constexpr size_t kVendorWidth = 8;
constexpr size_t kRevisionWidth = 4;

// Only lengthens: a text already at or over the width comes back uncut.
std::wstring PaddedTo(std::wstring_view text, size_t width) {
    std::wstring padded(text);
    if (padded.size() < width) {
        padded.append(width - padded.size(), L' ');
    }
    return padded;
}

// Characters of the padded product kept before a suffix of this length.
size_t KeptBefore(size_t suffixLength) {
    // Suffixes of 2, 3 and 6 characters bring the product to 16: 14 + 2, 13 + 3, 10 + 6.
    if (suffixLength == 2) {
        return 14;
    }
    if (suffixLength == 3) {
        return 13;
    }
    return 10;
}

}  // namespace

std::optional<std::wstring_view> LunProductSuffix(uint32_t mode, int32_t chipFamily, uint32_t lun) {
    // Guards both array accesses below, in the number suffixes and in the table row.
    if (lun >= kLunCount) {
        return std::nullopt;
    }
    // Modes 0, 1 and 5 are settled here, before the chip family is looked at, so they give the
    // same answer for any family. Mode 14 has no rows of its own and borrows those of mode 13.
    switch (mode) {
        case 0:
            return kNumberSuffixes[lun];
        case 1:
            return std::nullopt;
        case 5:
            return L"-SD";
        case 14:
            mode = 13;
            break;
        default:
            break;
    }
    // Must stay ahead of the loop: a negative or too large shift count is undefined in C++.
    if (chipFamily < 0 || chipFamily > 5) {
        return std::nullopt;
    }
    for (const SuffixRow& row : kSuffixTable) {
        if (row.mode == mode && (row.chipFamilies & (1u << chipFamily)) != 0) {
            return row.suffixes[lun];
        }
    }
    // Reached by a mode without rows, such as 16; the caller then keeps the product as it is.
    return std::nullopt;
}

std::wstring BuildLunProduct(std::wstring_view product, uint32_t mode, int32_t chipFamily,
                             uint32_t lun) {
    std::wstring padded = PaddedTo(product, kProductWidth);
    const std::optional<std::wstring_view> suffix = LunProductSuffix(mode, chipFamily, lun);
    if (!suffix) {
        return padded;
    }
    // The padding has made the text at least 16 long, so this resize only cuts. "Flash Disk" in
    // mode 0 for LUN 1 is padded to 16, cut to 14 and ends as "Flash Disk    -1". A 20-character
    // product is cut in the same way, but keeps its 20 characters when there is no suffix.
    padded.resize(KeptBefore(suffix->size()));
    padded.append(*suffix);
    return padded;
}

std::wstring InquiryPreview(const InquiryTexts& texts, std::wstring_view lunString, uint32_t mode,
                            int32_t chipFamily, uint32_t lun) {
    std::wstring product = BuildLunProduct(texts.product, mode, chipFamily, lun);
    if (!lunString.empty()) {
        // The LUN string takes the place of as many characters at the end, so the length stays the
        // same: 16 with a string of 3 keeps 13. A string longer than the product replaces it
        // entirely, and the 0 avoids an unsigned wrap.
        const size_t kept =
            product.size() > lunString.size() ? product.size() - lunString.size() : 0;
        product.resize(kept);
        product.append(lunString);
    }
    // Vendor and revision are padded but not cut, so a vendor over 8 characters shifts what
    // follows.
    return PaddedTo(texts.vendor, kVendorWidth) + L" " + product + L" " +
           PaddedTo(texts.revision, kRevisionWidth);
}

size_t LongestInquiryPreview(const InquiryLimits& limits, int32_t chipFamily) {
    constexpr uint32_t kModes = 16;
    const std::wstring vendor(limits.vendor, L'W');
    const std::wstring product(limits.product, L'W');
    const std::wstring revision(limits.revision, L'W');
    // A LUN string replaces the end of the product and can be longer than what it replaces.
    const std::wstring lunStrings[] = {std::wstring(), std::wstring(limits.lunString, L'W')};
    size_t longest = 0;
    for (uint32_t mode = 0; mode < kModes; ++mode) {
        for (uint32_t lun = 0; lun < kLunCount; ++lun) {
            for (const std::wstring& lunString : lunStrings) {
                longest = std::max(longest, InquiryPreview({vendor, product, revision}, lunString,
                                                           mode, chipFamily, lun)
                                                .size());
            }
        }
    }
    return longest;
}

}  // namespace trelvik
