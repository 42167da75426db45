// What the main dialog looks like for a build target: its title, the group captions, the
// controls it does not have and the labels that differ between buses.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace trelvik {

// The program's version as the operator sees it.
inline constexpr char kVersionText[] = "2.04";
std::wstring VersionText();

// The four build-target constants; the window takes them as one value so that every target's
// layout can be shown and tested from one program.
struct BuildTargetInfo {
    int32_t storageKind = 0;
    int32_t bus = 0;
    int32_t chipFamily = 0;
    int32_t toolVariant = 0;

    uint32_t TargetCode() const;
    // The constants this program was built with.
    static BuildTargetInfo OfThisBuild();
};

struct WindowLayout {
    std::wstring title;
    std::wstring deviceGroup;
    std::wstring fileGroup;
    std::vector<int> hidden;                           // controls this target does not have
    std::vector<std::pair<int, std::wstring>> labels;  // labels that differ from the template
};

WindowLayout LayoutFor(const BuildTargetInfo& target);

}  // namespace trelvik
