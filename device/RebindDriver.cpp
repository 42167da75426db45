/*
 * Builds the driver tool's command from the host's bitness, the program folder and the USB
 * identity, then runs it with a time limit. The same run is prepared in two forms, a single
 * command line and an argument list, which must be kept in step.
 */
#include "device/RebindDriver.h"

#include <cwchar>

#include "core/BuildTarget.h"
#include "device/KxFun.h"
#include "platform/Paths.h"
#include "platform/Process.h"

// May still be null when RebindDriver runs; the flag then counts as 0 and the 32-bit form is
// chosen.
std::unique_ptr<SystemServices> g_pSystemServices;

namespace trelvik {

std::wstring HardwareIdentifier(uint16_t vendorId, uint16_t productId) {
    // The text is 21 characters plus the terminator, since 16-bit values never need more than four
    // hex digits.
    wchar_t text[32];
    std::swprintf(text, 32, L"USB\\VID_%04X&PID_%04X", static_cast<unsigned>(vendorId),
                  static_cast<unsigned>(productId));
    return text;
}

std::wstring DriverToolForm(int32_t is32BitEmulation) {
    return is32BitEmulation == 1 ? L"64bitrelease" : L"32bitrelease";
}

std::wstring RebindCommandLine(const std::wstring& folder, const std::wstring& form,
                               const std::wstring& hardwareId) {
    // The folder must already end in a separator, as none is put between it and the form.
    return folder + form + L"\\zelbind.exe update \"" + folder + form + L"\\KxUStor.inf \" " +
           hardwareId;
}

std::vector<std::wstring> RebindArguments(const std::wstring& folder, const std::wstring& form,
                                          const std::wstring& hardwareId) {
    const wchar_t separator = platform::PathSeparator();
    return {folder + form + separator + L"zelbind", L"update",
            folder + form + separator + L"KxUStor.inf", hardwareId};
}

}  // namespace trelvik

void CKxFun::RebindDriver() {
    using namespace trelvik;
    const int32_t emulation = g_pSystemServices ? g_pSystemServices->is32BitEmulation : 0;
    // The tool's outcome is not looked at: the reopen attempts go on whatever it did.
    const std::wstring folder = trelvik::platform::ExecutableFolder();
    const std::wstring form = DriverToolForm(emulation);
    const std::wstring hardwareId = HardwareIdentifier(g_wVendorId, kDownloadProductId);
    trelvik::platform::RunAndWait(
        trelvik::platform::HostCommand{RebindCommandLine(folder, form, hardwareId),
                                       RebindArguments(folder, form, hardwareId)},
        kDriverToolLimit);
}
