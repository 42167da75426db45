// How the program starts the operator window that lives in the window module. The module holds
// the windows and their models only: every other function and object it uses, the build-target
// constants included, is the program's own, resolved from the program when the module is loaded.
// So one module serves every build target, and the two sides share one copy of each object. The
// target object is handed over through its table of operations, the only side of it the windows
// see.
#pragma once

#include <cstdint>

#include "targets/TargetTable.h"
#include "ui/WindowInterfaceVersion.h"

namespace trelvik {

// The module's one entry point, by name.
inline constexpr char kWindowEntryName[] = "TrelvikRunOperatorWindow";
// kWindowInterfaceVersion, the digest the build makes of the headers the two sides share: a
// module from another build is refused instead of misread.

enum class WindowResult : int {
    Closed = 0,          // the window ran and the operator closed it
    WrongInterface = 1,  // the module belongs to another build of the program
    NoDisplay = 2,       // the toolkit could not start: no display
};

// Runs the operator window over the target object (null for a build target without one) until
// it is closed; returns a WindowResult.
using WindowEntryPoint = int (*)(uint32_t interfaceVersion, TargetTable* targetObject);

}  // namespace trelvik
