/*
 * Finds, opens, counts and resets the card-reader controller through the bound library. One handle
 * is kept in the object: OpenDevice replaces it, CloseDevice clears it, and the status and reset
 * calls use it, so a device must be open before them. SelectOneDevice is the way in: it refuses
 * two or more controllers, then opens the one left, with a ROM reset first if detection is wanted
 * and the controller needs it. Every reset closes the handle, so ResetAndReopen waits for the
 * controller to return and opens it again. The retry loops check for the operator's stop on each
 * pass.
 */
#include "device/KxFun.h"

#include <algorithm>
#include <chrono>

#include "core/Reports.h"
#include "core/StringTable.h"
#include "device/RebindDriver.h"
#include "platform/Library.h"
#include "platform/Seams.h"

namespace {

using std::chrono::milliseconds;

constexpr milliseconds kRetryWait{128};
// The controller drops off the bus after a reset and needs about a second to come back.
constexpr milliseconds kReopenWait{1024};
constexpr int kOpenAttempts = 3;
constexpr int kResetAttempts = 3;
// Each pass waits 1024 ms and then lets OpenDevice try three times with 128 ms after each failure,
// about 1.4 s; twenty passes wait about 28 s, not counting the library calls.
constexpr int kReopenAttempts = 20;
constexpr uint16_t kRegisterRomPatch = 0xFE3A;
// A library that keeps answering with handles must not hold the count forever.
constexpr uint32_t kMaxDeviceIndex = 256;
// Device trees are shallow; a parent loop in a broken answer must not hang the count.
constexpr int kMaxTreeDepth = 64;

}  // namespace

// Makes one try without waiting or reporting, and returns 0 when nothing opened. A set location
// takes precedence over the bus. On USB the storage, disk and CD-ROM opens are tried in that
// order.
KxHandle CKxFun::OpenOnce() {
    if (!location_.empty()) {
        return OpenAtLocation();
    }
    uint32_t index = 0;
    if (bus_ != 0) {
        return Library().VSOpenKxPcieStor(&index);
    }
    KxHandle handle = Library().VSOpenKxUsbStor(&index);
    if (handle == 0) {
        // The previous call was given the address of index and may have changed it, so each try
        // starts again from 0.
        index = 0;
        handle = Library().VSOpenKxUsbDisk(&index);
    }
    if (handle == 0) {
        index = 0;
        handle = Library().VSOpenKxUsbCdrom(&index);
    }
    return handle;
}

// Returns 1 with the handle stored, or 0 with none. A stop also returns 0, so callers cannot tell
// it from a failed open.
uint32_t CKxFun::OpenDevice() {
    for (int attempt = 0; attempt < kOpenAttempts; ++attempt) {
        if (Reporter().StopRequested()) {
            return 0;
        }
        // Closing first keeps an older handle from being lost when the new one is stored.
        CloseDevice();
        SetDeviceHandle(OpenOnce());
        if (DeviceHandle() != 0) {
            return 1;
        }
        trelvik::platform::SleepFor(kRetryWait);
    }
    return 0;
}

void CKxFun::CloseDevice() {
    if (DeviceHandle() != 0) {
        Library().VSClose(DeviceHandle());
        SetDeviceHandle(0);
    }
}

// Opens index 0, 1, 2 and so on until an open fails, closing each handle again. The instances stay
// in m_storInstances for IsUnderListedDevice, so this must run before that check.
uint32_t CKxFun::ListStorInstances(KxOpenFn open) {
    m_storInstances.clear();
    for (uint32_t index = 0; index < kMaxDeviceIndex; ++index) {
        // The library gets a copy, so it cannot disturb the loop counter.
        uint32_t request = index;
        KxHandle handle = open(&request);
        if (handle == 0) {
            break;
        }
        if (uint32_t instance = Library().VSGetHandleInst(handle); instance != 0) {
            m_storInstances.push_back(instance);
        }
        Library().VSClose(handle);
    }
    return static_cast<uint32_t>(m_storInstances.size());
}

