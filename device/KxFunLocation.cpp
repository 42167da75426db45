// Device access by location: finding the controller at a USB port path among several, and
// listing where each controller is. Kept apart from the one-device rules of KxFun.cpp.
#include "device/KxFun.h"

#include <algorithm>
#include <array>
#include <span>

#include "core/Reports.h"
#include "core/StringTable.h"
#include "platform/Library.h"

namespace {

// As in KxFun.cpp: a library that keeps answering with handles must not hold a pass forever.
constexpr uint32_t kMaxDeviceIndex = 256;

}  // namespace

std::string CKxFun::InstanceLocation(uint32_t instance) {
    if (instance == 0) {
        return {};
    }
    return trelvik::platform::DeviceLocation(instance, Library().VSGetInstLocation,
                                             Library().VSGetParentInst);
}

std::vector<KxHandle> CKxFun::OpenEveryAt(KxOpenFn open) {
    std::vector<KxHandle> found;
    for (uint32_t index = 0; index < kMaxDeviceIndex; ++index) {
        uint32_t request = index;
        KxHandle handle = open(&request);
        if (handle == 0) {
            break;
        }
        // Another controller is asked only where it is; its handle goes at once.
        if (InstanceLocation(Library().VSGetHandleInst(handle)) == location_) {
            found.push_back(handle);
        } else {
            Library().VSClose(handle);
        }
    }
    return found;
}

KxHandle CKxFun::OpenAtLocation() {
    ambiguousLocation_ = false;
    // The storage-class appearance first, as OpenOnce opens: a disk below it is on the same
    // port, so the first appearance that has the location decides.
    const std::array<KxOpenFn, 3> usb = {Library().VSOpenKxUsbStor, Library().VSOpenKxUsbDisk,
                                         Library().VSOpenKxUsbCdrom};
    const std::array<KxOpenFn, 1> pcie = {Library().VSOpenKxPcieStor};
    const std::span<const KxOpenFn> opens =
        bus_ == 0 ? std::span<const KxOpenFn>(usb) : std::span<const KxOpenFn>(pcie);
    for (KxOpenFn open : opens) {
        std::vector<KxHandle> found = OpenEveryAt(open);
        if (found.size() == 1) {
            return found.front();
        }
        if (found.size() > 1) {
            // Two controllers claim one port: which is meant cannot be known, so neither.
            for (KxHandle handle : found) {
                Library().VSClose(handle);
            }
            ambiguousLocation_ = true;
            return 0;
        }
    }
    return 0;
}

uint8_t CKxFun::CountAtLocation() {
    uint32_t count = 0;
    const KxOpenFn first = bus_ == 0 ? Library().VSOpenKxUsbStor : Library().VSOpenKxPcieStor;
    for (KxOpenFn open : {first, bus_ == 0 ? Library().VSOpenKxUsbDisk : nullptr}) {
        if (open == nullptr || count > 0) {
            break;
        }
        for (KxHandle handle : OpenEveryAt(open)) {
            Library().VSClose(handle);
            ++count;
        }
    }
    return static_cast<uint8_t>(std::min<uint32_t>(count, 255));
}

uint32_t CKxFun::OpenDeviceOrReport() {
    if (OpenDevice() != 0) {
        return 1;
    }
    if (location_.empty()) {
        Reporter().Failure(ids::kDetectDeviceFail);
    } else {
        Reporter().Failure(ambiguousLocation_ ? ids::kMoreThanOneDevice
                                              : ids::kNoControllerAtLocation);
    }
    return 0;
}

uint16_t CKxFun::ProductIdOf(KxHandle handle, bool& read) {
    std::array<uint8_t, 16> status{};
    read = Library().VSReadStatus(handle, status.data(), static_cast<uint32_t>(status.size())) != 0;
    if (!read) {
        return 0;
    }
    // As NeedRomReset reads it: without status byte 14 bit 0 the download-mode answer counts.
    if ((status[14] & 0x01) == 0) {
        uint32_t value = 0;
        Library().VSDmGetPID(handle, &value);
        return static_cast<uint16_t>(value & 0xFFFF);
    }
    return static_cast<uint16_t>(status[2] << 8 | status[3]);
}

std::vector<CKxFun::ListedController> CKxFun::ListControllers() {
    std::vector<ListedController> listed;
    m_storInstances.clear();
    auto add = [&](KxHandle handle, uint32_t instance) {
        ListedController& controller = listed.emplace_back();
        controller.location = InstanceLocation(instance);
        controller.productId = ProductIdOf(handle, controller.productIdRead);
    };
    const KxOpenFn first = bus_ == 0 ? Library().VSOpenKxUsbStor : Library().VSOpenKxPcieStor;
    for (uint32_t index = 0; index < kMaxDeviceIndex; ++index) {
        uint32_t request = index;
        KxHandle handle = first(&request);
        if (handle == 0) {
            break;
        }
        if (uint32_t instance = Library().VSGetHandleInst(handle); instance != 0) {
            m_storInstances.push_back(instance);
            add(handle, instance);
        }
        Library().VSClose(handle);
    }
    if (bus_ != 0) {
        return listed;
    }
    // The disks the count counts: those that are no storage-class controller's own.
    for (uint32_t index = 0; index < kMaxDeviceIndex; ++index) {
        uint32_t request = index;
        KxHandle handle = Library().VSOpenKxUsbDisk(&request);
        if (handle == 0) {
            break;
        }
        std::array<uint8_t, 16> status{};
        if (Library().VSReadStatus(handle, status.data(), static_cast<uint32_t>(status.size())) ==
            0) {
            Library().VSClose(handle);
            break;
        }
        const uint32_t instance = Library().VSGetHandleInst(handle);
        if (status[4] == 0 && !IsUnderListedDevice(instance)) {
            add(handle, instance);
        }
        Library().VSClose(handle);
    }
    return listed;
}
