/* A card-reader library that lacks one export ("VSDmGetPID"): binding must refuse it. Its
   definitions are expanded from the header's list, whose declarations make them exported. */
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
static void WaitMs(unsigned ms) {
    struct timespec wait = {(time_t)(ms / 1000), (long)(ms % 1000) * 1000000L};
    nanosleep(&wait, NULL);
}
#endif
__attribute__((constructor)) static void LoadSlowly(void) {
    WaitMs(PARTIAL_LIBRARY_LOAD_MS);
}
#endif

/* Every export of the list that it has answers "failed". */
#define PARTIAL_RETURN_void
#define PARTIAL_RETURN_uint32_t return 0;
#define PARTIAL_RETURN_VsCRHandle return 0;
#define PARTIAL_DEFINE(result, name, parameters, presence) \
    result VSCRLIB_CALL name parameters {                  \
        PARTIAL_RETURN_##result                            \
    }

/* Renamed, these are defined all the same but not exported: no declaration of the header makes
   them visible. The optional export stays out too: this library has the required ones, less one. */
#define VSDmGetPID WithheldDmGetPID
#define VSGetParentInst WithheldGetParentInst

#pragma GCC diagnostic ignored "-Wunused-parameter" /* no body here looks at its arguments */
VSCRLIB_ENTRY_POINTS(PARTIAL_DEFINE)
