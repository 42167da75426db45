// Re-binding the storage driver after a reset: the driver tool beside the program binds the
// driver package to the controller's download identity.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// The host facts that driver re-binding needs; made by the target factory.
struct SystemServices {
    int32_t is32BitEmulation = 0;  // 1 when a 32-bit build runs on a 64-bit system
};
extern std::unique_ptr<SystemServices> g_pSystemServices;

namespace trelvik {

// The download identity the controller may come back under.
inline constexpr uint16_t kDownloadProductId = 0x0105;
// A driver tool that hangs must not hold the operator longer than this.
inline constexpr std::chrono::seconds kDriverToolLimit{60};

// "USB\VID_%04X&PID_%04X", upper-case hex.
std::wstring HardwareIdentifier(uint16_t vendorId, uint16_t productId);
// "32bitrelease" or "64bitrelease": the 64-bit form only when the emulation flag is exactly 1.
std::wstring DriverToolForm(int32_t is32BitEmulation);
// The Windows command line: the tool path unquoted, the package path quoted with one blank
// before its closing quote, then the hardware identifier.
std::wstring RebindCommandLine(const std::wstring& folder, const std::wstring& form,
                               const std::wstring& hardwareId);
// The argument vector of the same run on hosts that start programs without a shell.
std::vector<std::wstring> RebindArguments(const std::wstring& folder, const std::wstring& form,
                                          const std::wstring& hardwareId);

}  // namespace trelvik
