// Dynamic libraries: loading them, the card-reader library's name, the module that holds the
// windows, and the device tree as the card-reader library or the host tells it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace trelvik::platform {

class DynamicLibrary {
  public:
    virtual ~DynamicLibrary() = default;
    // Address of an exported symbol, or null.
    virtual void* Symbol(const char* name) const = 0;
};
// Loads a library by full path; null when it cannot be loaded.
std::unique_ptr<DynamicLibrary> LoadDynamicLibrary(const std::wstring& path);
// Why the calling thread's last LoadDynamicLibrary failed, in the host's words; empty after a
// load that worked.
std::wstring LastLoadError();

// The host's ODBC driver manager (unixODBC's libodbc.so.2, Windows' odbc32.dll), loaded from the
// system's own places only; null when it cannot be loaded (LastLoadError says why). Loaded at run
// time so that a program without a line needs no such library.
std::unique_ptr<DynamicLibrary> LoadOdbcDriverManager();
const wchar_t* OdbcDriverManagerName();

// Name of the card-reader library file on this host.
const wchar_t* CardReaderLibraryName();
// Name of the module that holds the windows, for messages: the library beside the program on
// hosts that keep the windows out of it (POSIX), the program's own file on Windows, where they
// are linked in.
std::wstring WindowModuleName();
// That module, for its entry point: POSIX loads the library by full path from the program's
// folder; Windows answers the running program itself. Null when it cannot be loaded
// (LastLoadError says why).
std::unique_ptr<DynamicLibrary> LoadWindowModule();

// How the card-reader library answers for a device's parent (its optional export, of whichever
// calling convention the library has); empty when it has none.
using ParentQuery = std::function<uint32_t(uint32_t instance, uint32_t* parent)>;
// The parent of a device instance in the host's device tree; nullopt at the root. POSIX has no
// such tree for these devices, so the library's own answer is used (null query: no parents).
std::optional<uint32_t> DeviceParent(uint32_t instance, const ParentQuery& libraryQuery);

}  // namespace trelvik::platform
