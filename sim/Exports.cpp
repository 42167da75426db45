// The C interface of the card-reader library (vscrlib/VsCRLib.h) over the emulated
// controllers. Every export takes the state lock for its whole call (Call) and never lets an
// exception or a bad pointer escape: a request the controller cannot honour answers 0.
#include <algorithm>
#include <array>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <utility>
#include <vector>

#include "sim/Call.h"
#include "sim/EntryPoints.h"
#include "vscrlib/VsCRLib.h"

namespace trelvik::sim {
namespace {

// Opens in three steps: faults first, then the bookkeeping that may bring absent controllers back,
// then the pick among the present ones. The caller's index is read and never written, so a host
// that enumerates has to advance it itself. A result of 0 means nothing was opened.
uintptr_t Open(Export entry, Appearance appearance, uint32_t* index) {
    Call call(NameOf(entry));
    if (index != nullptr) {
        call.Journal().AddDecimal("index", *index);
    }
    // There is no handle yet, so 0 stands in for it. A forced answer leaves before the loop below
    // and therefore does not count towards returnAfterOpens.
    if (auto forced = call.Intercept(0)) {
        return call.ReturnHandle(*forced);
    }
    Session& state = call.State();
    // Tested after the faults, so a forced result wins over a null index. A null index also
    // returns before any failedOpens counter moves.
    if (index == nullptr) {
        return call.ReturnHandle(0);
    }
    // An absent controller that returns after some failed opens counts the opens of its
    // first appearance: that is the call a host makes first on every open attempt.
    for (size_t i = 0; i < state.ControllerCount(); ++i) {
        const ControllerSpec& setup = state.GetScenario().controllers[i];
        ControllerRuntime& runtime = state.Runtime().controllers[i];
        // The order of the tests matters: front() needs a non-empty list, and it is reached only
        // for an absent, still plugged controller that returns after opens. Opens under a later
        // appearance of such a controller leave its counter alone.
        if (runtime.present || runtime.unplugged || setup.returnWay != ReturnWay::AfterOpens ||
            setup.appearances.front() != appearance || !state.ControllerUsable(i)) {
            continue;
        }
        // With returnAfterOpens = 2, the first two opens raise the counter to 1 and 2, and the
        // third finds 2 >= 2 and brings the controller back. Since this runs before the candidates
        // are gathered, that third call can already open it. The counter also rises when the call
        // goes on to open a different controller.
        if (runtime.failedOpens >= setup.returnAfterOpens) {
            // Without a device the controller stays absent and its counter stays put, so the next
            // matching open tries again.
            if (std::optional<Device> device = state.DeviceAt(i)) {
                device->ComeBack(NextOrder(state.Runtime()));
            }
        } else {
            ++runtime.failedOpens;
        }
    }
    // The index counts the present controllers in the order they came onto the bus, so a
    // controller that was reset is found behind the others, as re-enumeration puts it.
    std::vector<size_t> candidates;
    // Candidates hold positions in the scenario's list, which also index the runtime records. This
    // has to be a separate pass after the one above, or a controller that has just come back would
    // be missed.
    for (size_t i = 0; i < state.ControllerCount(); ++i) {
        const ControllerSpec& setup = state.GetScenario().controllers[i];
        if (setup.AppearsAs(appearance) && state.ControllerUsable(i) &&
            state.Runtime().controllers[i].present) {
            candidates.push_back(i);
        }
    }
    // Sorts by the runtime order and keeps scenario order between equal values. Controllers 0, 1
    // and 2 with orders 5, 1 and 2 become 1, 2, 0, so index 0 opens controller 1 and index 2 opens
    // controller 0.
    std::ranges::stable_sort(candidates, {},
                             [&](size_t i) { return state.Runtime().controllers[i].order; });
    if (*index < candidates.size()) {
        // From here on the scenario position counts, not the caller's index; the journal gets
        // both. The handle is opened together with its appearance, which VSGetHandleInst asks for
        // later.
        const size_t chosen = candidates[*index];
        call.Journal().AddDecimal("controller", chosen);
        return call.ReturnHandle(call.OpenHandle(chosen, appearance));
    }
    return call.ReturnHandle(0);
}

// The common frame of calls on an open handle: journal the handle, apply faults, find the
// device; `body` runs only on a live device and gives the result.
using ScalarArguments = std::initializer_list<std::pair<std::string_view, uint64_t>>;

// The body's return value becomes the export's result unchanged. Bodies do their own argument
// checks, so a call with bad arguments is still journaled and can still be hit by a fault. They
// may dereference ControllerOf(handle) without a test, because they run only once the handle has
// led to a device.
template <typename Body>
uint32_t OnDevice(Export entry, uintptr_t handle, ScalarArguments arguments, Body body) {
    Call call(NameOf(entry));
    call.Journal().AddHex("handle", handle);
    // Written before the faults are applied, so a call that a fault answers still shows its
    // arguments in the journal.
    for (const auto& [key, value] : arguments) {
        call.Journal().AddDecimal(key, value);
    }
    if (auto forced = call.Intercept(handle)) {
        return call.Return(*forced);
    }
    // Looked up after Intercept, because a fault may have taken the controller away in between;
    // the body must see the state the fault left.
    std::optional<Device> device = call.DeviceOf(handle);
    if (!device) {
        return call.Return(0);
    }
    return call.Return(body(call, *device));
}

// The caller passes its verdict on the arguments in `valid` instead of returning early, so a
// refused reset goes through the same journal and fault steps as an accepted one. On refusal the
// controller stays on the bus and its handles live on.
uint32_t Reset(Export entry, uintptr_t handle, bool valid) {
    return OnDevice(entry, handle, {}, [&](Call& call, Device& device) -> uint32_t {
        if (!valid) {
            return 0;
        }
        // Must come before LeaveBus: that call ends the open handles, and the controller is found
        // here through the handle. After a successful reset the host has to open the controller
        // again.
        call.State().Runtime().controllers[*call.ControllerOf(handle)].resetSpent = true;
        device.LeaveBus();
        return 1;
    });
}

uint32_t ResetWithBuffer(Export entry, uintptr_t handle, uint8_t* buffer, uint32_t length) {
    // The tests run left to right, so the scan reads the buffer only when it is non-null and
    // exactly 16 bytes long. Sixteen zero bytes pass; fifteen zeros, or sixteen bytes with a
    // single 0x01 among them, make the reset answer 0.
    const bool valid = buffer != nullptr && length == kStatusSize &&
                       std::all_of(buffer, buffer + length, [](uint8_t b) { return b == 0; });
    return Reset(entry, handle, valid);
}

// The length must match the record exactly, 16 bytes for the plain one and 32 for the extended
// one. A larger buffer is refused too, not filled in part.
uint32_t ReadStatusRecord(Export entry, uintptr_t handle, uint8_t* buffer, uint32_t length,
                          bool extended) {
    return OnDevice(entry, handle, {{"length", length}},
                    [&](Call& call, Device& device) -> uint32_t {
                        const size_t wanted = extended ? kExtendedStatusSize : kStatusSize;
                        if (buffer == nullptr || length != wanted ||
                            (extended && !device.HasExtendedStatus())) {
                            return 0;
                        }
                        std::span<uint8_t> out(buffer, length);
                        if (extended) {
                            std::ranges::copy(device.ExtendedStatus(), out.begin());
                        } else {
                            std::ranges::copy(device.Status(), out.begin());
                        }
                        // Damage comes before the digest, so the journal describes the bytes the
                        // caller really receives.
                        call.CorruptOutput(out);
                        call.Journal().AddDigest("data", out);
                        return 1;
                    });
}

// Modes 1 and 2 share their checks; the two families differ only in name on this controller.
uint32_t FlashTransfer(Export entry, uintptr_t handle, uint32_t address, uint32_t length,
                       uint8_t* buffer, uint32_t bufferLength, bool write) {
    Call call(NameOf(entry));
    call.Journal().AddHex("handle", handle);
    call.Journal().AddHex("address", address);
    call.Journal().AddDecimal("length", length);
    call.Journal().AddDecimal("bufLength", bufferLength);
    // The faults get the range as the caller gave it, before any of the checks below, so a forced
    // result can also answer a call that would have been refused.
    if (auto forced = call.Intercept(handle, FlashRange{address, length})) {
        return call.Return(*forced);
    }
    std::optional<Device> device = call.DeviceOf(handle);
    if (!device || buffer == nullptr || length == 0 || length != bufferLength) {
        return call.Return(0);
    }
    std::span<uint8_t> data(buffer, length);
    if (write) {
        // The digest is taken from the host's own data, before a corrupt fault touches it. On a
        // write the journal thus shows what was sent, which may differ from what the flash holds.
        call.Journal().AddDigest("data", data);
        return call.Return(device->ProgramFlash(address, call.CorruptInput(data, address)) ? 1 : 0);
    }
    // A refused read leaves before the damage and digest steps, so its journal line carries no
    // data digest.
    if (!device->ReadFlash(address, data)) {
        return call.Return(0);
    }
    call.CorruptOutput(data, address);
    call.Journal().AddDigest("data", data);
    return call.Return(1);
}

// A packet carries no address; the device supplies it from the packets before. A packet of 513
// bytes is one sequence byte and 512 data bytes, so its range is the next address with length 512.
uint32_t Packet(Export entry, uintptr_t handle, uint8_t* packet, uint32_t length, bool verify) {
    Call call(NameOf(entry));
    call.Journal().AddHex("handle", handle);
    if (packet != nullptr && length > 0) {
        call.Journal().AddDecimal("seq", packet[0]);
    }
    call.Journal().AddDecimal("length", length);
    // Unlike in the other calls, the device is needed before the faults, because only it knows the
    // address an address fault is compared with.
    std::optional<Device> device = call.DeviceOf(handle);
    std::optional<FlashRange> range;
    // Guards the subtraction as well: length 0 would wrap to 0xFFFFFFFF. A lone sequence byte has
    // no data and so no range.
    if (device && length > 1) {
        range = FlashRange{device->NextPacketAddress(verify), length - 1};
        call.Journal().AddHex("address", range->address);
    }
    if (auto forced = call.Intercept(handle, range)) {
        return call.Return(*forced);
    }
    // Passing this test implies that the range was set above, since it asks for the same device
    // and a length of at least 2. The write path below relies on that when it dereferences the
    // range.
    if (!device || packet == nullptr || length < 2) {
        return call.Return(0);
    }
    std::span<const uint8_t> bytes(packet, length);
    call.Journal().AddDigest("data", bytes.subspan(1));
    if (verify) {
        return call.Return(device->VerifyPacket(bytes) ? 1 : 0);
    }
    // The sequence byte arrives intact; a corrupt fault damages the data behind it.
    std::vector<uint8_t> stored = call.CorruptInput(bytes.subspan(1), range->address);
    // Only the data went through CorruptInput, so the sequence byte is put back in front;
    // DownloadPacket expects it at byte 0.
    stored.insert(stored.begin(), bytes.front());
    return call.Return(device->DownloadPacket(stored) ? 1 : 0);
}

// Callers fold their own argument rules into `valid`. Those arguments are not journaled, so a
// refused erase shows only through its result.
uint32_t Erase(Export entry, uintptr_t handle, bool valid) {
    return OnDevice(entry, handle, {}, [&](Call&, Device& device) -> uint32_t {
        if (!valid) {
            return 0;
        }
        device.EraseFlash();
        return 1;
    });
}

// Moves exactly one byte, which is why both counts must be 1. A written value is journaled before
// the faults apply, a read one only once it is known, after any damage.
uint32_t Register(Export entry, uintptr_t handle, uint16_t address, uint32_t one, uint8_t* buffer,
                  uint32_t one2, bool write) {
    Call call(NameOf(entry));
    call.Journal().AddHex("handle", handle);
    call.Journal().AddHex("reg", address);
    if (write && buffer != nullptr) {
        call.Journal().AddHex("value", *buffer);
    }
    if (auto forced = call.Intercept(handle)) {
        return call.Return(*forced);
    }
    std::optional<Device> device = call.DeviceOf(handle);
    if (!device || buffer == nullptr || one != 1 || one2 != 1) {
        return call.Return(0);
    }
    if (write) {
        // CorruptInput hands back its own bytes, so a damaged value reaches the register while the
        // caller's buffer keeps the original.
        device->WriteRegister(address, call.CorruptInput({buffer, 1}).front());
        return call.Return(1);
    }
    *buffer = device->ReadRegister(address);
    call.CorruptOutput({buffer, 1});
    call.Journal().AddHex("value", *buffer);
    return call.Return(1);
}

}  // namespace
}  // namespace trelvik::sim

