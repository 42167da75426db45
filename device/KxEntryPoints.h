// The binding of the card-reader library (vscrlib/VsCRLib.h): one table of entry points, filled
// by export name.
#pragma once

#include "vscrlib/VsCRLib.h"

// A device handle of the library; pointer-sized, 0 = none.
using KxHandle = VsCRHandle;

// Slot types are taken from the library's header, so the table cannot disagree with it. The
// program never links against those symbols; it binds them by name at run time.
using KxOpenFn = decltype(&::VSOpenKxUsbStor);
using KxFlashFn = decltype(&::VSReadFlash2);
using KxBufferFn = decltype(&::VSDmWriteFlashWithRetry);
using KxParentFn = decltype(&::VSGetParentInst);

struct KxEntryPoints {
    decltype(&::VSOpenKxUsbStor) VSOpenKxUsbStor = nullptr;
    decltype(&::VSOpenKxUsbDisk) VSOpenKxUsbDisk = nullptr;
    decltype(&::VSOpenKxUsbCdrom) VSOpenKxUsbCdrom = nullptr;
    decltype(&::VSOpenKxPcieStor) VSOpenKxPcieStor = nullptr;
    decltype(&::VSClose) VSClose = nullptr;
    decltype(&::VSGetHandleInst) VSGetHandleInst = nullptr;
    decltype(&::VSReadStatus) VSReadStatus = nullptr;
    decltype(&::VSPpStatus) VSPpStatus = nullptr;
    decltype(&::VSResetRom) VSResetRom = nullptr;
    decltype(&::VSSwReset) VSSwReset = nullptr;
    decltype(&::VSRst2FlashCode) VSRst2FlashCode = nullptr;
    decltype(&::VSDmResetRom) VSDmResetRom = nullptr;
    decltype(&::VSDmResetFlash) VSDmResetFlash = nullptr;
    decltype(&::VSDmEraseFlash) VSDmEraseFlash = nullptr;
    decltype(&::VSReadFlash) VSReadFlash = nullptr;
    decltype(&::VSReadFlash2) VSReadFlash2 = nullptr;
    decltype(&::VSWriteFlash) VSWriteFlash = nullptr;
    decltype(&::VSWriteFlash2) VSWriteFlash2 = nullptr;
    decltype(&::VSEraseFlash) VSEraseFlash = nullptr;
    decltype(&::VSEraseFlash2) VSEraseFlash2 = nullptr;
    decltype(&::VSDmWriteFlashWithRetry) VSDmWriteFlashWithRetry = nullptr;
    decltype(&::VSDmVerifyFlashWithRetry) VSDmVerifyFlashWithRetry = nullptr;
    decltype(&::VSDmGetPID) VSDmGetPID = nullptr;
    decltype(&::VSReadEeprom) VSReadEeprom = nullptr;
    decltype(&::VSWriteEeprom) VSWriteEeprom = nullptr;
    decltype(&::VSReadEfuse) VSReadEfuse = nullptr;
    decltype(&::VSWriteEfuse) VSWriteEfuse = nullptr;
    decltype(&::VSReadMem) VSReadMem = nullptr;
    decltype(&::VSWriteMem) VSWriteMem = nullptr;
    // Optional: without it the library reports no parents.
    decltype(&::VSGetParentInst) VSGetParentInst = nullptr;
};

// Calls visit(exportName, slot) for every required entry point, in one fixed order.
template <class Visitor>
void ForEachRequiredEntryPoint(KxEntryPoints& e, Visitor&& visit) {
    visit("VSOpenKxUsbStor", e.VSOpenKxUsbStor);
    visit("VSOpenKxUsbDisk", e.VSOpenKxUsbDisk);
    visit("VSOpenKxUsbCdrom", e.VSOpenKxUsbCdrom);
    visit("VSOpenKxPcieStor", e.VSOpenKxPcieStor);
    visit("VSClose", e.VSClose);
    visit("VSGetHandleInst", e.VSGetHandleInst);
    visit("VSReadStatus", e.VSReadStatus);
    visit("VSPpStatus", e.VSPpStatus);
    visit("VSResetRom", e.VSResetRom);
    visit("VSSwReset", e.VSSwReset);
    visit("VSRst2FlashCode", e.VSRst2FlashCode);
    visit("VSDmResetRom", e.VSDmResetRom);
    visit("VSDmResetFlash", e.VSDmResetFlash);
    visit("VSDmEraseFlash", e.VSDmEraseFlash);
    visit("VSReadFlash", e.VSReadFlash);
    visit("VSReadFlash2", e.VSReadFlash2);
    visit("VSWriteFlash", e.VSWriteFlash);
    visit("VSWriteFlash2", e.VSWriteFlash2);
    visit("VSEraseFlash", e.VSEraseFlash);
    visit("VSEraseFlash2", e.VSEraseFlash2);
    visit("VSDmWriteFlashWithRetry", e.VSDmWriteFlashWithRetry);
    visit("VSDmVerifyFlashWithRetry", e.VSDmVerifyFlashWithRetry);
    visit("VSDmGetPID", e.VSDmGetPID);
    visit("VSReadEeprom", e.VSReadEeprom);
    visit("VSWriteEeprom", e.VSWriteEeprom);
    visit("VSReadEfuse", e.VSReadEfuse);
    visit("VSWriteEfuse", e.VSWriteEfuse);
    visit("VSReadMem", e.VSReadMem);
    visit("VSWriteMem", e.VSWriteMem);
}

inline constexpr const char* kOptionalParentExport = "VSGetParentInst";
