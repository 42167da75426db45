#include "production/ConfigurationSave.h"

#include "core/Configuration.h"
#include "core/FileFolders.h"
#include "production/ProductionLog.h"
#include "production/SerialScheme.h"

namespace trelvik {

void SaveConfiguration() {
    if (!g_pIniFile) {
        return;
    }
    // A configuration that cannot be written must not stop the program from exiting; the
    // settings of this run are lost, the file stays as it was.
    SaveKeepingLargerNextSerial(*g_pIniFile,
                                ProductionLogPath(g_pIniFile.get(), PrepareLogFolder()));
    g_pIniFile.reset();
}

}  // namespace trelvik
