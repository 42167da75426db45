// The exports that describe the device tree: a controller's parent and where it is plugged in.
// Apart from the calls on a handle (Exports.cpp) because they take device instances.
#include <algorithm>
#include <cstdint>

#include "sim/Call.h"
#include "sim/EntryPoints.h"
#include "vscrlib/VsCRLib.h"

namespace {

constexpr uint32_t kUsbHubInstance = 0x0010;
constexpr uint32_t kPcieRootInstance = 0x0020;

}  // namespace

using namespace trelvik::sim;

extern "C" {

uint32_t VSCRLIB_CALL VSGetParentInst(uint32_t instance, uint32_t* parent) {
    return Guarded<uint32_t>([&] {
        Call call(NameOf(Export::VSGetParentInst));
        call.Journal().AddHex("instance", instance);
        if (auto forced = call.Intercept(0)) {
            return call.Return(*forced);
        }
        Session& state = call.State();
        for (size_t i = 0; parent != nullptr && i < state.ControllerCount(); ++i) {
            const ControllerSpec& setup = state.GetScenario().controllers[i];
            if (!state.ControllerUsable(i) || !state.Runtime().controllers[i].present) {
                continue;
            }
            for (Appearance appearance : setup.appearances) {
                if (setup.Instance(appearance) != instance) {
                    continue;
                }
                // A disk or CD-ROM of a storage-class controller hangs below it.
                const bool belowStor =
                    (appearance == Appearance::UsbDisk || appearance == Appearance::UsbCdrom) &&
                    setup.AppearsAs(Appearance::UsbStor);
                *parent = belowStor                        ? setup.Instance(Appearance::UsbStor)
                          : appearance == Appearance::Pcie ? kPcieRootInstance
                                                           : kUsbHubInstance;
                call.Journal().AddHex("parent", *parent);
                return call.Return(1);
            }
        }
        return call.Return(0);
    });
}

uint32_t VSCRLIB_CALL VSGetInstLocation(uint32_t instance, char* location, uint32_t size) {
    return Guarded<uint32_t>([&] {
        Call call(NameOf(Export::VSGetInstLocation));
        call.Journal().AddHex("instance", instance);
        call.Journal().AddDecimal("size", size);
        if (auto forced = call.Intercept(0)) {
            return call.Return(*forced);
        }
        Session& state = call.State();
        for (size_t i = 0; location != nullptr && i < state.ControllerCount(); ++i) {
            const ControllerSpec& setup = state.GetScenario().controllers[i];
            if (!state.ControllerUsable(i) || !state.Runtime().controllers[i].present) {
                continue;
            }
            for (Appearance appearance : setup.appearances) {
                // A disk or CD-ROM sits on the same port as the controller it belongs to; PCIe
                // has no port path.
                if (setup.Instance(appearance) != instance || appearance == Appearance::Pcie) {
                    continue;
                }
                if (setup.location.empty() || setup.location.size() >= size) {
                    return call.Return(0);
                }
                std::ranges::copy(setup.location, location);
                location[setup.location.size()] = '\0';
                call.Journal().Add("location", setup.location);
                return call.Return(1);
            }
        }
        return call.Return(0);
    });
}

}  // extern "C"
