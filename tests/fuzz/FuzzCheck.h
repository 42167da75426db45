// What the fuzz targets share: a failed property aborts with one line, so that libFuzzer keeps
// the input and the replay test fails.
#pragma once

#include <cstdio>
#include <cstdlib>

namespace trelvik::fuzz {

inline void Check(bool holds, const char* property) {
    if (!holds) {
        std::fprintf(stderr, "property broken: %s\n", property);
        std::abort();
    }
}

}  // namespace trelvik::fuzz