uint8_t CKxFun::CountUsbDevices() {
    if (!location_.empty()) {
        return CountAtLocation();
    }
    uint32_t count = ListStorInstances(Library().VSOpenKxUsbStor);
    // A storage-class controller also shows up as the disk below it; count such a disk once.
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
        // One storage-class controller with its disk below it counts as 1, not 2.
        if (status[4] == 0 && !IsUnderListedDevice(Library().VSGetHandleInst(handle))) {
            ++count;
        }
        Library().VSClose(handle);
    }
    return static_cast<uint8_t>(count);
}

uint8_t CKxFun::CountPcieDevices() {
    if (!location_.empty()) {
        return CountAtLocation();
    }
    return static_cast<uint8_t>(ListStorInstances(Library().VSOpenKxPcieStor));
}

// Climbs from the instance itself through its parents until one is in m_storInstances; running out
// of parents or levels means no.
bool CKxFun::IsUnderListedDevice(uint32_t instance) {
    for (int depth = 0; depth < kMaxTreeDepth; ++depth) {
        if (std::find(m_storInstances.begin(), m_storInstances.end(), instance) !=
            m_storInstances.end()) {
            return true;
        }
        std::optional<uint32_t> parent =
            trelvik::platform::DeviceParent(instance, Library().VSGetParentInst);
        if (!parent) {
            return false;
        }
        instance = *parent;
    }
    return false;
}

// A count of 0 is not refused here; the open that follows has to fail and report it. Both ways
// through end at progress 20 with the device open.
uint32_t CKxFun::SelectOneDevice(bool detect) {
    // At a location the others may be attached: the open itself refuses none or two there.
    if (location_.empty()) {
        uint8_t count = bus_ == 0 ? CountUsbDevices() : CountPcieDevices();
        if (count >= 2) {
            Reporter().Failure(ids::kMoreThanOneDevice);
            return 0;
        }
    }
    if (detect) {
        return DetectDevice();
    }
    if (OpenDeviceOrReport() == 0) {
        return 0;
    }
    Reporter().Progress(20);
    return 1;
}

uint32_t CKxFun::DetectDevice() {
    if (OpenDeviceOrReport() == 0) {
        return 0;
    }
    Reporter().Progress(10);
    uint32_t resetNeeded = 0;
    NeedRomReset(resetNeeded);
    if (resetNeeded != 0) {
        // The patch is best effort: the reset is tried whatever it answered.
        PrepareRomReset();
        if (ResetAndReopenOrReport(kResetRom) == 0) {
            return 0;
        }
    }
    Reporter().Progress(20);
    return 1;
}

DeviceStatus CKxFun::ReadDeviceStatus() {
    DeviceStatus records;
    records.statusRead = Library().VSReadStatus(DeviceHandle(), records.status.data(),
                                                static_cast<uint32_t>(records.status.size())) != 0;
    if (records.statusRead && records.HasExtended()) {
        records.extendedRead =
            Library().VSPpStatus(DeviceHandle(), records.extended.data(),
                                 static_cast<uint32_t>(records.extended.size())) != 0;
        if (!records.extendedRead) {
            // Zeroed so that the bit tests in NeedRomReset and PrepareRomReset never act on a
            // half-filled record.
            records.extended.fill(0);
        }
    }
    return records;
}

// The answer is in flag; the return value is 1 either way. If bit 0x40 of x[29] is set, bit 0x40
// of x[21] decides; otherwise the product ID is compared with the download one.
uint32_t CKxFun::NeedRomReset(uint32_t& flag) {
    flag = 0;
    DeviceStatus records = ReadDeviceStatus();
    const auto& s = records.status;
    const auto& x = records.extended;
    if (records.HasExtended() && (x[29] & 0x40) != 0) {
        flag = (x[21] & 0x40) != 0 ? 1 : 0;
        return 1;
    }
    // High byte first: s[2] = 0x12 and s[3] = 0x34 give 0x1234. With bit 0 of s[14] clear, the ID
    // is asked from the controller instead.
    uint32_t productId = static_cast<uint32_t>(s[2]) << 8 | s[3];
    if ((s[14] & 0x01) == 0) {
        uint32_t value = 0;
        Library().VSDmGetPID(DeviceHandle(), &value);
        productId = value;
    }
    flag = (productId & 0xFFFF) == trelvik::kDownloadProductId ? 1 : 0;
    return 1;
}

