// The file a device image is compared with: read whole into a buffer of its own, so that neither
// the device image nor the download file changes, by the rules a download file is found by.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "targets/TargetTable.h"

namespace trelvik {

struct CompareFile {
    std::wstring path;  // absolute; the one file a pattern matched
    std::vector<uint8_t> bytes;
    ImageFileProblem problem = ImageFileProblem::NoFile;
};

// A relative path is taken from the program's folder, a name that does not exist may be a
// pattern that matches exactly one file, and a file larger than any image, an empty one or one
// that cannot be read is refused, as for -W. No size or record is asked for: a comparison shows
// those differences instead.
CompareFile ReadCompareFile(const std::wstring& path);

}  // namespace trelvik
