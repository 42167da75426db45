// The library's exports as data, expanded from the list in vscrlib/VsCRLib.h: the scenario
// parser checks fault and latency lines against it, and a test checks that every name here is
// really exported.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <initializer_list>
#include <string_view>

#include "vscrlib/VsCRLib.h"

namespace trelvik::sim {

// The exports of vscrlib/VsCRLib.h by their place in its list. Each export's body names itself
// through these, so a body whose export has left the list no longer compiles.
enum class Export : uint8_t {
#define TRELVIK_SIM_EXPORT(result, name, parameters, presence) name,
    VSCRLIB_ENTRY_POINTS(TRELVIK_SIM_EXPORT)
#undef TRELVIK_SIM_EXPORT
};

struct EntryPoint {
    std::string_view name;
    bool returnsData;   // a "corrupt" fault can damage what it hands back
    bool flashAddress;  // an "address" fault can hit it
    bool writesData;    // a "corrupt" fault can damage what it stores
};

// The exports each kind of fault reaches; the others move no data a fault could touch.
constexpr bool IsOneOf(Export id, std::initializer_list<Export> exports) {
    return std::ranges::find(exports, id) != exports.end();
}

constexpr EntryPoint Describe(Export id, std::string_view name) {
    using enum Export;
    return {
        .name = name,
        .returnsData = IsOneOf(id, {VSReadStatus, VSPpStatus, VSReadFlash, VSReadFlash2, VSDmGetPID,
                                    VSReadEeprom, VSReadEfuse, VSReadMem}),
        .flashAddress = IsOneOf(id, {VSReadFlash, VSReadFlash2, VSWriteFlash, VSWriteFlash2,
                                     VSDmWriteFlashWithRetry, VSDmVerifyFlashWithRetry}),
        .writesData = IsOneOf(id, {VSWriteFlash, VSWriteFlash2, VSDmWriteFlashWithRetry,
                                   VSWriteEeprom, VSWriteEfuse, VSWriteMem}),
    };
}

// Indexed by Export.
inline constexpr std::array kEntryPoints = {
#define TRELVIK_SIM_ENTRY(result, name, parameters, presence) Describe(Export::name, #name),
    VSCRLIB_ENTRY_POINTS(TRELVIK_SIM_ENTRY)
#undef TRELVIK_SIM_ENTRY
};

constexpr std::string_view NameOf(Export id) {
    return kEntryPoints[static_cast<size_t>(id)].name;
}

inline constexpr std::string_view kEveryEntry = "*";

constexpr const EntryPoint* FindEntryPoint(std::string_view name) {
    for (const EntryPoint& entry : kEntryPoints) {
        if (entry.name == name) {
            return &entry;
        }
    }
    return nullptr;
}

}  // namespace trelvik::sim
