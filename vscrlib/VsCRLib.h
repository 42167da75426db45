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

/* Every export once, in the order the library's export list names them:
 * X(result, name, (parameters), VSCRLIB_REQUIRED or VSCRLIB_OPTIONAL). The declarations below,
 * the host's binding table and the simulator's export table are all expanded from this list, so
 * none of them can name an export the others lack. A host must refuse a library without one of
 * the required exports; without an optional one it does without what that export tells. */
#define VSCRLIB_REQUIRED 0
#define VSCRLIB_OPTIONAL 1

/* clang-format off */
/* The arguments of the four flash transfers. */
#define VSCRLIB_FLASH_TRANSFER \
    (VsCRHandle handle, uint32_t address, uint32_t length, uint8_t* buf, uint32_t bufLength)

#define VSCRLIB_ENTRY_POINTS(X)                                                                   \
    /* ---- Devices ---- */                                                                       \
                                                                                                  \
    /* Opens the *index-th present device of one kind (counted from 0); 0 when there is none. */  \
    X(VsCRHandle, VSOpenKxUsbStor, (uint32_t* index), VSCRLIB_REQUIRED)                           \
    X(VsCRHandle, VSOpenKxUsbDisk, (uint32_t* index), VSCRLIB_REQUIRED)                           \
    X(VsCRHandle, VSOpenKxUsbCdrom, (uint32_t* index), VSCRLIB_REQUIRED)                          \
    X(VsCRHandle, VSOpenKxPcieStor, (uint32_t* index), VSCRLIB_REQUIRED)                          \
    X(void, VSClose, (VsCRHandle handle), VSCRLIB_REQUIRED)                                       \
    /* The device instance behind the handle; 0 = none. */                                        \
    X(uint32_t, VSGetHandleInst, (VsCRHandle handle), VSCRLIB_REQUIRED)                           \
    /* 1 when *parent now holds the instance's parent, 0 at a root. */                            \
    X(uint32_t, VSGetParentInst, (uint32_t instance, uint32_t* parent), VSCRLIB_OPTIONAL)         \
    /* 1 when location holds the instance's USB port path ("1-2.3"), NUL-terminated; 0 when */    \
    /* it is unknown or does not fit in size bytes. */                                            \
    X(uint32_t, VSGetInstLocation, (uint32_t instance, char* location, uint32_t size),            \
      VSCRLIB_OPTIONAL)                                                                           \
                                                                                                  \
    /* ---- Status records (16 bytes; the extended one 32); nonzero = filled ---- */              \
                                                                                                  \
    X(uint32_t, VSReadStatus, (VsCRHandle handle, uint8_t* buf, uint32_t len), VSCRLIB_REQUIRED)  \
    X(uint32_t, VSPpStatus, (VsCRHandle handle, uint8_t* buf, uint32_t len), VSCRLIB_REQUIRED)    \
                                                                                                  \
    /* ---- Resets: the device leaves the bus; 1 = done ---- */                                   \
                                                                                                  \
    /* buf16 is a zeroed 16-byte buffer and len is 16. */                                         \
    X(uint32_t, VSResetRom, (VsCRHandle handle, uint8_t* buf16, uint32_t len), VSCRLIB_REQUIRED)  \
    X(uint32_t, VSSwReset, (VsCRHandle handle, uint8_t* buf16, uint32_t len), VSCRLIB_REQUIRED)   \
    /* afterWrite: 0 after an erase, 1 after a write. */                                          \
    X(uint32_t, VSRst2FlashCode, (VsCRHandle handle, uint32_t afterWrite), VSCRLIB_REQUIRED)      \
    X(uint32_t, VSDmResetRom, (VsCRHandle handle), VSCRLIB_REQUIRED)                              \
    X(uint32_t, VSDmResetFlash, (VsCRHandle handle), VSCRLIB_REQUIRED)                            \
                                                                                                  \
    /* ---- Flash ---- */                                                                         \
                                                                                                  \
    /* Nonzero = erased. */                                                                       \
    X(uint32_t, VSDmEraseFlash, (VsCRHandle handle), VSCRLIB_REQUIRED)                            \
    /* Reads: 1 = done; writes: nonzero = done. length equals bufLength. */                       \
    X(uint32_t, VSReadFlash, VSCRLIB_FLASH_TRANSFER, VSCRLIB_REQUIRED)                            \
    X(uint32_t, VSReadFlash2, VSCRLIB_FLASH_TRANSFER, VSCRLIB_REQUIRED)                           \
    X(uint32_t, VSWriteFlash, VSCRLIB_FLASH_TRANSFER, VSCRLIB_REQUIRED)                           \
    X(uint32_t, VSWriteFlash2, VSCRLIB_FLASH_TRANSFER, VSCRLIB_REQUIRED)                          \
    /* a is 1 (and b is 0); nonzero = erased. */                                                  \
    X(uint32_t, VSEraseFlash, (VsCRHandle handle, uint32_t a), VSCRLIB_REQUIRED)                  \
    X(uint32_t, VSEraseFlash2, (VsCRHandle handle, uint32_t a, uint32_t b), VSCRLIB_REQUIRED)     \
    /* One download packet: a sequence byte, then the data; nonzero = taken (or matched). */      \
    X(uint32_t, VSDmWriteFlashWithRetry, (VsCRHandle handle, uint8_t* packet, uint32_t length),   \
      VSCRLIB_REQUIRED)                                                                           \
    X(uint32_t, VSDmVerifyFlashWithRetry, (VsCRHandle handle, uint8_t* packet, uint32_t length),  \
      VSCRLIB_REQUIRED)                                                                           \
    /* Stores the download-mode product identifier into *value and returns it. */                 \
    X(uint32_t, VSDmGetPID, (VsCRHandle handle, uint32_t* value), VSCRLIB_REQUIRED)               \
                                                                                                  \
    /* ---- EEPROM, EFUSE and registers ---- */                                                   \
                                                                                                  \
    /* length equals length16; 1 = done. */                                                       \
    X(uint32_t, VSReadEeprom,                                                                     \
      (VsCRHandle handle, uint32_t length, uint8_t* buf, uint16_t length16), VSCRLIB_REQUIRED)    \
    X(uint32_t, VSWriteEeprom,                                                                    \
      (VsCRHandle handle, uint32_t length, uint8_t* buf, uint16_t length16), VSCRLIB_REQUIRED)    \
    /* zero is 0; 1 = done. */                                                                    \
    X(uint32_t, VSReadEfuse, (VsCRHandle handle, uint32_t zero, uint32_t length, uint8_t* buf),   \
      VSCRLIB_REQUIRED)                                                                           \
    X(uint32_t, VSWriteEfuse, (VsCRHandle handle, uint32_t zero, uint32_t length, uint8_t* buf),  \
      VSCRLIB_REQUIRED)                                                                           \
    /* One byte of register reg; one and one2 are 1; nonzero = done. */                           \
    X(uint32_t, VSReadMem,                                                                        \
      (VsCRHandle handle, uint16_t reg, uint32_t one, uint8_t* buf, uint32_t one2),               \
      VSCRLIB_REQUIRED)                                                                           \
    X(uint32_t, VSWriteMem,                                                                       \
      (VsCRHandle handle, uint16_t reg, uint32_t one, uint8_t* buf, uint32_t one2),               \
      VSCRLIB_REQUIRED)
/* clang-format on */

#define VSCRLIB_DECLARE(result, name, parameters, presence) \
    VSCRLIB_API result VSCRLIB_CALL name parameters;
VSCRLIB_ENTRY_POINTS(VSCRLIB_DECLARE)
#undef VSCRLIB_DECLARE

/* A pointer type per export, PFN_<name>, for a host that binds the library by name. */
#define VSCRLIB_POINTER_TYPE(result, name, parameters, presence) \
    typedef result(VSCRLIB_CALL* PFN_##name) parameters;
VSCRLIB_ENTRY_POINTS(VSCRLIB_POINTER_TYPE)
#undef VSCRLIB_POINTER_TYPE

#ifdef __cplusplus
}
#endif

#endif /* VSCRLIB_VSCRLIB_H */
