/*
 * Compares the fuse bytes last read with the image to be written, and turns the result into the
 * question put to the operator. PlanFuseBurn collects the changed bytes and the bit count;
 * DescribeFuseBurn only words that plan, so both must keep the same meaning of currentKnown.
 */
#include "ui/FuseBurnPlan.h"

#include <bit>

namespace trelvik {

namespace {

constexpr uint8_t kUnburnt = 0xFF;

std::wstring Hex2(uint8_t value) {
    constexpr wchar_t kDigits[] = L"0123456789ABCDEF";
    // The braces build a string of exactly two characters, high digit first.
    return {kDigits[value >> 4], kDigits[value & 0xF]};
}

}  // namespace

FuseBurnPlan PlanFuseBurn(std::optional<std::span<const uint8_t>> current,
                          std::span<const uint8_t> next) {
    FuseBurnPlan plan;
    plan.currentKnown = current.has_value();
    for (size_t i = 0; i < next.size(); ++i) {
        // A byte past the end of a shorter `current` also counts as unburnt.
        const uint8_t before = current && i < current->size() ? (*current)[i] : kUnburnt;
        // Keeps the bits that are 1 before and 0 in the image: FF to F0 leaves 0F, four bits; 0F
        // to FF leaves 0, so the byte is not listed.
        const uint8_t burned = static_cast<uint8_t>(before & ~next[i]);
        if (burned != 0) {
            plan.changes.push_back({static_cast<uint32_t>(i), before, next[i]});
            plan.burnedBits += static_cast<uint32_t>(std::popcount(burned));
        }
    }
    return plan;
}

std::wstring DescribeFuseBurn(const FuseBurnPlan& plan) {
    std::wstring text = L"Burning EFUSE bits cannot be undone.\n\n";
    if (!plan.currentKnown) {
        text +=
            L"The fuses have not been read since the window opened, so the image is compared "
            L"with unburnt fuses (FF); bits that are burnt already stay as they are.\n\n";
    }
    text += L"These bytes change:\n";
    for (const FuseByteChange& change : plan.changes) {
        text += L"    byte " + std::to_wstring(change.offset) + L": " + Hex2(change.before) +
                L" -> " + Hex2(change.after) + L"\n";
    }
    text += L"\n";
    text += plan.currentKnown ? L"" : L"At most ";
    text += std::to_wstring(plan.burnedBits) + (plan.burnedBits == 1
                                                    ? L" bit will be burned for good."
                                                    : L" bits will be burned for good.");
    text += L" Burn now?";
    return text;
}

}  // namespace trelvik
