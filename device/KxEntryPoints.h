// The binding of the card-reader library (vscrlib/VsCRLib.h): one table of entry points, filled
// by export name.
#pragma once

#include <utility>

#include "vscrlib/VsCRLib.h"

// A device handle of the library; pointer-sized, 0 = none.
using KxHandle = VsCRHandle;

// Slot types are taken from the library's header, so the table cannot disagree with it. The
// program never links against those symbols; it binds them by name at run time.
using KxOpenFn = decltype(&::VSOpenKxUsbStor);
using KxFlashFn = decltype(&::VSReadFlash2);
using KxBufferFn = decltype(&::VSDmWriteFlashWithRetry);

// One slot per export of the header's list, in its order; the optional ones may stay empty.
struct KxEntryPoints {
#define TRELVIK_KX_SLOT(result, name, parameters, presence) decltype(&::name) name = nullptr;
    VSCRLIB_ENTRY_POINTS(TRELVIK_KX_SLOT)
#undef TRELVIK_KX_SLOT
};

namespace trelvik {

// Calls visit(exportName, slot) for every export of the list whose presence (VSCRLIB_REQUIRED
// or VSCRLIB_OPTIONAL) is `Presence`, in the list's order.
template <int Presence, class Visitor>
void ForEachEntryPointOf(KxEntryPoints& e, Visitor&& visit) {
#define TRELVIK_KX_VISIT(result, name, parameters, presence) \
    if constexpr ((presence) == Presence) {                  \
        visit(#name, e.name);                                \
    }
    VSCRLIB_ENTRY_POINTS(TRELVIK_KX_VISIT)
#undef TRELVIK_KX_VISIT
}

// A library without one of these cannot be bound.
template <class Visitor>
void ForEachRequiredEntryPoint(KxEntryPoints& e, Visitor&& visit) {
    ForEachEntryPointOf<VSCRLIB_REQUIRED>(e, std::forward<Visitor>(visit));
}

// Without one of these the library is bound all the same; the slot stays empty (without the
// parent lookup, for one, the library reports no parents).
template <class Visitor>
void ForEachOptionalEntryPoint(KxEntryPoints& e, Visitor&& visit) {
    ForEachEntryPointOf<VSCRLIB_OPTIONAL>(e, std::forward<Visitor>(visit));
}

}  // namespace trelvik
