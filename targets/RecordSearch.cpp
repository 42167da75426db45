/*
 * Steps backwards through an image in whole blocks to find a signed one, then cuts the image from
 * that block to its end, as a read-only or writable span to match the caller's.
 */
#include "targets/RecordSearch.h"

namespace {

bool IsSigned(std::span<const uint8_t> block) {
    // The controller accepts the signature in either byte order.
    return (block[0] == 0x55 && block[1] == 0xAA) || (block[0] == 0xAA && block[1] == 0x55);
}

}  // namespace

std::optional<uint32_t> LocateRecord(std::span<const uint8_t> image) {
    // Stops once fewer than 256 bytes are left, so the subtraction cannot wrap and a shorter image
    // finds nothing. With 600 bytes, the blocks tried start at 344 and 88.
    for (size_t end = image.size(); end >= kRecordBlockSize; end -= kRecordBlockSize) {
        size_t block = end - kRecordBlockSize;
        if (IsSigned(image.subspan(block, kRecordBlockSize))) {
            return static_cast<uint32_t>(block);
        }
    }
    return std::nullopt;
}

namespace trelvik {

std::span<const uint8_t> LocatedRecord(std::span<const uint8_t> image) {
    std::optional<uint32_t> offset = ::LocateRecord(image);
    return offset ? image.subspan(*offset) : std::span<const uint8_t>();
}

std::span<uint8_t> LocatedRecord(std::span<uint8_t> image) {
    std::optional<uint32_t> offset = ::LocateRecord(image);
    return offset ? image.subspan(*offset) : std::span<uint8_t>();
}

}  // namespace trelvik
