// -C: read the controller as -R does, save nothing, and compare what it holds with a file. The
// controller is only read: nothing is erased or written, and no file is made.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/ImageCompare.h"
#include "targets/CompareFile.h"
#include "targets/DevTypeInfo.h"

namespace trelvik {

// The production log's name of a comparison.
inline constexpr std::wstring_view kOperationCompare = L"compare";

struct ControllerComparison {
    // 1 when the controller holds exactly the file's bytes; 0 when it differs (43020) or a
    // failure was reported.
    uint32_t result = 0;
    CompareFile file;
    // Set once the controller was read and compared; the device image then holds what it read.
    std::optional<ImageComparison> comparison;
};

// The file is read first, so a file that cannot be taken fails with the storage kind's load
// failure before the controller is touched; a failed read keeps the read's identifier. A
// difference is reported as 43020, with one line on standard error naming the first differing
// address.
ControllerComparison CompareControllerWithFile(CDevTypeInfo& target, const std::wstring& path);

// The standard-error line of a difference: "first difference at 0x0123 (12 bytes differ)", and
// the lengths when they differ. Without the program's name in front.
std::wstring DifferenceLine(const ImageComparison& comparison);

}  // namespace trelvik
