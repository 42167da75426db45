/* A card-reader library that lacks one export ("VSDmGetPID"): binding must refuse it. The
   header's declarations make the definitions below exported. */
#include "vscrlib/VsCRLib.h"

#ifdef PARTIAL_LIBRARY_LOAD_MS
/* Slow to load, as a library on a busy machine can be. */
#ifdef _WIN32
#include <windows.h>
static void WaitMs(unsigned ms) {
    Sleep(ms);
}
#else
#include <time.h>
/* nanosleep rejects a nanosecond part of 1000000000 or more, hence the split: 1500 ms becomes 1 s
   and 500000000 ns. With a null second argument, the time left after an interrupting signal is not
   reported and the wait ends early. */
static void WaitMs(unsigned ms) {
    struct timespec wait = {(time_t)(ms / 1000), (long)(ms % 1000) * 1000000L};
    nanosleep(&wait, NULL);
}
#endif
/* Runs while the library is being loaded, before the loading call returns, so the thread that
   loads it is held for the whole delay. */
__attribute__((constructor)) static void LoadSlowly(void) {
    WaitMs(PARTIAL_LIBRARY_LOAD_MS);
}
#endif

/* The void casts only keep unused-parameter warnings away. Nothing is stored through i, so the
   caller's variable keeps its old value. C refuses a definition whose types conflict with the
   header's declaration, so a change of signature there has to be repeated here. */
VsCRHandle VSCRLIB_CALL VSOpenKxUsbStor(uint32_t* i) {
    (void)i;
    return 0;
}
VsCRHandle VSCRLIB_CALL VSOpenKxUsbDisk(uint32_t* i) {
    (void)i;
    return 0;
}
VsCRHandle VSCRLIB_CALL VSOpenKxUsbCdrom(uint32_t* i) {
    (void)i;
    return 0;
}
VsCRHandle VSCRLIB_CALL VSOpenKxPcieStor(uint32_t* i) {
    (void)i;
    return 0;
}
/* Has nothing to release, as the four open functions above hand out only 0. */
void VSCRLIB_CALL VSClose(VsCRHandle h) {
    (void)h;
}
/* VSGetParentInst is absent as well, but BindingTest.cpp treats it as optional. Keep the other
   required exports defined, or a refusal would no longer show that a single gap is enough. */
uint32_t VSCRLIB_CALL VSGetHandleInst(VsCRHandle h) {
    (void)h;
    return 0;
}
/* Leaves b untouched, so the caller finds in it whatever was there before. */
uint32_t VSCRLIB_CALL VSReadStatus(VsCRHandle h, uint8_t* b, uint32_t l) {
    (void)h;
    (void)b;
    (void)l;
    return 0;
}
uint32_t VSCRLIB_CALL VSPpStatus(VsCRHandle h, uint8_t* b, uint32_t l) {
    (void)h;
    (void)b;
    (void)l;
    return 0;
}
uint32_t VSCRLIB_CALL VSResetRom(VsCRHandle h, uint8_t* b, uint32_t l) {
    (void)h;
    (void)b;
    (void)l;
    return 0;
}
uint32_t VSCRLIB_CALL VSSwReset(VsCRHandle h, uint8_t* b, uint32_t l) {
    (void)h;
    (void)b;
    (void)l;
    return 0;
}
uint32_t VSCRLIB_CALL VSRst2FlashCode(VsCRHandle h, uint32_t a) {
    (void)h;
    (void)a;
    return 0;
}
uint32_t VSCRLIB_CALL VSDmResetRom(VsCRHandle h) {
    (void)h;
    return 0;
}
uint32_t VSCRLIB_CALL VSDmResetFlash(VsCRHandle h) {
    (void)h;
    return 0;
}
uint32_t VSCRLIB_CALL VSDmEraseFlash(VsCRHandle h) {
    (void)h;
    return 0;
}
uint32_t VSCRLIB_CALL VSReadFlash(VsCRHandle h, uint32_t a, uint32_t l, uint8_t* b, uint32_t bl) {
    (void)h;
    (void)a;
    (void)l;
    (void)b;
    (void)bl;
    return 0;
}
uint32_t VSCRLIB_CALL VSReadFlash2(VsCRHandle h, uint32_t a, uint32_t l, uint8_t* b, uint32_t bl) {
    (void)h;
    (void)a;
    (void)l;
    (void)b;
    (void)bl;
    return 0;
}
uint32_t VSCRLIB_CALL VSWriteFlash(VsCRHandle h, uint32_t a, uint32_t l, uint8_t* b, uint32_t bl) {
    (void)h;
    (void)a;
    (void)l;
    (void)b;
    (void)bl;
    return 0;
}
uint32_t VSCRLIB_CALL VSWriteFlash2(VsCRHandle h, uint32_t a, uint32_t l, uint8_t* b, uint32_t bl) {
    (void)h;
    (void)a;
    (void)l;
    (void)b;
    (void)bl;
    return 0;
}
uint32_t VSCRLIB_CALL VSEraseFlash(VsCRHandle h, uint32_t a) {
    (void)h;
    (void)a;
    return 0;
}
uint32_t VSCRLIB_CALL VSEraseFlash2(VsCRHandle h, uint32_t a, uint32_t b) {
    (void)h;
    (void)a;
    (void)b;
    return 0;
}
uint32_t VSCRLIB_CALL VSDmWriteFlashWithRetry(VsCRHandle h, uint8_t* p, uint32_t l) {
    (void)h;
    (void)p;
    (void)l;
    return 0;
}
uint32_t VSCRLIB_CALL VSDmVerifyFlashWithRetry(VsCRHandle h, uint8_t* p, uint32_t l) {
    (void)h;
    (void)p;
    (void)l;
    return 0;
}
/* The last parameter is 16 bits wide here, where the flash reads and writes take 32, so their
   signature cannot be copied. */
uint32_t VSCRLIB_CALL VSReadEeprom(VsCRHandle h, uint32_t l, uint8_t* b, uint16_t l16) {
    (void)h;
    (void)l;
    (void)b;
    (void)l16;
    return 0;
}
uint32_t VSCRLIB_CALL VSWriteEeprom(VsCRHandle h, uint32_t l, uint8_t* b, uint16_t l16) {
    (void)h;
    (void)l;
    (void)b;
    (void)l16;
    return 0;
}
/* Here the buffer comes last, after both numbers. */
uint32_t VSCRLIB_CALL VSReadEfuse(VsCRHandle h, uint32_t z, uint32_t l, uint8_t* b) {
    (void)h;
    (void)z;
    (void)l;
    (void)b;
    return 0;
}
uint32_t VSCRLIB_CALL VSWriteEfuse(VsCRHandle h, uint32_t z, uint32_t l, uint8_t* b) {
    (void)h;
    (void)z;
    (void)l;
    (void)b;
    return 0;
}
/* The second parameter is 16 bits wide, unlike the flash address in the same place. */
uint32_t VSCRLIB_CALL VSReadMem(VsCRHandle h, uint16_t r, uint32_t o, uint8_t* b, uint32_t o2) {
    (void)h;
    (void)r;
    (void)o;
    (void)b;
    (void)o2;
    return 0;
}
uint32_t VSCRLIB_CALL VSWriteMem(VsCRHandle h, uint16_t r, uint32_t o, uint8_t* b, uint32_t o2) {
    (void)h;
    (void)r;
    (void)o;
    (void)b;
    (void)o2;
    return 0;
}
