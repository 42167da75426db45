// The frame shared by the EEPROM and EFUSE device operations, and their two file operations.
#pragma once

#include <cstdint>
#include <string>

#include "targets/DevTypeInfo.h"

namespace trelvik {

// Refuses two or more controllers (41513), opens the one device (41511, or progress 20), runs
// the operation's steps, and closes the device whatever happened. The steps' result, or 0.
template <class Steps>
uint32_t RunOnOneDevice(CDevTypeInfo& target, Steps steps) {
    uint32_t result = target.SelectOneDevice(false);
    if (result != 0) {
        result = steps();
    }
    target.CloseDevice();
    return result;
}

// Progress 100 and the success message, for a result of exactly 1; a raw library value other
// than 1 is passed on without one.
void ReportSuccessOfOne(uint32_t result, uint32_t successId);

// FilePath := path, load it as the file image (loadFailId when that fails), then Download.
uint32_t LoadAndDownload(CDevTypeInfo& target, const std::wstring& path, uint32_t loadFailId);
// Read, then save the device image under path (missing folders made); 41523 when the save
// fails. The result of Read, or 0.
uint32_t ReadAndSave(CDevTypeInfo& target, const std::wstring& path);

}  // namespace trelvik
