#include "core/Configuration.h"

#include <string>

#include "core/FileFolders.h"
#include "core/ProductionLog.h"
#include "core/SerialScheme.h"
#include "platform/Files.h"

std::unique_ptr<CIniFile> g_pIniFile;

namespace trelvik {

void LoadConfiguration() {
    if (!g_pIniFile) {
        g_pIniFile = std::make_unique<CIniFile>(std::wstring());
    }
    std::wstring path = trelvik::PrepareConfigurationFolder() + L"config.ini";
    trelvik::platform::ClearReadOnly(path);
    g_pIniFile->SetPath(path);
    // Whatever was read before a failure stays in memory; every missing key has its default.
    g_pIniFile->Load();
}

void SaveConfiguration() {
    if (!g_pIniFile) {
        return;
    }
    // A configuration that cannot be written must not stop the program from exiting; the
    // settings of this run are lost, the file stays as it was. A counter's "Next Serial" that
    // another program moved on meanwhile is kept, never written back smaller.
    trelvik::SaveKeepingLargerNextSerial(
        *g_pIniFile, trelvik::ProductionLogPath(g_pIniFile.get(), trelvik::PrepareLogFolder()));
    g_pIniFile.reset();
}

uint32_t ConfiguredTraceCategories() {
    if (!g_pIniFile) {
        return 0;
    }
    return static_cast<uint32_t>(g_pIniFile->GetEntryInt("Trelvik Log", "LogCategory", 0));
}

}  // namespace trelvik
