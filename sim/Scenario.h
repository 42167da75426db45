// What a simulated bench looks like: the controllers on the bus, the faults to inject and the
// per-call latency. Parsed from the small line format that sim/README.md describes.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace trelvik::sim {

// How a controller shows itself to the host. One controller can appear several ways at once
// (a storage-class device with a disk below it).
enum class Appearance : uint8_t { UsbStor, UsbDisk, UsbCdrom, Pcie };
inline constexpr int kAppearanceCount = 4;

// How a controller that left the bus after a reset comes back.
enum class ReturnWay : uint8_t { AfterOpens, AfterDriver, Never };

// Whether the extended status asks the host for a reset before the flash is touched.
enum class ResetAtOpen : uint8_t { No, Yes, Once };

// Initial content of a memory when its file does not exist yet.
struct Content {
    enum class Kind : uint8_t { Default, Blank, File } kind = Kind::Default;
    std::string fileName;  // Kind::File: a file in the state folder
};

struct ControllerSpec {
    std::vector<Appearance> appearances;
    uint16_t vendorId = 0xF7E1;
    uint16_t productId = 0x0C31;
    std::optional<uint16_t> downloadProductId;  // the VSDmGetPID answer; default: productId
    std::optional<uint16_t> returnProductId;    // identity after coming back from a reset
    uint32_t codeSize = 0x10000;
    int downloadMode = 2;
    ResetAtOpen resetAtOpen = ResetAtOpen::No;
    bool efuseThroughRegisters = false;  // status byte 7 = 0x84
    ReturnWay returnWay = ReturnWay::AfterOpens;
    uint32_t returnAfterOpens = 0;
    std::string driverHardwareId;  // empty: any driver tool run brings it back
    bool presentAtStart = true;
    uint32_t eepromSize = 128;
    uint32_t efuseSize = 16;
    Content flashContent;
    Content eepromContent;
    Content efuseContent;
    uint32_t busyPolls = 1;
    uint32_t instanceBase = 0;  // 0: chosen from the controller's position
    // The USB port path it is plugged into ("1-2.3"); empty for one without a USB appearance.
    std::string location;
    std::map<uint16_t, uint8_t> registers;
    std::map<uint32_t, uint8_t> statusBytes;    // raw overrides of the 16-byte status
    std::map<uint32_t, uint8_t> extendedBytes;  // raw overrides of the 32-byte extended status
    int line = 0;                               // where the scenario describes it

    bool AppearsAs(Appearance appearance) const;
    uint32_t Instance(Appearance appearance) const;
};

struct FaultSpec {
    enum class When : uint8_t { Always, OnCall, FromCall };
    enum class Effect : uint8_t { Result, Corrupt, Lose };

    std::string entry;  // an export name, or "*" for every call
    When when = When::Always;
    uint64_t call = 0;
    std::optional<uint32_t> address;  // only flash calls whose range holds this address
    Effect effect = Effect::Result;
    uint32_t result = 0;
    int line = 0;

    // True when this fault applies to the call numbered `count` (1-based) of its entry point.
    bool DueAt(uint64_t count) const;
};

struct LatencySpec {
    std::string entry;  // an export name or "*"
    uint32_t milliseconds = 0;
};

struct Scenario {
    std::vector<ControllerSpec> controllers;
    std::vector<FaultSpec> faults;
    std::vector<LatencySpec> latencies;

    uint32_t LatencyOf(std::string_view entry) const;
};

struct ScenarioParse {
    Scenario scenario;
    std::string error;  // "<file>:<line>: <problem>", empty on success
};

// Parses scenario text. `fileName` only names the source in the error.
ScenarioParse ParseScenario(std::string_view text, std::string_view fileName);

// True for a USB port path: <bus>-<port>[.<port>...], every part decimal digits.
bool IsUsbLocation(std::string_view text);

// Parses a number written as decimal, 0x-hex, or with a K suffix (1K = 1,024).
std::optional<uint64_t> ParseNumber(std::string_view text);

}  // namespace trelvik::sim
