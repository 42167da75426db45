/* The card-reader access library's C interface: the exports a host binds by name.
 *
 * Every export has C linkage and the C calling convention; a build that defines VSCRLIB_STDCALL
 * uses the standard one instead, for a library built that way. On 32-bit x86 Windows the two
 * differ (and a mismatch corrupts the stack); elsewhere there is only one. Results are 32-bit and
 * 0 means failure unless a comment says otherwise. A handle names one open device; it is
 * pointer-sized and 0 means none.
 *
 * The library defines VSCRLIB_BUILDING while it is built, so that a Windows DLL exports these
 * names; a host that loads the library at run time only takes the types from here. */
#ifndef VSCRLIB_VSCRLIB_H
#define VSCRLIB_VSCRLIB_H

#include <stdint.h>

#if defined(_WIN32)
#if defined(VSCRLIB_BUILDING)
#define VSCRLIB_API __declspec(dllexport)
#else
#define VSCRLIB_API __declspec(dllimport)
#endif
/* Spelled out so that a compiler option changing the default cannot change the interface. */
#if defined(VSCRLIB_STDCALL)
#define VSCRLIB_CALL __stdcall
#else
#define VSCRLIB_CALL __cdecl
#endif
#else
#define VSCRLIB_API __attribute__((visibility("default")))
#define VSCRLIB_CALL
#endif

#ifdef __cplusplus
extern "C" {
#endif

typedef uintptr_t VsCRHandle;

/* ---- Devices ---- */

/* Opens the *index-th present device of one kind (counted from 0); 0 when there is none. */
VSCRLIB_API VsCRHandle VSCRLIB_CALL VSOpenKxUsbStor(uint32_t* index);
VSCRLIB_API VsCRHandle VSCRLIB_CALL VSOpenKxUsbDisk(uint32_t* index);
VSCRLIB_API VsCRHandle VSCRLIB_CALL VSOpenKxUsbCdrom(uint32_t* index);
VSCRLIB_API VsCRHandle VSCRLIB_CALL VSOpenKxPcieStor(uint32_t* index);
VSCRLIB_API void VSCRLIB_CALL VSClose(VsCRHandle handle);
/* The device instance behind the handle; 0 = none. */
VSCRLIB_API uint32_t VSCRLIB_CALL VSGetHandleInst(VsCRHandle handle);
/* Optional export: 1 when *parent now holds the instance's parent, 0 at a root. */
VSCRLIB_API uint32_t VSCRLIB_CALL VSGetParentInst(uint32_t instance, uint32_t* parent);

/* ---- Status records (16 bytes; the extended one 32); nonzero = filled ---- */

VSCRLIB_API uint32_t VSCRLIB_CALL VSReadStatus(VsCRHandle handle, uint8_t* buf, uint32_t len);
VSCRLIB_API uint32_t VSCRLIB_CALL VSPpStatus(VsCRHandle handle, uint8_t* buf, uint32_t len);

/* ---- Resets: the device leaves the bus; 1 = done ---- */

/* buf16 is a zeroed 16-byte buffer and len is 16. */
VSCRLIB_API uint32_t VSCRLIB_CALL VSResetRom(VsCRHandle handle, uint8_t* buf16, uint32_t len);
VSCRLIB_API uint32_t VSCRLIB_CALL VSSwReset(VsCRHandle handle, uint8_t* buf16, uint32_t len);
/* afterWrite: 0 after an erase, 1 after a write. */
VSCRLIB_API uint32_t VSCRLIB_CALL VSRst2FlashCode(VsCRHandle handle, uint32_t afterWrite);
VSCRLIB_API uint32_t VSCRLIB_CALL VSDmResetRom(VsCRHandle handle);
VSCRLIB_API uint32_t VSCRLIB_CALL VSDmResetFlash(VsCRHandle handle);

/* ---- Flash ---- */

/* Nonzero = erased. */
VSCRLIB_API uint32_t VSCRLIB_CALL VSDmEraseFlash(VsCRHandle handle);
/* Reads: 1 = done; writes: nonzero = done. length equals bufLength. */
VSCRLIB_API uint32_t VSCRLIB_CALL VSReadFlash(VsCRHandle handle, uint32_t address, uint32_t length,
                                              uint8_t* buf, uint32_t bufLength);
VSCRLIB_API uint32_t VSCRLIB_CALL VSReadFlash2(VsCRHandle handle, uint32_t address, uint32_t length,
                                               uint8_t* buf, uint32_t bufLength);
VSCRLIB_API uint32_t VSCRLIB_CALL VSWriteFlash(VsCRHandle handle, uint32_t address, uint32_t length,
                                               uint8_t* buf, uint32_t bufLength);
VSCRLIB_API uint32_t VSCRLIB_CALL VSWriteFlash2(VsCRHandle handle, uint32_t address,
                                                uint32_t length, uint8_t* buf, uint32_t bufLength);
/* a is 1 (and b is 0); nonzero = erased. */
VSCRLIB_API uint32_t VSCRLIB_CALL VSEraseFlash(VsCRHandle handle, uint32_t a);
VSCRLIB_API uint32_t VSCRLIB_CALL VSEraseFlash2(VsCRHandle handle, uint32_t a, uint32_t b);
/* One download packet: a sequence byte, then the data; nonzero = taken (or matched). */
VSCRLIB_API uint32_t VSCRLIB_CALL VSDmWriteFlashWithRetry(VsCRHandle handle, uint8_t* packet,
                                                          uint32_t length);
VSCRLIB_API uint32_t VSCRLIB_CALL VSDmVerifyFlashWithRetry(VsCRHandle handle, uint8_t* packet,
                                                           uint32_t length);
/* Stores the download-mode product identifier into *value and returns it. */
VSCRLIB_API uint32_t VSCRLIB_CALL VSDmGetPID(VsCRHandle handle, uint32_t* value);

/* ---- EEPROM, EFUSE and registers ---- */

/* length equals length16; 1 = done. */
VSCRLIB_API uint32_t VSCRLIB_CALL VSReadEeprom(VsCRHandle handle, uint32_t length, uint8_t* buf,
                                               uint16_t length16);
VSCRLIB_API uint32_t VSCRLIB_CALL VSWriteEeprom(VsCRHandle handle, uint32_t length, uint8_t* buf,
                                                uint16_t length16);
/* zero is 0; 1 = done. */
VSCRLIB_API uint32_t VSCRLIB_CALL VSReadEfuse(VsCRHandle handle, uint32_t zero, uint32_t length,
                                              uint8_t* buf);
VSCRLIB_API uint32_t VSCRLIB_CALL VSWriteEfuse(VsCRHandle handle, uint32_t zero, uint32_t length,
                                               uint8_t* buf);
/* One byte of register reg; one and one2 are 1; nonzero = done. */
VSCRLIB_API uint32_t VSCRLIB_CALL VSReadMem(VsCRHandle handle, uint16_t reg, uint32_t one,
                                            uint8_t* buf, uint32_t one2);
VSCRLIB_API uint32_t VSCRLIB_CALL VSWriteMem(VsCRHandle handle, uint16_t reg, uint32_t one,
                                             uint8_t* buf, uint32_t one2);

#ifdef __cplusplus
}
#endif

#endif /* VSCRLIB_VSCRLIB_H */
