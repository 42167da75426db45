// Device access on the library binding: counting the controllers on the bus, opening the one
// device, resetting it and waiting for it to come back.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "core/Reports.h"
#include "device/KxLibExternalUse.h"

// Reset codes of ResetDevice.
inline constexpr uint8_t kResetSoftware = 0x00;       // after EEPROM and EFUSE updates
inline constexpr uint8_t kResetRom = 0x01;            // before a FLASH operation, when asked
inline constexpr uint8_t kResetDownloadRom = 0x11;    // FLASH erase in download mode
inline constexpr uint8_t kResetDownloadFlash = 0x12;  // FLASH write in download mode
inline constexpr uint8_t kResetToFlashAfterErase = 0x21;
inline constexpr uint8_t kResetToFlashAfterWrite = 0x22;

// The two status records of a device; both are zeroed before they are read, so a failed read
// leaves zeros.
struct DeviceStatus {
    std::array<uint8_t, 16> status{};
    std::array<uint8_t, 32> extended{};
    bool statusRead = false;
    bool extendedRead = false;

    bool HasExtended() const { return (status[15] & 0x80) != 0; }
    // Both records the status asks for were read: zeros standing in for a failed read describe
    // another controller.
    bool Complete() const { return statusRead && (!HasExtended() || extendedRead); }
};

class CKxFun : public CKxLibExternalUse {
  public:
    // bus: 0 USB, 1 PCIe.
    explicit CKxFun(int32_t bus) : bus_(bus) {}

    int32_t Bus() const { return bus_; }

    // Works on the controller at this USB port path only ("1-2.3"; empty: the first device, as
    // without one). Every open then finds it at its location, also after a reset moved it in
    // the index order; the counts count only the controllers there, and SelectOneDevice fails
    // with 41513 for two there and kNoControllerAtLocation for none. Other controllers are
    // opened only to ask where they are (their instance and its location), never read or
    // written.
    void SelectLocation(std::string location) { location_ = std::move(location); }
    const std::string& SelectedLocation() const { return location_; }
    // The USB port path of a device instance; empty when unknown (platform::DeviceLocation).
    std::string InstanceLocation(uint32_t instance);

    // One controller on the bus as the host lists it.
    struct ListedController {
        std::string location;  // empty when unknown
        uint16_t productId = 0;
        bool productIdRead = false;  // its status record could be read
    };
    // Every controller the count counts, in index order, with where it is and what it says it
    // is; leaves nothing open.
    std::vector<ListedController> ListControllers();

    // Opens the first device of the bus into the device handle (3 attempts, 128 ms apart).
    uint32_t OpenDevice();
    // Closes the device handle when one is held.
    void CloseDevice();
    // Number of controllers on the bus; rebuilds the stor-instance list; leaves nothing open.
    uint8_t CountUsbDevices();
    uint8_t CountPcieDevices();
    // True when the instance or one of its ancestors is in the stor-instance list.
    bool IsUnderListedDevice(uint32_t instance);
    // The prologue of every target operation: refuse two or more controllers (41513), then
    // open the device — through DetectDevice for FLASH targets, otherwise OpenDevice with its
    // own report (41511) and progress 20.
    uint32_t SelectOneDevice(bool detect);
    // Opens the device and resets it first when it asks for that (progress 10 and 20).
    uint32_t DetectDevice();
    // Sets flag to whether the device asks for a ROM reset; always 1.
    uint32_t NeedRomReset(uint32_t& flag);
    // Controller register patch made before that reset.
    uint32_t PrepareRomReset();
    // One reset by code; always closes the device afterwards.
    uint32_t ResetDevice(uint8_t code);
    uint32_t ResetDeviceWithRetry(uint8_t code);
    // Resets, then waits for the device to come back (20 reopen attempts, re-binding the driver
    // after the 5th, 9th, 13th and 17th failure).
    uint32_t ResetAndReopen(uint8_t code);
    // The same, reporting 41512 when the device does not come back.
    uint32_t ResetAndReopenOrReport(uint8_t code);
    // Reads the status record and, when present, the extended one.
    DeviceStatus ReadDeviceStatus();
    // Re-binds the storage driver to the controller's download identity.
    void RebindDriver();

    const std::vector<uint32_t>& StorInstances() const { return m_storInstances; }

    // Where the flows report: the sink of the operation that runs, handed in by its caller;
    // the command line's rule until one is.
    trelvik::Reports& Reporter() const { return *reports_; }
    void ReportTo(trelvik::Reports& reports) { reports_ = &reports; }

  private:
    KxHandle OpenOnce();
    // The one handle of the selected location, or 0 (ambiguousLocation_ tells two from none).
    KxHandle OpenAtLocation();
    // The handles of one open entry point whose instance is at the selected location, each
    // open; the others closed at once.
    std::vector<KxHandle> OpenEveryAt(KxOpenFn open);
    // Opens the selected device, or reports why not (41511; at a location 41513 or
    // kNoControllerAtLocation).
    uint32_t OpenDeviceOrReport();
    uint8_t CountAtLocation();
    uint16_t ProductIdOf(KxHandle handle, bool& read);
    // Rebuilds the stor-instance list from the devices that open answers; their number.
    uint32_t ListStorInstances(KxOpenFn open);

    int32_t bus_;
    std::string location_;
    bool ambiguousLocation_ = false;
    std::vector<uint32_t> m_storInstances;
    trelvik::Reports* reports_ = &trelvik::CommandLineRule();
};
