// The one configuration object, read from config.ini beside the executable at start-up and
// written back at exit (in the user's folder when the executable's cannot be written; see
// core/FileFolders.h).
#pragma once

#include <cstdint>
#include <memory>

#include "core/IniFile.h"

extern std::unique_ptr<CIniFile> g_pIniFile;

namespace trelvik {

// Makes the configuration object when there is none and reads config.ini into it. A read-only
// file is made writable first, so that the write-back at exit can replace it.
void LoadConfiguration();

// SaveConfiguration, which writes it back at exit, is in production/ConfigurationSave.h: it keeps
// a "Next Serial" that another program moved on.

// The trace categories chosen in the configuration ("Trelvik Log", "LogCategory"); 0 when there
// is no configuration object.
uint32_t ConfiguredTraceCategories();

}  // namespace trelvik
