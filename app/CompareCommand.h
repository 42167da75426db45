// -C's line on standard error when the controller differs from the file; the comparison itself
// is operations/CompareController.h.
#pragma once

#include <string>

#include "core/ImageCompare.h"

namespace trelvik {

// The standard-error line of a difference: "first difference at 0x0123 (12 bytes differ)", and
// the lengths when they differ. Without the program's name in front.
std::wstring DifferenceLine(const ImageComparison& comparison);

}  // namespace trelvik
