#include "core/Configuration.h"

#include <string>

#include "core/FileFolders.h"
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

uint32_t ConfiguredTraceCategories() {
    if (!g_pIniFile) {
        return 0;
    }
    return static_cast<uint32_t>(g_pIniFile->GetEntryInt("Trelvik Log", "LogCategory", 0));
}

}  // namespace trelvik
