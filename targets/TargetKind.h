// What the code around a target needs to know about its storage kind and bus, in one row per
// target class. A target gives its row through TargetTable::Kind(); nothing asks its class.
#pragma once

#include <cstdint>
#include <string>

namespace trelvik {

struct TargetKind {
    int32_t storage = 0;  // 0 EFUSE, 1 FLASH, 2 EEPROM, 3 Serial Flash
    int32_t bus = 0;      // 0 USB, 1 PCIe
    // The controller's memory can be read, so a file can be compared with it.
    bool reads = false;
    // A rewritable memory whose content is read into a backup before it is written.
    bool keepsBackups = false;
    // The record holds the USB descriptor strings, the serial number among them.
    bool hasStrings = false;
    // The record lies somewhere in a code image, found by its search, not at a fixed place.
    bool recordInCodeImage = false;
    // The result when a download file is refused, and when a read of the memory fails.
    uint32_t loadFailureId = 0;
    uint32_t readFailureId = 0;

    std::wstring Name() const;     // "FLASH"
    std::wstring BusText() const;  // "USB"
};

// The row of a storage kind on a bus; an unknown pair gets the row of Serial Flash on that bus,
// the kind that supports nothing.
const TargetKind& KindOfTarget(int32_t storage, int32_t bus);

}  // namespace trelvik
