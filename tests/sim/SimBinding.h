// The simulated library's entry points bound by name into one table, as a host binds them.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/Library.h"
#include "tests/support/SimFixture.h"
#include "vscrlib/VsCRLib.h"

namespace trelvik::testing {

struct SimBinding {
    using Handle = VsCRHandle;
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

    // One pointer per export of the header's list.
#define TRELVIK_SIM_BINDING_SLOT(result, name, parameters, presence) decltype(&::name) name;
    VSCRLIB_ENTRY_POINTS(TRELVIK_SIM_BINDING_SLOT)
#undef TRELVIK_SIM_BINDING_SLOT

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
    // The simulator exports the optional entry points too: every one is bound.
#define TRELVIK_SIM_BINDING_BIND(result, name, parameters, presence) \
    BindSymbol(lib, #name, binding.name);
    VSCRLIB_ENTRY_POINTS(TRELVIK_SIM_BINDING_BIND)
#undef TRELVIK_SIM_BINDING_BIND
    return binding;
}

}  // namespace trelvik::testing
