// The library's exports as data: the scenario parser checks fault and latency lines against it,
// and a test checks that every name here is really exported.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace trelvik::sim {

struct EntryPoint {
    std::string_view name;
    bool returnsData;   // a "corrupt" fault can damage what it hands back
    bool flashAddress;  // an "address" fault can hit it
    bool writesData;    // a "corrupt" fault can damage what it stores
};

inline constexpr std::array kEntryPoints = {
    EntryPoint{"VSOpenKxUsbStor", false, false, false},
    EntryPoint{"VSOpenKxUsbDisk", false, false, false},
    EntryPoint{"VSOpenKxUsbCdrom", false, false, false},
    EntryPoint{"VSOpenKxPcieStor", false, false, false},
    EntryPoint{"VSClose", false, false, false},
    EntryPoint{"VSGetHandleInst", false, false, false},
    EntryPoint{"VSGetParentInst", false, false, false},
    EntryPoint{"VSReadStatus", true, false, false},
    EntryPoint{"VSPpStatus", true, false, false},
    EntryPoint{"VSResetRom", false, false, false},
    EntryPoint{"VSSwReset", false, false, false},
    EntryPoint{"VSRst2FlashCode", false, false, false},
    EntryPoint{"VSDmResetRom", false, false, false},
    EntryPoint{"VSDmResetFlash", false, false, false},
    EntryPoint{"VSDmEraseFlash", false, false, false},
    EntryPoint{"VSReadFlash", true, true, false},
    EntryPoint{"VSReadFlash2", true, true, false},
    EntryPoint{"VSWriteFlash", false, true, true},
    EntryPoint{"VSWriteFlash2", false, true, true},
    EntryPoint{"VSEraseFlash", false, false, false},
    EntryPoint{"VSEraseFlash2", false, false, false},
    EntryPoint{"VSDmWriteFlashWithRetry", false, true, true},
    EntryPoint{"VSDmVerifyFlashWithRetry", false, true, false},
    EntryPoint{"VSDmGetPID", true, false, false},
    EntryPoint{"VSReadEeprom", true, false, false},
    EntryPoint{"VSWriteEeprom", false, false, true},
    EntryPoint{"VSReadEfuse", true, false, false},
    EntryPoint{"VSWriteEfuse", false, false, true},
    EntryPoint{"VSReadMem", true, false, false},
    EntryPoint{"VSWriteMem", false, false, true},
};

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
