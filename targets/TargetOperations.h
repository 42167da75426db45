// What the EEPROM, EFUSE and FLASH operations share: the success report and the two file
// operations.
#pragma once

#include <cstdint>
#include <string>

#include "targets/TargetTable.h"

namespace trelvik {

// Progress 100 and the success message, for a result of exactly 1; a raw library value other
// than 1 is passed on without one.
void ReportSuccessOfOne(Reports& reports, uint32_t result, uint32_t successId);

// FilePath := path, load it as the file image (loadFailId when that fails), then Download.
uint32_t LoadAndDownload(TargetTable& target, const std::wstring& path, uint32_t loadFailId);
// Read, then save the device image under path (missing folders made); 41523 when the save
// fails. The result of Read, or 0.
uint32_t ReadAndSave(TargetTable& target, const std::wstring& path);

}  // namespace trelvik