using namespace trelvik::sim;

// The definitions stay inside extern "C": a signature that drifts from the header's list then
// fails to compile instead of becoming a C++ overload that nobody exports. Each body names its
// export as Export::<name>, so a body whose export has left the list fails to compile as well.
extern "C" {

VsCRHandle VSCRLIB_CALL VSOpenKxUsbStor(uint32_t* index) {
    return Guarded<VsCRHandle>(
        [&] { return Open(Export::VSOpenKxUsbStor, Appearance::UsbStor, index); });
}

VsCRHandle VSCRLIB_CALL VSOpenKxUsbDisk(uint32_t* index) {
    return Guarded<VsCRHandle>(
        [&] { return Open(Export::VSOpenKxUsbDisk, Appearance::UsbDisk, index); });
}

VsCRHandle VSCRLIB_CALL VSOpenKxUsbCdrom(uint32_t* index) {
    return Guarded<VsCRHandle>(
        [&] { return Open(Export::VSOpenKxUsbCdrom, Appearance::UsbCdrom, index); });
}

VsCRHandle VSCRLIB_CALL VSOpenKxPcieStor(uint32_t* index) {
    return Guarded<VsCRHandle>(
        [&] { return Open(Export::VSOpenKxPcieStor, Appearance::Pcie, index); });
}

void VSCRLIB_CALL VSClose(VsCRHandle handle) {
    // The lambda's 0 only satisfies Guarded<int> and is dropped. Intercept's answer is ignored as
    // well, so the handle is closed even when a fault would have forced a result.
    Guarded<int>([&] {
        Call call(NameOf(Export::VSClose));
        call.Journal().AddHex("handle", handle);
        call.Intercept(handle);  // a close cannot fail; only a "lose" fault has an effect
        call.CloseHandle(handle);
        call.ReturnNothing();
        return 0;
    });
}

uint32_t VSCRLIB_CALL VSGetHandleInst(VsCRHandle handle) {
    return Guarded<uint32_t>([&] {
        // The instance depends on the appearance the handle was opened under as well as on the
        // controller. A dead handle gives 0.
        return OnDevice(Export::VSGetHandleInst, handle, {}, [&](Call& call, Device&) -> uint32_t {
            const size_t controller = *call.ControllerOf(handle);
            return call.State().GetScenario().controllers[controller].Instance(
                *call.AppearanceOf(handle));
        });
    });
}

uint32_t VSCRLIB_CALL VSReadStatus(VsCRHandle handle, uint8_t* buffer, uint32_t length) {
    return Guarded<uint32_t>(
        [&] { return ReadStatusRecord(Export::VSReadStatus, handle, buffer, length, false); });
}

uint32_t VSCRLIB_CALL VSPpStatus(VsCRHandle handle, uint8_t* buffer, uint32_t length) {
    return Guarded<uint32_t>(
        [&] { return ReadStatusRecord(Export::VSPpStatus, handle, buffer, length, true); });
}

uint32_t VSCRLIB_CALL VSResetRom(VsCRHandle handle, uint8_t* buffer, uint32_t length) {
    return Guarded<uint32_t>(
        [&] { return ResetWithBuffer(Export::VSResetRom, handle, buffer, length); });
}

uint32_t VSCRLIB_CALL VSSwReset(VsCRHandle handle, uint8_t* buffer, uint32_t length) {
    return Guarded<uint32_t>(
        [&] { return ResetWithBuffer(Export::VSSwReset, handle, buffer, length); });
}

uint32_t VSCRLIB_CALL VSRst2FlashCode(VsCRHandle handle, uint32_t afterWrite) {
    return Guarded<uint32_t>([&] {
        // Does not go through Reset because afterWrite has to reach the journal. Values 0 and 1
        // have the same effect; 2 and above answer 0 and leave the controller on the bus.
        return OnDevice(
            Export::VSRst2FlashCode, handle, {{"afterWrite", afterWrite}},
            [&](Call& call, Device& device) -> uint32_t {
                if (afterWrite > 1) {
                    return 0;
                }
                call.State().Runtime().controllers[*call.ControllerOf(handle)].resetSpent = true;
                device.LeaveBus();
                return 1;
            });
    });
}

uint32_t VSCRLIB_CALL VSDmResetRom(VsCRHandle handle) {
    // No buffer comes with this call, so there is nothing to check and a live handle is enough.
    return Guarded<uint32_t>([&] { return Reset(Export::VSDmResetRom, handle, true); });
}

uint32_t VSCRLIB_CALL VSDmResetFlash(VsCRHandle handle) {
    return Guarded<uint32_t>([&] { return Reset(Export::VSDmResetFlash, handle, true); });
}

uint32_t VSCRLIB_CALL VSDmEraseFlash(VsCRHandle handle) {
    return Guarded<uint32_t>([&] { return Erase(Export::VSDmEraseFlash, handle, true); });
}

uint32_t VSCRLIB_CALL VSReadFlash(VsCRHandle handle, uint32_t address, uint32_t length,
                                  uint8_t* buffer, uint32_t bufferLength) {
    return Guarded<uint32_t>([&] {
        return FlashTransfer(Export::VSReadFlash, handle, address, length, buffer, bufferLength,
                             false);
    });
}

uint32_t VSCRLIB_CALL VSReadFlash2(VsCRHandle handle, uint32_t address, uint32_t length,
                                   uint8_t* buffer, uint32_t bufferLength) {
    return Guarded<uint32_t>([&] {
        return FlashTransfer(Export::VSReadFlash2, handle, address, length, buffer, bufferLength,
                             false);
    });
}

uint32_t VSCRLIB_CALL VSWriteFlash(VsCRHandle handle, uint32_t address, uint32_t length,
                                   uint8_t* buffer, uint32_t bufferLength) {
    return Guarded<uint32_t>([&] {
        return FlashTransfer(Export::VSWriteFlash, handle, address, length, buffer, bufferLength,
                             true);
    });
}

uint32_t VSCRLIB_CALL VSWriteFlash2(VsCRHandle handle, uint32_t address, uint32_t length,
                                    uint8_t* buffer, uint32_t bufferLength) {
    return Guarded<uint32_t>([&] {
        return FlashTransfer(Export::VSWriteFlash2, handle, address, length, buffer, bufferLength,
                             true);
    });
}

uint32_t VSCRLIB_CALL VSEraseFlash(VsCRHandle handle, uint32_t a) {
    return Guarded<uint32_t>([&] { return Erase(Export::VSEraseFlash, handle, a == 1); });
}

uint32_t VSCRLIB_CALL VSEraseFlash2(VsCRHandle handle, uint32_t a, uint32_t b) {
    // Both arguments must match, 1 and then 0; any other pair erases nothing and answers 0.
    return Guarded<uint32_t>(
        [&] { return Erase(Export::VSEraseFlash2, handle, a == 1 && b == 0); });
}

uint32_t VSCRLIB_CALL VSDmWriteFlashWithRetry(VsCRHandle handle, uint8_t* packet, uint32_t length) {
    return Guarded<uint32_t>(
        [&] { return Packet(Export::VSDmWriteFlashWithRetry, handle, packet, length, false); });
}

uint32_t VSCRLIB_CALL VSDmVerifyFlashWithRetry(VsCRHandle handle, uint8_t* packet,
                                               uint32_t length) {
    return Guarded<uint32_t>(
        [&] { return Packet(Export::VSDmVerifyFlashWithRetry, handle, packet, length, true); });
}

// Returns the value itself, not 1. Only the low 16 bits are replaced: with 0x12340000 in *value
// and a product id of 0x5678, both *value and the result become 0x12345678. The caller must
// therefore initialise *value first.
uint32_t VSCRLIB_CALL VSDmGetPID(VsCRHandle handle, uint32_t* value) {
    return Guarded<uint32_t>([&] {
        return OnDevice(Export::VSDmGetPID, handle, {},
                        [&](Call& call, Device& device) -> uint32_t {
                            if (value == nullptr) {
                                return 0;
                            }
                            *value = (*value & 0xFFFF0000u) | device.DownloadProductId();
                            // Exposes all four bytes to a corrupt fault, including the upper half
                            // kept from the caller. The journal and the result read *value
                            // afterwards, so all three agree.
                            call.CorruptOutput({reinterpret_cast<uint8_t*>(value), sizeof *value});
                            call.Journal().AddHex("value", *value);
                            return *value;
                        });
    });
}

uint32_t VSCRLIB_CALL VSReadEeprom(VsCRHandle handle, uint32_t length, uint8_t* buffer,
                                   uint16_t length16) {
    return Guarded<uint32_t>([&] {
        return OnDevice(Export::VSReadEeprom, handle, {{"length", length}, {"length16", length16}},
                        [&](Call& call, Device& device) -> uint32_t {
                            // A null buffer gets an empty span, since a span over null with a
                            // length would be invalid even before the test below.
                            std::span<uint8_t> out(buffer, buffer == nullptr ? 0 : length);
                            // The device is asked last, only when the arguments hold. Both lengths
                            // must agree, which limits a transfer to 65535 bytes: a length of
                            // 65536 cannot be matched by a 16-bit value.
                            if (buffer == nullptr || length == 0 || length != length16 ||
                                !device.ReadEeprom(out)) {
                                return 0;
                            }
                            call.CorruptOutput(out);
                            call.Journal().AddDigest("data", out);
                            return 1;
                        });
    });
}

uint32_t VSCRLIB_CALL VSWriteEeprom(VsCRHandle handle, uint32_t length, uint8_t* buffer,
                                    uint16_t length16) {
    return Guarded<uint32_t>([&] {
        return OnDevice(Export::VSWriteEeprom, handle, {{"length", length}, {"length16", length16}},
                        [&](Call& call, Device& device) -> uint32_t {
                            if (buffer == nullptr || length == 0 || length != length16) {
                                return 0;
                            }
                            std::span<const uint8_t> data(buffer, length);
                            call.Journal().AddDigest("data", data);
                            // The device gets the possibly damaged copy, while the digest above
                            // keeps what the host sent.
                            return device.WriteEeprom(call.CorruptInput(data)) ? 1 : 0;
                        });
    });
}

uint32_t VSCRLIB_CALL VSReadEfuse(VsCRHandle handle, uint32_t zero, uint32_t length,
                                  uint8_t* buffer) {
    return Guarded<uint32_t>([&] {
        return OnDevice(
            Export::VSReadEfuse, handle, {{"zero", zero}, {"length", length}},
            [&](Call& call, Device& device) -> uint32_t {
                std::span<uint8_t> out(buffer, buffer == nullptr ? 0 : length);
                // The EFUSE calls carry one length only, so there is no second one to compare;
                // instead the extra argument must be 0.
                if (buffer == nullptr || zero != 0 || length == 0 || !device.ReadEfuse(out)) {
                    return 0;
                }
                call.CorruptOutput(out);
                call.Journal().AddDigest("data", out);
                return 1;
            });
    });
}

uint32_t VSCRLIB_CALL VSWriteEfuse(VsCRHandle handle, uint32_t zero, uint32_t length,
                                   uint8_t* buffer) {
    return Guarded<uint32_t>([&] {
        return OnDevice(Export::VSWriteEfuse, handle, {{"zero", zero}, {"length", length}},
                        [&](Call& call, Device& device) -> uint32_t {
                            if (buffer == nullptr || zero != 0 || length == 0) {
                                return 0;
                            }
                            std::span<const uint8_t> data(buffer, length);
                            call.Journal().AddDigest("data", data);
                            // Decides which burn rule applies. With a fuse byte of 0x0F and data
                            // that arrives as 0xF3, BurnEfuse would refuse, as bits 4 to 7 would
                            // go from 0 to 1; BurnEfuseBits leaves 0x0F & 0xF3 = 0x03. The test
                            // must precede CorruptInput, so that undamaged data keeps the strict
                            // check.
                            if (call.CorruptionPending()) {
                                // Damaged after the part's check: it burns what it got.
                                return device.BurnEfuseBits(call.CorruptInput(data)) ? 1 : 0;
                            }
                            return device.BurnEfuse(data) ? 1 : 0;
                        });
    });
}

uint32_t VSCRLIB_CALL VSReadMem(VsCRHandle handle, uint16_t reg, uint32_t one, uint8_t* buffer,
                                uint32_t one2) {
    return Guarded<uint32_t>(
        [&] { return Register(Export::VSReadMem, handle, reg, one, buffer, one2, false); });
}

uint32_t VSCRLIB_CALL VSWriteMem(VsCRHandle handle, uint16_t reg, uint32_t one, uint8_t* buffer,
                                 uint32_t one2) {
    return Guarded<uint32_t>(
        [&] { return Register(Export::VSWriteMem, handle, reg, one, buffer, one2, true); });
}

}  // extern "C"
