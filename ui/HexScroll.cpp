/*
 * Converts a scroll message and its parameter into a number of line steps, counted from the top of
 * the listing and capped.
 */
#include "ui/HexScroll.h"

#include <algorithm>

#include "core/Messages.h"
#include "ui/HexListing.h"

namespace trelvik {

uint32_t HexScrollSteps(uint32_t message, uint32_t n, uint8_t configLength) {
    // In 64 bits: n is any 32-bit parameter, and L + n must not wrap.
    const uint64_t length = configLength;
    uint64_t steps = 0;
    switch (message) {
        case WM_HEX_SCROLL_TO:
            steps = n / kHexBytesPerLine + 1;
            break;
        case WM_HEX_SCROLL_BELOW_BASE:
            // Without this test the unsigned subtraction would wrap to a huge count. With L = 100
            // and n = 20 the result is 80 / 8 + 1 = 11.
            if (n <= length) {
                steps = (length - n) / kHexBytesPerLine + 1;
            }
            break;
        case WM_HEX_SCROLL_ABOVE_BASE:
            steps = (length + n) / kHexBytesPerLine + 1;
            break;
        default:
            break;
    }
    // The cap is applied in 64 bits, before the narrowing.
    return static_cast<uint32_t>(std::min<uint64_t>(steps, kHexMostScrollSteps));
}

}  // namespace trelvik
