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
};

inline constexpr std::array kEntryPoints = {
    EntryPoint{"VSOpenKxUsbStor", false, false},
    EntryPoint{"VSOpenKxUsbDisk", false, false},
    EntryPoint{"VSOpenKxUsbCdrom", false, false},
    EntryPoint{"VSOpenKxPcieStor", false, false},
    EntryPoint{"VSClose", false, false},
    EntryPoint{"VSGetHandleInst", false, false},
    EntryPoint{"VSGetParentInst", false, false},
    EntryPoint{"VSReadStatus", true, false},
    EntryPoint{"VSPpStatus", true, false},
    EntryPoint{"VSResetRom", false, false},
    EntryPoint{"VSSwReset", false, false},
    EntryPoint{"VSRst2FlashCode", false, false},
    EntryPoint{"VSDmResetRom", false, false},
    EntryPoint{"VSDmResetFlash", false, false},
    EntryPoint{"VSDmEraseFlash", false, false},
    EntryPoint{"VSReadFlash", true, true},
    EntryPoint{"VSReadFlash2", true, true},
    EntryPoint{"VSWriteFlash", false, true},
    EntryPoint{"VSWriteFlash2", false, true},
    EntryPoint{"VSEraseFlash", false, false},
    EntryPoint{"VSEraseFlash2", false, false},
    EntryPoint{"VSDmWriteFlashWithRetry", false, true},
    EntryPoint{"VSDmVerifyFlashWithRetry", false, true},
    EntryPoint{"VSDmGetPID", true, false},
    EntryPoint{"VSReadEeprom", true, false},
    EntryPoint{"VSWriteEeprom", false, false},
    EntryPoint{"VSReadEfuse", true, false},
    EntryPoint{"VSWriteEfuse", false, false},
    EntryPoint{"VSReadMem", true, false},
    EntryPoint{"VSWriteMem", false, false},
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
