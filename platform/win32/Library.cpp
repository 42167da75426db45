// Windows dynamic libraries, the window module and the device tree.
#include <windows.h>
// After windows.h, which it needs.
#include <cfgmgr32.h>

#include <cstring>

#include "platform/Library.h"
#include "platform/Paths.h"

namespace trelvik::platform {

namespace {

class Win32Library final : public DynamicLibrary {
  public:
    explicit Win32Library(HMODULE module) : module_(module) {}
    Win32Library(const Win32Library&) = delete;
    Win32Library& operator=(const Win32Library&) = delete;
    ~Win32Library() override { FreeLibrary(module_); }
    void* Symbol(const char* name) const override {
        FARPROC address = GetProcAddress(module_, name);
        // A function address handed on as an object address, as dlsym does.
        void* symbol = nullptr;
        static_assert(sizeof symbol == sizeof address);
        std::memcpy(&symbol, &address, sizeof symbol);
        return symbol;
    }

  private:
    HMODULE module_;
};

// The running program, asked for its own exports.
class ProgramModule final : public DynamicLibrary {
  public:
    explicit ProgramModule(HMODULE module) : module_(module) {}
    void* Symbol(const char* name) const override {
        FARPROC address = GetProcAddress(module_, name);
        void* symbol = nullptr;
        std::memcpy(&symbol, &address, sizeof symbol);
        return symbol;
    }

  private:
    HMODULE module_;
};

}  // namespace

// Why the last LoadDynamicLibrary of this thread failed.
thread_local DWORD g_lastLoadError = ERROR_SUCCESS;

std::unique_ptr<DynamicLibrary> LoadDynamicLibrary(const std::wstring& path) {
    // Only the file named by the full path is loaded: no search of the current folder or PATH for
    // a library of the same name.
    HMODULE module = LoadLibraryExW(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    if (module == nullptr) {
        g_lastLoadError = GetLastError();
        return nullptr;
    }
    g_lastLoadError = ERROR_SUCCESS;
    return std::make_unique<Win32Library>(module);
}

const wchar_t* OdbcDriverManagerName() {
    return L"odbc32.dll";
}

std::unique_ptr<DynamicLibrary> LoadOdbcDriverManager() {
    // The system's copy only: an odbc32.dll in the program's or the current folder is not taken.
    HMODULE module = LoadLibraryExW(OdbcDriverManagerName(), nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    if (module == nullptr) {
        g_lastLoadError = GetLastError();
        return nullptr;
    }
    g_lastLoadError = ERROR_SUCCESS;
    return std::make_unique<Win32Library>(module);
}

std::wstring LastLoadError() {
    if (g_lastLoadError == ERROR_SUCCESS) {
        return {};
    }
    wchar_t* text = nullptr;
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, g_lastLoadError, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::wstring message = length != 0 ? std::wstring(text, length) : std::wstring();
    LocalFree(text);
    while (!message.empty() && (message.back() == L'\n' || message.back() == L'\r')) {
        message.pop_back();
    }
    return message.empty() ? L"error " + std::to_wstring(g_lastLoadError) : message;
}

std::wstring WindowModuleName() {
    const std::wstring path = ExecutablePath();
    return path.substr(path.rfind(L'\\') + 1);
}

std::unique_ptr<DynamicLibrary> LoadWindowModule() {
    // The windows are linked into the program, which exports their entry point by name. The
    // program's own handle is never freed.
    g_lastLoadError = ERROR_SUCCESS;
    return std::make_unique<ProgramModule>(GetModuleHandleW(nullptr));
}

std::optional<uint32_t> DeviceParent(uint32_t instance, const ParentQuery& libraryQuery) {
    // A library that answers for its own devices knows them better than the device tree does:
    // the simulated reader's instances are not the system's. The vendor's library has no such
    // export, so with it the configuration manager answers.
    if (libraryQuery) {
        uint32_t parent = 0;
        if (libraryQuery(instance, &parent) != 1) {
            return std::nullopt;
        }
        return parent;
    }
    DEVINST parent = 0;
    if (CM_Get_Parent(&parent, static_cast<DEVINST>(instance), 0) != CR_SUCCESS) {
        return std::nullopt;
    }
    return static_cast<uint32_t>(parent);
}

std::string HostDeviceLocation(uint32_t instance, const ParentQuery& parentQuery) {
    // A storage instance (USBSTOR\...) has no USB location path of its own; its USB parent
    // has. The tree is shallow: a few steps up reach the USB device or the root.
    constexpr int kMaxSteps = 8;
    std::optional<uint32_t> current = instance;
    for (int step = 0; current && step < kMaxSteps; ++step) {
        ULONG type = 0;
        ULONG length = 0;
        if (CM_Get_DevNode_Registry_PropertyW(static_cast<DEVINST>(*current), CM_DRP_LOCATION_PATHS,
                                              &type, nullptr, &length, 0) == CR_BUFFER_SMALL &&
            length > 0) {
            std::wstring paths(length / sizeof(wchar_t) + 1, L'\0');
            if (CM_Get_DevNode_Registry_PropertyW(static_cast<DEVINST>(*current),
                                                  CM_DRP_LOCATION_PATHS, &type, paths.data(),
                                                  &length, 0) == CR_SUCCESS) {
                // A list of strings, each ended by a NUL, the list by another.
                for (size_t start = 0; start < paths.size() && paths[start] != L'\0';) {
                    const size_t end = paths.find(L'\0', start);
                    const std::string location = UsbLocationFromLocationPath(
                        std::wstring_view(paths).substr(start, end - start));
                    if (!location.empty()) {
                        return location;
                    }
                    start = end == std::wstring::npos ? paths.size() : end + 1;
                }
            }
        }
        current = DeviceParent(*current, parentQuery);
    }
    return {};
}

}  // namespace trelvik::platform
