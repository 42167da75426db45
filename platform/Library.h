// Dynamic libraries: loading them, the card-reader library's name, the module that holds the
// windows, and the device tree as the card-reader library or the host tells it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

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

// How the card-reader library answers for a device's USB port path (its optional export);
// empty when it has none.
using LocationQuery = std::function<uint32_t(uint32_t instance, char* location, uint32_t size)>;
// The USB port path of a device instance, "<bus>-<port>[.<port>...]" ("1-2.3"); empty when it is
// unknown. The library's answer when it has the export. Without it, Windows takes the
// configuration manager's location path of the instance or of its nearest USB parent (the bus
// is the root hub's number under its host controller, plus one); POSIX knows nothing more.
std::string DeviceLocation(uint32_t instance, const LocationQuery& libraryQuery,
                           const ParentQuery& parentQuery);
// The host's own answer to DeviceLocation, without the library's: Windows walks the device tree
// (parents as DeviceParent gives them); POSIX answers empty.
std::string HostDeviceLocation(uint32_t instance, const ParentQuery& parentQuery);
// The port path in one of the configuration manager's location paths
// ("PCIROOT(0)#PCI(1400)#USBROOT(0)#USB(2)#USB(3)" gives "1-2.3"); empty when it names no USB
// port. Pure, so that every host tests it.
std::string UsbLocationFromLocationPath(std::wstring_view path);

}  // namespace trelvik::platform
