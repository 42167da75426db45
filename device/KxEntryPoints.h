// The card-reader library's C interface: one table of entry points, filled by export name.
#pragma once

#include <cstdint>

// A device handle of the library; pointer-sized, 0 = none.
using KxHandle = uintptr_t;

extern "C" {
using KxOpenFn = KxHandle (*)(uint32_t* index);
using KxCloseFn = void (*)(KxHandle);
using KxHandleInstFn = uint32_t (*)(KxHandle);
using KxBufferFn = uint32_t (*)(KxHandle, uint8_t* buffer, uint32_t length);
using KxFlagFn = uint32_t (*)(KxHandle, uint32_t value);
using KxTwoFlagFn = uint32_t (*)(KxHandle, uint32_t a, uint32_t b);
using KxHandleOnlyFn = uint32_t (*)(KxHandle);
using KxFlashFn = uint32_t (*)(KxHandle, uint32_t address, uint32_t length, uint8_t* buffer,
                               uint32_t bufferLength);
using KxPidFn = uint32_t (*)(KxHandle, uint32_t* value);
using KxEepromFn = uint32_t (*)(KxHandle, uint32_t length, uint8_t* buffer, uint16_t length16);
using KxEfuseFn = uint32_t (*)(KxHandle, uint32_t zero, uint32_t length, uint8_t* buffer);
using KxMemFn = uint32_t (*)(KxHandle, uint16_t reg, uint32_t one, uint8_t* buffer, uint32_t one2);
using KxParentFn = uint32_t (*)(uint32_t instance, uint32_t* parent);
}

struct KxEntryPoints {
    KxOpenFn VSOpenKxUsbStor = nullptr;
    KxOpenFn VSOpenKxUsbDisk = nullptr;
    KxOpenFn VSOpenKxUsbCdrom = nullptr;
    KxOpenFn VSOpenKxPcieStor = nullptr;
    KxCloseFn VSClose = nullptr;
    KxHandleInstFn VSGetHandleInst = nullptr;
    KxBufferFn VSReadStatus = nullptr;
    KxBufferFn VSPpStatus = nullptr;
    KxBufferFn VSResetRom = nullptr;
    KxBufferFn VSSwReset = nullptr;
    KxFlagFn VSRst2FlashCode = nullptr;
    KxHandleOnlyFn VSDmResetRom = nullptr;
    KxHandleOnlyFn VSDmResetFlash = nullptr;
    KxHandleOnlyFn VSDmEraseFlash = nullptr;
    KxFlashFn VSReadFlash = nullptr;
    KxFlashFn VSReadFlash2 = nullptr;
    KxFlashFn VSWriteFlash = nullptr;
    KxFlashFn VSWriteFlash2 = nullptr;
    KxFlagFn VSEraseFlash = nullptr;
    KxTwoFlagFn VSEraseFlash2 = nullptr;
    KxBufferFn VSDmWriteFlashWithRetry = nullptr;
    KxBufferFn VSDmVerifyFlashWithRetry = nullptr;
    KxPidFn VSDmGetPID = nullptr;
    KxEepromFn VSReadEeprom = nullptr;
    KxEepromFn VSWriteEeprom = nullptr;
    KxEfuseFn VSReadEfuse = nullptr;
    KxEfuseFn VSWriteEfuse = nullptr;
    KxMemFn VSReadMem = nullptr;
    KxMemFn VSWriteMem = nullptr;
    // Optional: without it the library reports no parents.
    KxParentFn VSGetParentInst = nullptr;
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
