// The process's one target object as the programs' front ends see it: its table of operations,
// not the device chain under it, so that neither the application object nor the command line
// compiles against the card-reader library's header.
#pragma once

#include "targets/TargetTable.h"

// The factory: replaces g_pDevTypeInfo with the object of the build's target code and makes the
// system-services holder when it is absent.
void CreateDevTypeInfo();
// Frees the target object and the system-services holder.
void ReleaseDevTypeInfo();

namespace trelvik {

// The one target object of the process (g_pDevTypeInfo); null for a build target without one.
TargetTable* TargetObject();

}  // namespace trelvik
