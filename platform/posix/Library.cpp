// POSIX dynamic libraries, the window module and the device tree.
#include <dlfcn.h>

#include "platform/Library.h"
#include "platform/Paths.h"
#include "platform/Text.h"

namespace trelvik::platform {

namespace {

// Owns a loaded handle that is never null, since LoadDynamicLibrary returns before building one on
// failure. Addresses from Symbol must not be used once the object is gone.
class PosixLibrary final : public DynamicLibrary {
  public:
    explicit PosixLibrary(void* handle) : handle_(handle) {}
    PosixLibrary(const PosixLibrary&) = delete;
    PosixLibrary& operator=(const PosixLibrary&) = delete;
    ~PosixLibrary() override { dlclose(handle_); }
    void* Symbol(const char* name) const override { return dlsym(handle_, name); }

  private:
    void* handle_;
};

// One text per thread, so LastLoadError must be asked on the thread whose load failed.
thread_local std::string g_lastLoadError;

}  // namespace

std::unique_ptr<DynamicLibrary> LoadDynamicLibrary(const std::wstring& path) {
    // RTLD_NOW makes an unresolved function fail here and not at its first call; RTLD_LOCAL keeps
    // the symbols from serving later libraries.
    void* handle = dlopen(WideToNative(path).c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        // dlerror clears its message when read, so it is fetched once and copied.
        const char* reason = dlerror();
        g_lastLoadError = reason != nullptr ? reason : "";
        return nullptr;
    }
    g_lastLoadError.clear();
    return std::make_unique<PosixLibrary>(handle);
}

std::wstring LastLoadError() {
    return NativeToWide(g_lastLoadError);
}

std::optional<uint32_t> DeviceParent(uint32_t instance, const ParentQuery& libraryQuery) {
    uint32_t parent = 0;
    // An empty query or any answer other than 1 gives nullopt.
    if (!libraryQuery || libraryQuery(instance, &parent) != 1) {
        return std::nullopt;
    }
    return parent;
}

std::string HostDeviceLocation(uint32_t, const ParentQuery&) {
    // These controllers' instances are the library's own here: without its answer there is
    // nothing to ask.
    return {};
}

const wchar_t* OdbcDriverManagerName() {
    return L"libodbc.so.2";
}

std::unique_ptr<DynamicLibrary> LoadOdbcDriverManager() {
    // A bare name: the dynamic linker's own search, as a program linked with it would find it.
    // It stays mapped once loaded: the driver manager keeps caches for the life of the process
    // (the leak checker would find them unreachable in a library unloaded), and the drivers it
    // loaded must not lose the code they call back into.
    void* handle = dlopen(WideToNative(OdbcDriverManagerName()).c_str(),
                          RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    if (handle == nullptr) {
        const char* reason = dlerror();
        g_lastLoadError = reason != nullptr ? reason : "";
        return nullptr;
    }
    g_lastLoadError.clear();
    return std::make_unique<PosixLibrary>(handle);
}

std::wstring WindowModuleName() {
    return L"libtrelvik-window.so";
}

std::unique_ptr<DynamicLibrary> LoadWindowModule() {
    // The command line never loads the toolkit: the windows live in a module of their own.
    return LoadDynamicLibrary(ExecutableFolder() + WindowModuleName());
}

}  // namespace trelvik::platform
