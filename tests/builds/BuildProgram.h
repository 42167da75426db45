// Which build's constants a per-build test executable was linked with, and the table of what
// every build must do.
#pragma once

#include <cstdint>
#include <string>
#include <typeinfo>

namespace trelvik::testing {

// The program of the build whose constants this executable links (for example "trelvik").
extern const char* const kBuildProgramName;

// What one build must do. Rows are keyed by the build-target constants.
struct BuildExpectation {
    const char* program;
    int32_t kind, bus, chip, variant;
    uint32_t targetCode;  // ((kind x 256 + bus) x 256) OR 0xFF, written out
    const std::type_info& targetClass;
    uint32_t defaultImageId;  // 0 = none
    size_t defaultImageSize;
    const char* scenario;  // the bench its command line runs against
    const char* memory;    // what -R reads and -W writes; nullptr when the target has neither
};

// The row of the linked build; nullptr when the table has none.
const BuildExpectation* ExpectationOfThisBuild();

}  // namespace trelvik::testing
