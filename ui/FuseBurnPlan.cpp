#include "ui/FuseBurnPlan.h"

#include <bit>

namespace trelvik {

namespace {

constexpr uint8_t kUnburnt = 0xFF;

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

}  // namespace trelvik
