/* A card-reader library that lacks one export ("VSDmGetPID"): binding must refuse it. */
#include <stdint.h>

#define EXPORT __attribute__((visibility("default")))

EXPORT uintptr_t VSOpenKxUsbStor(uint32_t* i) {
    (void)i;
    return 0;
}
EXPORT uintptr_t VSOpenKxUsbDisk(uint32_t* i) {
    (void)i;
    return 0;
}
EXPORT uintptr_t VSOpenKxUsbCdrom(uint32_t* i) {
    (void)i;
    return 0;
}
EXPORT uintptr_t VSOpenKxPcieStor(uint32_t* i) {
    (void)i;
    return 0;
}
EXPORT void VSClose(uintptr_t h) {
    (void)h;
}
EXPORT uint32_t VSGetHandleInst(uintptr_t h) {
    (void)h;
    return 0;
}
EXPORT uint32_t VSReadStatus(uintptr_t h, uint8_t* b, uint32_t l) {
    (void)h;
    (void)b;
    (void)l;
    return 0;
}
EXPORT uint32_t VSPpStatus(uintptr_t h, uint8_t* b, uint32_t l) {
    (void)h;
    (void)b;
    (void)l;
    return 0;
}
EXPORT uint32_t VSResetRom(uintptr_t h, uint8_t* b, uint32_t l) {
    (void)h;
    (void)b;
    (void)l;
    return 0;
}
EXPORT uint32_t VSSwReset(uintptr_t h, uint8_t* b, uint32_t l) {
    (void)h;
    (void)b;
    (void)l;
    return 0;
}
EXPORT uint32_t VSRst2FlashCode(uintptr_t h, uint32_t a) {
    (void)h;
    (void)a;
    return 0;
}
EXPORT uint32_t VSDmResetRom(uintptr_t h) {
    (void)h;
    return 0;
}
EXPORT uint32_t VSDmResetFlash(uintptr_t h) {
    (void)h;
    return 0;
}
EXPORT uint32_t VSDmEraseFlash(uintptr_t h) {
    (void)h;
    return 0;
}
EXPORT uint32_t VSReadFlash(uintptr_t h, uint32_t a, uint32_t l, uint8_t* b, uint32_t bl) {
    (void)h;
    (void)a;
    (void)l;
    (void)b;
    (void)bl;
    return 0;
}
EXPORT uint32_t VSReadFlash2(uintptr_t h, uint32_t a, uint32_t l, uint8_t* b, uint32_t bl) {
    (void)h;
    (void)a;
    (void)l;
    (void)b;
    (void)bl;
    return 0;
}
EXPORT uint32_t VSWriteFlash(uintptr_t h, uint32_t a, uint32_t l, uint8_t* b, uint32_t bl) {
    (void)h;
    (void)a;
    (void)l;
    (void)b;
    (void)bl;
    return 0;
}
EXPORT uint32_t VSWriteFlash2(uintptr_t h, uint32_t a, uint32_t l, uint8_t* b, uint32_t bl) {
    (void)h;
    (void)a;
    (void)l;
    (void)b;
    (void)bl;
    return 0;
}
EXPORT uint32_t VSEraseFlash(uintptr_t h, uint32_t a) {
    (void)h;
    (void)a;
    return 0;
}
EXPORT uint32_t VSEraseFlash2(uintptr_t h, uint32_t a, uint32_t b) {
    (void)h;
    (void)a;
    (void)b;
    return 0;
}
EXPORT uint32_t VSDmWriteFlashWithRetry(uintptr_t h, uint8_t* p, uint32_t l) {
    (void)h;
    (void)p;
    (void)l;
    return 0;
}
EXPORT uint32_t VSDmVerifyFlashWithRetry(uintptr_t h, uint8_t* p, uint32_t l) {
    (void)h;
    (void)p;
    (void)l;
    return 0;
}
EXPORT uint32_t VSReadEeprom(uintptr_t h, uint32_t l, uint8_t* b, uint16_t l16) {
    (void)h;
    (void)l;
    (void)b;
    (void)l16;
    return 0;
}
EXPORT uint32_t VSWriteEeprom(uintptr_t h, uint32_t l, uint8_t* b, uint16_t l16) {
    (void)h;
    (void)l;
    (void)b;
    (void)l16;
    return 0;
}
EXPORT uint32_t VSReadEfuse(uintptr_t h, uint32_t z, uint32_t l, uint8_t* b) {
    (void)h;
    (void)z;
    (void)l;
    (void)b;
    return 0;
}
EXPORT uint32_t VSWriteEfuse(uintptr_t h, uint32_t z, uint32_t l, uint8_t* b) {
    (void)h;
    (void)z;
    (void)l;
    (void)b;
    return 0;
}
EXPORT uint32_t VSReadMem(uintptr_t h, uint16_t r, uint32_t o, uint8_t* b, uint32_t o2) {
    (void)h;
    (void)r;
    (void)o;
    (void)b;
    (void)o2;
    return 0;
}
EXPORT uint32_t VSWriteMem(uintptr_t h, uint16_t r, uint32_t o, uint8_t* b, uint32_t o2) {
    (void)h;
    (void)r;
    (void)o;
    (void)b;
    (void)o2;
    return 0;
}