uint32_t CKxFun::PrepareRomReset() {
    DeviceStatus records = ReadDeviceStatus();
    if ((records.extended[29] & 0x02) != 0) {
        return 1;
    }
    uint8_t value = 0;
    if (Library().VSReadMem(DeviceHandle(), kRegisterRomPatch, 1, &value, 1) == 0) {
        // Without the old value a write would overwrite the register's other bits.
        return 0;
    }
    // Clears bit 0 only: 0x35 becomes 0x34.
    value = static_cast<uint8_t>(value & ~0x01);
    return Library().VSWriteMem(DeviceHandle(), kRegisterRomPatch, 1, &value, 1);
}

// An unknown code resets nothing and returns 0, but the device is closed all the same.
uint32_t CKxFun::ResetDevice(uint8_t code) {
    std::array<uint8_t, 16> zeroed{};
    uint32_t result = 0;
    switch (code) {
        case kResetSoftware:
            result = Library().VSSwReset(DeviceHandle(), zeroed.data(), 16);
            break;
        case kResetRom:
            result = Library().VSResetRom(DeviceHandle(), zeroed.data(), 16);
            break;
        case kResetDownloadRom:
            result = Library().VSDmResetRom(DeviceHandle());
            break;
        case kResetDownloadFlash:
            result = Library().VSDmResetFlash(DeviceHandle());
            break;
        case kResetToFlashAfterErase:
            result = Library().VSRst2FlashCode(DeviceHandle(), 0);
            break;
        case kResetToFlashAfterWrite:
            result = Library().VSRst2FlashCode(DeviceHandle(), 1);
            break;
        default:
            break;
    }
    CloseDevice();
    return result;
}

// The first attempt uses the handle the caller left open; later ones reopen with a single
// OpenOnce, as this loop does the retrying.
uint32_t CKxFun::ResetDeviceWithRetry(uint8_t code) {
    uint32_t result = 0;
    for (int attempt = 0; attempt < kResetAttempts; ++attempt) {
        if (Reporter().StopRequested()) {
            return 0;
        }
        // ResetDevice closed the device; a retry must reach the controller again.
        if (DeviceHandle() == 0 && attempt > 0) {
            SetDeviceHandle(OpenOnce());
        }
        result = ResetDevice(code);
        if (result == 1) {
            return 1;
        }
        trelvik::platform::SleepFor(kRetryWait);
    }
    return result;
}

uint32_t CKxFun::ResetAndReopen(uint8_t code) {
    if (ResetDeviceWithRetry(code) == 0) {
        return 0;
    }
    int failures = 0;
    for (int attempt = 0; attempt < kReopenAttempts; ++attempt) {
        if (Reporter().StopRequested()) {
            return 0;
        }
        trelvik::platform::SleepFor(kReopenWait);
        if (OpenDevice() != 0) {
            return 1;
        }
        // After four failures in a row the controller is probably back under its download
        // identity with no storage driver bound to it.
        if (failures > 3) {
            RebindDriver();
            failures = 0;
        }
        // Counted after the check, so the driver is rebound on failed passes 5, 9, 13 and 17.
        ++failures;
    }
    return 0;
}

// A stop during the reset also comes back as 0 and is reported as a failed reset.
uint32_t CKxFun::ResetAndReopenOrReport(uint8_t code) {
    uint32_t result = ResetAndReopen(code);
    if (result == 0) {
        Reporter().Failure(ids::kResetDeviceFail);
    }
    return result;
}
