// The fault matrix of the FLASH target on USB: Read, Erase, Update and Download in each download
// mode, and a read of a controller that asks for a reset first.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/BuildTarget.h"
#include "core/StringTable.h"
#include "tests/faults/FaultMatrix.h"

namespace trelvik::testing {
namespace {

using Calls = std::vector<std::string>;

void Append(std::vector<Step>& steps, const std::vector<Step>& more) {
    steps.insert(steps.end(), more.begin(), more.end());
}

constexpr uint32_t kCodeSize = 0x10000;
constexpr int kBlocks = kCodeSize / 4096;

// Code-like bytes with the signed record block at the end.
std::vector<uint8_t> FlashImage(uint8_t seed) {
    std::vector<uint8_t> image(kCodeSize);
    for (size_t i = 0; i < image.size(); ++i) {
        image[i] = static_cast<uint8_t>((i * 29 + seed) ^ (i >> 9));
    }
    image[kCodeSize - 256] = 0x55;
    image[kCodeSize - 255] = 0xAA;
    return image;
}

// ---- The steps every FLASH operation shares -----------------------------------------------

// Counting: the storage pass finds the one controller, the disk pass finds none.
Step Count() {
    return Absorbed("count", {"VSOpenKxUsbStor", "VSGetHandleInst", "VSClose", "VSOpenKxUsbStor",
                              "VSOpenKxUsbDisk"});
}

Step Open() {
    Step step = Absorbed("open", {"VSOpenKxUsbStor"});
    step.attempts = 3;
    step.lasting = Fails(ids::kDetectDeviceFail);
    return step;
}

// Status reads: the extended record is read only when the status says it exists (mode 2).
Calls Status(int mode) {
    return mode == 2 ? Calls{"VSReadStatus", "VSPpStatus"} : Calls{"VSReadStatus"};
}

// A status read that fails reads as zeros: no reset is asked for, the code size is the largest
// (the size this controller has), and the download mode is 0. In download mode the product
// identifier comes from its own call.
Step ResetCheck(int mode) {
    Calls calls = Status(mode);
    if (mode == 0) {
        calls.push_back("VSDmGetPID");
    }
    return Absorbed("reset check", calls);
}

Step CodeSize(int mode) {
    return Absorbed("code size", Status(mode));
}

// A write refuses to choose its room from the zeros of a failed status read; the code size
// takes nothing from the extended record.
std::vector<Step> CodeSizeBeforeWrite(int mode) {
    Step status = Absorbed("code size", {"VSReadStatus"});
    status.once = Fails(ids::kGetDownloadModeFail);
    if (mode != 2) {
        return {status};
    }
    return {status, Absorbed("code size, extended status", {"VSPpStatus"})};
}

// Mode 0 has no read command: a read refuses. A failed status read gives mode 0; a failed
// extended read leaves status byte 14 bit 0 to choose, which only mode 1 sets. The writing
// flows go on in download mode, which this controller also takes.
std::vector<Step> Mode(int mode, Operation operation, bool extended) {
    const bool read = operation == Operation::Read;
    Step status = Absorbed("download mode", {"VSReadStatus"});
    // A write or erase refuses to go on without the controller's mode; a read goes on in
    // mode 0, which has no read command and fails with the read's own report.
    if (!read) {
        status.once = Fails(ids::kGetDownloadModeFail);
    } else if (mode != 0) {
        status.once = Fails(ids::kReadFlashFail);
    }
    if (!extended) {
        return {status};
    }
    Step extendedStatus = Absorbed("download mode, extended status", {"VSPpStatus"});
    if (!read) {
        extendedStatus.once = Fails(ids::kGetDownloadModeFail);
    } else if (mode == 2) {
        extendedStatus.once = Fails(ids::kReadFlashFail);
    }
    return {status, extendedStatus};
}

// Each block read is tried up to 8 times.
Step BlockReads(int mode) {
    Step step =
        Absorbed("block reads", Repeat({mode == 1 ? "VSReadFlash" : "VSReadFlash2"}, kBlocks));
    step.attempts = 8;
    step.lasting = Fails(ids::kReadFlashFail);
    return step;
}

Step Close() {
    return Absorbed("close", {"VSClose"});
}

// Reset after the erase or the write, then the wait for the controller to come back.
std::vector<Step> ResetAndReopen(const char* reset) {
    Step resetStep = Absorbed("reset", {reset});
    resetStep.attempts = 3;
    resetStep.lasting = Fails(ids::kResetDeviceFail);
    Step reopen = Absorbed("reopen", {"VSOpenKxUsbStor"});
    // 20 waits for the controller, three opens each.
    reopen.attempts = 60;
    reopen.lasting = Fails(ids::kResetDeviceFail);
    return {resetStep, Absorbed("close after reset", {"VSClose"}), reopen};
}

Step EraseStep(int mode, uint32_t failure) {
    const char* erase = mode == 0 ? "VSDmEraseFlash" : mode == 1 ? "VSEraseFlash" : "VSEraseFlash2";
    Step step = Absorbed("erase", {erase});
    step.once = Fails(failure);
    // An erase that did nothing leaves old bits that the write cannot set again.
    step.skipped = Fails(ids::kUpdateFlashDataFail);
    return step;
}

// Modes 1 and 2: every block written, then read back; both retried up to 8 times.
Step BlockWrites(int mode) {
    const char* write = mode == 1 ? "VSWriteFlash" : "VSWriteFlash2";
    const char* read = mode == 1 ? "VSReadFlash" : "VSReadFlash2";
    Step step = Absorbed("block writes", Repeat({write, read}, kBlocks));
    step.attempts = 8;
    step.lasting = Fails(ids::kUpdateFlashDataFail);
    // Programming only clears bits: a damaged block cannot be mended without a new erase.
    step.damaged = Fails(ids::kUpdateFlashDataFail);
    return step;
}

// Mode 0: the packets, then the controller's verify pass over the same packets; neither is
// retried by the program.
std::vector<Step> Packets() {
    Step write = Absorbed("packets", Repeat({"VSDmWriteFlashWithRetry"}, kBlocks));
    write.once = Fails(ids::kUpdateFlashDataFail);
    write.damaged = Fails(ids::kUpdateFlashDataFail);
    write.skipped = Fails(ids::kUpdateFlashDataFail);
    Step verify = Absorbed("verify", Repeat({"VSDmVerifyFlashWithRetry"}, kBlocks));
    verify.once = Fails(ids::kUpdateFlashDataFail);
    return {write, verify};
}

// ---- The rows -------------------------------------------------------------------------------

std::string Controller(int mode, const std::string& extra = "") {
    return "controller usb-stor flash=64K mode=" + std::to_string(mode) + extra + "\n";
}

std::string ModeName(int mode) {
    return "FLASH/USB mode " + std::to_string(mode);
}

OperationRow ReadRow(int mode) {
    OperationRow row{ModeName(mode) + " · Read",
                     kTargetFlashUsb,
                     Operation::Read,
                     Controller(mode),
                     "flash",
                     FlashImage(3),
                     FlashImage(9),
                     FlashImage(3),
                     std::vector<uint8_t>(kCodeSize, 0xFF),
                     ids::kReadFlashSucceed,
                     {}};
    row.steps = {Count(), Open(), ResetCheck(mode), CodeSize(mode)};
    Append(row.steps, Mode(mode, Operation::Read, mode == 2));
    if (mode == 0) {
        row.undisturbed = Fails(ids::kReadFlashFail);
    } else {
        row.steps.push_back(BlockReads(mode));
    }
    row.steps.push_back(Close());
    return row;
}

OperationRow EraseRow(int mode) {
    OperationRow row{ModeName(mode) + " · Erase",
                     kTargetFlashUsb,
                     Operation::Erase,
                     Controller(mode),
                     "flash",
                     FlashImage(3),
                     FlashImage(3),
                     std::vector<uint8_t>(kCodeSize, 0xFF),
                     {},
                     ids::kEraseFlashSucceed,
                     {}};
    Step erase = EraseStep(mode, ids::kEraseFlashFail);
    // The erase flow never looks at the flash afterwards.
    erase.skipped = Unverified();
    row.steps = {Count(), Open(), ResetCheck(mode)};
    Append(row.steps, Mode(mode, Operation::Erase, mode == 2));
    row.steps.push_back(erase);
    Append(row.steps, ResetAndReopen(mode == 0 ? "VSDmResetRom" : "VSRst2FlashCode"));
    row.steps.push_back(Close());
    return row;
}

OperationRow WriteRow(int mode, Operation operation) {
    const bool update = operation == Operation::Update;
    OperationRow row{ModeName(mode) + (update ? " · Update" : " · Download"),
                     kTargetFlashUsb,
                     operation,
                     Controller(mode),
                     "flash",
                     FlashImage(3),
                     FlashImage(11),
                     FlashImage(11),
                     {},
                     update ? ids::kUpdateFlashSucceed : ids::kDownloadFlashSucceed,
                     {}};
    row.steps = {Count(), Open(), ResetCheck(mode)};
    Append(row.steps, Mode(mode, operation, mode == 2));
    Append(row.steps, CodeSizeBeforeWrite(mode));
    row.steps.push_back(EraseStep(mode, ids::kEraseFlashFail));
    if (mode == 0) {
        Append(row.steps, Packets());
    } else {
        row.steps.push_back(BlockWrites(mode));
    }
    Append(row.steps, ResetAndReopen(mode == 0 ? "VSDmResetFlash" : "VSRst2FlashCode"));
    row.steps.push_back(Close());
    return row;
}

// A controller that asks for a reset before its flash is touched: the register patch first
// (skipped when extended status byte 29 bit 1 says so, as in mode 2), the reset, the wait for
// it to come back, then the read. The patch is best effort: its faults change nothing. The
// extended status is there in either mode.
OperationRow ReadAfterResetRow(int mode) {
    OperationRow row = ReadRow(mode);
    row.name = ModeName(mode) + " · Read, reset at open";
    row.scenario = Controller(mode, " reset-at-open=yes");
    Calls patch = {"VSReadStatus", "VSPpStatus"};
    if (mode != 2) {
        patch.insert(patch.end(), {"VSReadMem", "VSWriteMem"});
    }
    row.steps = {Count(), Open(), Absorbed("reset check", {"VSReadStatus", "VSPpStatus"}),
                 Absorbed("register patch", patch)};
    for (Step step : ResetAndReopen("VSResetRom")) {
        step.name += " at open";
        row.steps.push_back(step);
    }
    row.steps.push_back(Absorbed("code size", {"VSReadStatus", "VSPpStatus"}));
    Append(row.steps, Mode(mode, Operation::Read, true));
    row.steps.push_back(BlockReads(mode));
    row.steps.push_back(Close());
    return row;
}

struct FlashRowCase {
    const char* name;
    OperationRow (*make)();
};

void PrintTo(const FlashRowCase& c, std::ostream* out) {
    *out << c.name;
}

class FlashFaultMatrix : public ::testing::TestWithParam<FlashRowCase> {};

TEST_P(FlashFaultMatrix, EveryCallFaulted) {
    RunFaultMatrix(GetParam().make());
}

INSTANTIATE_TEST_SUITE_P(
    Operations, FlashFaultMatrix,
    ::testing::Values(FlashRowCase{"Read2", [] { return ReadRow(2); }},
                      FlashRowCase{"Read1", [] { return ReadRow(1); }},
                      FlashRowCase{"Read0", [] { return ReadRow(0); }},
                      FlashRowCase{"Read2ResetAtOpen", [] { return ReadAfterResetRow(2); }},
                      FlashRowCase{"Read1ResetAtOpen", [] { return ReadAfterResetRow(1); }},
                      FlashRowCase{"Erase2", [] { return EraseRow(2); }},
                      FlashRowCase{"Erase1", [] { return EraseRow(1); }},
                      FlashRowCase{"Erase0", [] { return EraseRow(0); }},
                      FlashRowCase{"Update2", [] { return WriteRow(2, Operation::Update); }},
                      FlashRowCase{"Update1", [] { return WriteRow(1, Operation::Update); }},
                      FlashRowCase{"Update0", [] { return WriteRow(0, Operation::Update); }},
                      FlashRowCase{"Download2", [] { return WriteRow(2, Operation::Download); }},
                      FlashRowCase{"Download1", [] { return WriteRow(1, Operation::Download); }},
                      FlashRowCase{"Download0", [] { return WriteRow(0, Operation::Download); }}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace trelvik::testing
