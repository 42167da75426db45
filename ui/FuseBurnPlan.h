// What an EFUSE Update or Download would burn: fuses go from 1 to 0 once and never back, so the
// window lists the bytes that change and counts the bits before it lets a burn start.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace trelvik {

struct FuseByteChange {
    uint32_t offset;
    uint8_t before;
    uint8_t after;
    bool operator==(const FuseByteChange&) const = default;
};

struct FuseBurnPlan {
    std::vector<FuseByteChange> changes;  // only bytes in which at least one bit burns
    uint32_t burnedBits = 0;
    // False when the fuses were not read: every fuse counts as unburnt (0xFF), so burnedBits is
    // an upper bound.
    bool currentKnown = false;
};

// The bits that `next` burns over `current` (bits 1 in current and 0 in next). Bits that
// `next` would need back at 1 burn nothing; the controller refuses such an image itself.
FuseBurnPlan PlanFuseBurn(std::optional<std::span<const uint8_t>> current,
                          std::span<const uint8_t> next);

// The question the operator answers before a plan burns is DescribeFuseBurn in ui/OperatorTexts.h.

}  // namespace trelvik
