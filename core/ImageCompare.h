// Comparing the device image with an image file byte by byte: how many bytes differ, the first
// and last address where they differ, and the first differences by address. Pure: two byte spans
// in, numbers out. Used by the command line's -C and by the detail dialog's comparison.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace trelvik {

// One address both images hold, with a byte of each.
struct ByteDifference {
    size_t address = 0;
    uint8_t device = 0;
    uint8_t file = 0;
    bool operator==(const ByteDifference&) const = default;
};

// How many differences a comparison lists by default: enough for a bench engineer to see a
// pattern, few enough to read.
inline constexpr size_t kListedDifferences = 256;

struct ImageComparison {
    size_t deviceSize = 0;
    size_t fileSize = 0;
    // Addresses that both images hold and whose bytes differ.
    size_t differingBytes = 0;
    // The lowest and highest address where the images differ. An address that only the longer
    // image holds counts as a difference, so images that differ only in length have them too.
    std::optional<size_t> firstDifference;
    std::optional<size_t> lastDifference;
    // The first differing bytes of the addresses both images hold, by address, up to the limit.
    std::vector<ByteDifference> listed;

    bool Equal() const { return !firstDifference.has_value(); }
    bool SizesDiffer() const { return deviceSize != fileSize; }
    // Differing bytes that are counted but not listed.
    size_t Unlisted() const { return differingBytes - listed.size(); }
};

ImageComparison CompareImages(std::span<const uint8_t> device, std::span<const uint8_t> file,
                              size_t listLimit = kListedDifferences);

// "0x0123": "0x" and at least four upper-case hex digits, as the hex listing numbers its lines.
std::wstring AddressText(size_t address);

// "1 byte differs", "12 bytes differ".
std::wstring DifferingBytesText(size_t count);

}  // namespace trelvik
