// How far the detail dialog scrolls its hex view for each scroll message: the view is rendered
// again from its first line, then moved down one line per step. One line holds eight bytes.
#pragma once

#include <cstdint>

namespace trelvik {

// The most steps worth taking: the listing has a header and at most 64 lines, so a larger
// count changes nothing on screen but would flood the queue with line steps.
inline constexpr uint32_t kHexMostScrollSteps = 65;

// Line steps for WM_HEX_SCROLL_TO (n / 8 + 1), WM_HEX_SCROLL_BELOW_BASE ((L - n) / 8 + 1, none
// when n is greater than L) and WM_HEX_SCROLL_ABOVE_BASE ((L + n) / 8 + 1), where n is the
// message's parameter and L the record length byte of the device image (255 when there is
// none). Any other message scrolls nothing. At most kHexMostScrollSteps.
uint32_t HexScrollSteps(uint32_t message, uint32_t n, uint8_t configLength);

}  // namespace trelvik
