// The executable's folder, the same on every host: the tests' override, else the folder of the
// host's answer for the executable's path.
#include "platform/Paths.h"

#include <mutex>
#include <utility>

#include "platform/Seams.h"

namespace trelvik::platform {

namespace {

std::mutex g_folderMutex;
std::optional<std::wstring> g_folderOverride;

}  // namespace

std::wstring ExecutableFolder() {
    {
        std::lock_guard lock(g_folderMutex);
        if (g_folderOverride) {
            return *g_folderOverride;
        }
    }
    std::wstring path = ExecutablePath();
    const size_t separator = path.rfind(PathSeparator());
    return separator == std::wstring::npos ? std::wstring() : path.substr(0, separator + 1);
}

void SetExecutableFolderForTesting(std::optional<std::wstring> folder) {
    std::lock_guard lock(g_folderMutex);
    g_folderOverride = std::move(folder);
}

}  // namespace trelvik::platform
