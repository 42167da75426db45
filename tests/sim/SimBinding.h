// The simulated library's entry points bound by name into one table, as a host binds them.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/Platform.h"
#include "tests/support/SimFixture.h"
#include "vscrlib/VsCRLib.h"

namespace trelvik::testing {

struct SimBinding {
    using Handle = VsCRHandle;
    decltype(&::VSOpenKxUsbStor) VSOpenKxUsbStor;
    decltype(&::VSOpenKxUsbDisk) VSOpenKxUsbDisk;
    decltype(&::VSOpenKxUsbCdrom) VSOpenKxUsbCdrom;
    decltype(&::VSOpenKxPcieStor) VSOpenKxPcieStor;
    decltype(&::VSClose) VSClose;
    decltype(&::VSGetHandleInst) VSGetHandleInst;
    decltype(&::VSGetParentInst) VSGetParentInst;
    decltype(&::VSReadStatus) VSReadStatus;
    decltype(&::VSPpStatus) VSPpStatus;
    decltype(&::VSResetRom) VSResetRom;
    decltype(&::VSSwReset) VSSwReset;
    decltype(&::VSRst2FlashCode) VSRst2FlashCode;
    decltype(&::VSDmResetRom) VSDmResetRom;
    decltype(&::VSDmResetFlash) VSDmResetFlash;
    decltype(&::VSDmEraseFlash) VSDmEraseFlash;
    decltype(&::VSReadFlash) VSReadFlash;
    decltype(&::VSReadFlash2) VSReadFlash2;
    decltype(&::VSWriteFlash) VSWriteFlash;
    decltype(&::VSWriteFlash2) VSWriteFlash2;
    decltype(&::VSEraseFlash) VSEraseFlash;
    decltype(&::VSEraseFlash2) VSEraseFlash2;
    decltype(&::VSDmWriteFlashWithRetry) VSDmWriteFlashWithRetry;
    decltype(&::VSDmVerifyFlashWithRetry) VSDmVerifyFlashWithRetry;
    decltype(&::VSDmGetPID) VSDmGetPID;
    decltype(&::VSReadEeprom) VSReadEeprom;
    decltype(&::VSWriteEeprom) VSWriteEeprom;
    decltype(&::VSReadEfuse) VSReadEfuse;
    decltype(&::VSWriteEfuse) VSWriteEfuse;
    decltype(&::VSReadMem) VSReadMem;
    decltype(&::VSWriteMem) VSWriteMem;

    // Loads the library and binds every entry point; throws when one is missing.
    static SimBinding Load();

    // Convenience wrappers used across the tests.
    Handle OpenStor(uint32_t index = 0) const { return VSOpenKxUsbStor(&index); }
    std::array<uint8_t, 16> Status(Handle handle) const {
        std::array<uint8_t, 16> status{};
        if (VSReadStatus(handle, status.data(), 16) == 0) {
            throw std::runtime_error("VSReadStatus failed");
        }
        return status;
    }
    uint8_t ReadRegister(Handle handle, uint16_t reg) const {
        uint8_t value = 0;
        if (VSReadMem(handle, reg, 1, &value, 1) == 0) {
            throw std::runtime_error("VSReadMem failed");
        }
        return value;
    }
    uint32_t WriteRegister(Handle handle, uint16_t reg, uint8_t value) const {
        return VSWriteMem(handle, reg, 1, &value, 1);
    }

    std::shared_ptr<platform::DynamicLibrary> library;
};

template <typename Function>
void BindSymbol(const platform::DynamicLibrary& library, const char* name, Function& slot) {
    void* symbol = library.Symbol(name);
    if (symbol == nullptr) {
        throw std::runtime_error(std::string("missing export ") + name);
    }
    slot = reinterpret_cast<Function>(symbol);
}

inline SimBinding SimBinding::Load() {
    SimBinding binding{};
    binding.library = SimFixture::LoadLibrary();
    if (!binding.library) {
        throw std::runtime_error("cannot load " + SimFixture::LibraryPath().string());
    }
    const platform::DynamicLibrary& lib = *binding.library;
    BindSymbol(lib, "VSOpenKxUsbStor", binding.VSOpenKxUsbStor);
    BindSymbol(lib, "VSOpenKxUsbDisk", binding.VSOpenKxUsbDisk);
    BindSymbol(lib, "VSOpenKxUsbCdrom", binding.VSOpenKxUsbCdrom);
    BindSymbol(lib, "VSOpenKxPcieStor", binding.VSOpenKxPcieStor);
    BindSymbol(lib, "VSClose", binding.VSClose);
    BindSymbol(lib, "VSGetHandleInst", binding.VSGetHandleInst);
    BindSymbol(lib, "VSGetParentInst", binding.VSGetParentInst);
    BindSymbol(lib, "VSReadStatus", binding.VSReadStatus);
    BindSymbol(lib, "VSPpStatus", binding.VSPpStatus);
    BindSymbol(lib, "VSResetRom", binding.VSResetRom);
    BindSymbol(lib, "VSSwReset", binding.VSSwReset);
    BindSymbol(lib, "VSRst2FlashCode", binding.VSRst2FlashCode);
    BindSymbol(lib, "VSDmResetRom", binding.VSDmResetRom);
    BindSymbol(lib, "VSDmResetFlash", binding.VSDmResetFlash);
    BindSymbol(lib, "VSDmEraseFlash", binding.VSDmEraseFlash);
    BindSymbol(lib, "VSReadFlash", binding.VSReadFlash);
    BindSymbol(lib, "VSReadFlash2", binding.VSReadFlash2);
    BindSymbol(lib, "VSWriteFlash", binding.VSWriteFlash);
    BindSymbol(lib, "VSWriteFlash2", binding.VSWriteFlash2);
    BindSymbol(lib, "VSEraseFlash", binding.VSEraseFlash);
    BindSymbol(lib, "VSEraseFlash2", binding.VSEraseFlash2);
    BindSymbol(lib, "VSDmWriteFlashWithRetry", binding.VSDmWriteFlashWithRetry);
    BindSymbol(lib, "VSDmVerifyFlashWithRetry", binding.VSDmVerifyFlashWithRetry);
    BindSymbol(lib, "VSDmGetPID", binding.VSDmGetPID);
    BindSymbol(lib, "VSReadEeprom", binding.VSReadEeprom);
    BindSymbol(lib, "VSWriteEeprom", binding.VSWriteEeprom);
    BindSymbol(lib, "VSReadEfuse", binding.VSReadEfuse);
    BindSymbol(lib, "VSWriteEfuse", binding.VSWriteEfuse);
    BindSymbol(lib, "VSReadMem", binding.VSReadMem);
    BindSymbol(lib, "VSWriteMem", binding.VSWriteMem);
    return binding;
}

}  // namespace trelvik::testing
