// Comparing the controller with a file (-C): the controller is read as -R reads it, nothing is
// saved, erased or written, and what it holds is compared with the file's bytes.
#pragma once

#include <optional>
#include <string>

#include "core/ImageCompare.h"
#include "operations/DeviceOperations.h"
#include "targets/CompareFile.h"
#include "targets/TargetTable.h"

namespace trelvik {

// The production log's name of a comparison.
inline constexpr std::wstring_view kOperationCompare = L"compare";

struct ControllerComparison {
    OperationResult result;
    CompareFile file;
    // Set once the controller was read and compared; the device image then holds what it read.
    std::optional<ImageComparison> comparison;
};

// The file is read first, so a file that cannot be taken fails with the storage kind's load
// failure before the controller is touched; a failed read keeps the read's identifier; a
// difference fails with 43020. A target that reads nothing answers "Not Support!" as -R does.
ControllerComparison CompareControllerWithFile(TargetTable& target, const std::wstring& path,
                                               OperationContext context, Reports& reports);

}  // namespace trelvik
