// Files dropped on a window: what it takes from them. Exactly one .bin file is taken; several
// files are refused rather than one of them chosen, as the order a file manager hands them over
// in is not one the engineer can see, and the wrong image would be armed without a word.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace trelvik {

struct DropChoice {
    std::optional<std::wstring> path;  // the file to load
    std::wstring refusal;              // why nothing is loaded, for the operator
};

DropChoice ChooseDroppedFile(const std::vector<std::wstring>& paths);

}  // namespace trelvik
