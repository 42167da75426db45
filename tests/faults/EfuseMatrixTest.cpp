// The fault matrix of the EFUSE target: Read, Update and Download on the bus of the build this
// executable links; on USB both through the library's EFUSE calls and through the controller
// registers (status byte 7 = 0x84). Erase is not supported and touches no device.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/BuildTarget.h"
#include "core/StringTable.h"
#include "tests/faults/FaultMatrix.h"

namespace trelvik::testing {
namespace {

using Bytes = std::vector<uint8_t>;

enum class Path { Library, Registers };

struct EfuseCase {
    Operation operation;
    Path path;
};

void PrintTo(const EfuseCase& c, std::ostream* out) {
    *out << NameOf(c.operation) << (c.path == Path::Registers ? " through the registers" : "");
}

const bool kPcie = g_nBusType == trelvik::kPcie;
const std::string kOpen = kPcie ? "VSOpenKxPcieStor" : "VSOpenKxUsbStor";

// Fuses as they leave the factory: the identifiers burnt, the rest unburnt. The image to burn
// keeps them and burns two more bytes, so only bits that read 1 are cleared.
Bytes FactoryFuses() {
    return kPcie ? Bytes{0xFF, 0xE1, 0xF7, 0x31, 0x0C, 0xFF, 0xFF, 0xFF}
                 : Bytes{0xE1, 0xF7, 0x31, 0x0C, 0xFE, 0xFF, 0xFF, 0xFF,
                         0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
}

Bytes FusesToBurn() {
    Bytes fuses = FactoryFuses();
    fuses[5] = 0x5A;
    fuses[6] = 0x3C;
    return fuses;
}

Step Count() {
    std::vector<std::string> calls = {kOpen, "VSGetHandleInst", "VSClose", kOpen};
    if (!kPcie) {
        calls.push_back("VSOpenKxUsbDisk");
    }
    return Absorbed("count", calls);
}

Step Open() {
    Step step = Absorbed("open", {kOpen});
    step.attempts = 3;
    step.lasting = Fails(ids::kDetectDeviceFail);
    return step;
}

// USB reads status byte 7 to choose the path. Without it no path is guessed: the operation fails
// before a fuse is read or burnt.
Step PathChoice(Operation operation) {
    Step step = Absorbed("path choice", {"VSReadStatus"});
    step.once =
        Fails(operation == Operation::Read ? ids::kReadEfuseFail : ids::kUpdateEfuseDataFail);
    return step;
}

Step LibraryRead(const char* name, uint32_t failure) {
    Step step = Absorbed(name, {"VSReadEfuse"});
    step.attempts = 3;
    step.lasting = Fails(failure);
    return step;
}

// One fuse through the registers: the read command, two polls of the busy bit (the controller
// shows it once), the data register. Not retried: any failure fails the read.
std::vector<std::string> RegisterReadByte() {
    return {"VSWriteMem", "VSReadMem", "VSReadMem", "VSReadMem"};
}

// The programming supply on or off: nine register writes of the indirect sequence, and the
// programming-state register. Their answers do not stop the burning; a burn without them
// fails its own read-back.
std::vector<std::string> Supply(bool on) {
    std::vector<std::string> calls = Repeat({"VSWriteMem"}, 9);
    if (on) {
        calls.push_back("VSWriteMem");
    } else {
        calls.insert(calls.begin(), "VSWriteMem");
    }
    return calls;
}

std::vector<Step> ResetAndReopen() {
    if (kPcie) {
        return {};
    }
    Step reset = Absorbed("reset", {"VSSwReset"});
    reset.attempts = 3;
    reset.lasting = Fails(ids::kResetDeviceFail);
    Step reopen = Absorbed("reopen", {kOpen});
    reopen.attempts = 60;
    reopen.lasting = Fails(ids::kResetDeviceFail);
    return {reset, Absorbed("close after reset", {"VSClose"}), reopen};
}

OperationRow Row(const EfuseCase& c) {
    const bool registers = c.path == Path::Registers;
    if (c.operation == Operation::Erase) {
        // Fuses cannot be erased: refused before anything is counted or opened, so there is no
        // call to fault.
        OperationRow row{
            kPcie ? "EFUSE/PCIe · Erase" : "EFUSE/USB · Erase",
            kPcie ? kTargetEfusePcie : kTargetEfuseUsb,
            Operation::Erase,
            std::string(kPcie ? "controller pcie efuse=8\n" : "controller usb-stor efuse=16\n"),
            "efuse",
            FactoryFuses(),
            FusesToBurn(),
            FactoryFuses(),
            {},
            0,
            {}};
        row.undisturbed = Fails(ids::kNotSupport);
        return row;
    }
    const std::string bus = kPcie ? "EFUSE/PCIe" : registers ? "EFUSE/USB registers" : "EFUSE/USB";
    // Through the registers the fuses start blank, so that every byte burnt is a change a
    // damaged burn cannot hide.
    const Bytes start = registers ? Bytes(16, 0xFF) : FactoryFuses();
    Bytes burn = registers ? FactoryFuses() : FusesToBurn();
    if (registers) {
        burn[9] = 0x5A;
    }
    OperationRow row{
        bus + " · " + NameOf(c.operation),
        kPcie ? kTargetEfusePcie : kTargetEfuseUsb,
        c.operation,
        std::string(kPcie ? "controller pcie efuse=8" : "controller usb-stor efuse=16") +
            (registers ? " efuse-path=registers" : "") + "\n",
        "efuse",
        start,
        c.operation == Operation::Read ? Bytes(start.size(), 0x42) : burn,
        c.operation == Operation::Read ? start : burn,
        DefaultImageFile(kPcie ? 2209 : 2182),
        0,
        {Count(), Open()}};
    if (!kPcie) {
        row.steps.push_back(PathChoice(c.operation));
    }
    if (c.operation == Operation::Read) {
        row.successId = ids::kReadEfuseSucceed;
        if (registers) {
            Step read = Absorbed("fuse reads", Repeat(RegisterReadByte(), 16));
            read.once = Fails(ids::kReadEfuseFail);
            row.steps.push_back(read);
        } else {
            row.steps.push_back(LibraryRead("read", ids::kReadEfuseFail));
        }
        row.steps.push_back(Absorbed("close", {"VSClose"}));
        return row;
    }
    row.successId =
        c.operation == Operation::Update ? ids::kUpdateEfuseSucceed : ids::kDownloadEfuseSucceed;
    if (registers) {
        Step current = Absorbed("current fuses", Repeat(RegisterReadByte(), 16));
        current.once = Fails(ids::kReadEfuseFail);
        // Each fuse to burn: data, burn command, two polls, then its read-back.
        size_t toBurn = 0;
        for (uint8_t byte : burn) {
            toBurn += byte != 0xFF ? 1 : 0;
        }
        std::vector<std::string> burnByte = {"VSWriteMem", "VSWriteMem", "VSReadMem", "VSReadMem"};
        const std::vector<std::string> readBack = RegisterReadByte();
        burnByte.insert(burnByte.end(), readBack.begin(), readBack.end());
        Step burns = Absorbed("burns", Repeat(burnByte, static_cast<int>(toBurn)));
        burns.once = Fails(ids::kUpdateEfuseDataFail);
        burns.damaged = Fails(ids::kUpdateEfuseDataFail);
        burns.skipped = Fails(ids::kUpdateEfuseDataFail);
        row.steps.insert(row.steps.end(), {current, Absorbed("supply on", Supply(true)), burns,
                                           Absorbed("supply off", Supply(false))});
    } else {
        Step write = Absorbed("burn", {"VSWriteEfuse"});
        write.attempts = 3;
        write.lasting = Fails(ids::kUpdateEfuseDataFail);
        write.damaged = Fails(ids::kUpdateEfuseDataFail);
        write.skipped = Fails(ids::kUpdateEfuseDataFail);
        row.steps.insert(row.steps.end(), {LibraryRead("current fuses", ids::kReadEfuseFail), write,
                                           LibraryRead("read-back", ids::kUpdateEfuseDataFail)});
    }
    for (const Step& step : ResetAndReopen()) {
        row.steps.push_back(step);
    }
    row.steps.push_back(Absorbed("close", {"VSClose"}));
    return row;
}

std::vector<EfuseCase> CasesOfThisBus() {
    std::vector<EfuseCase> cases;
    for (Operation operation : {Operation::Read, Operation::Update, Operation::Download}) {
        cases.push_back({operation, Path::Library});
        if (!kPcie) {
            cases.push_back({operation, Path::Registers});
        }
    }
    cases.push_back({Operation::Erase, Path::Library});
    return cases;
}

class EfuseFaultMatrix : public ::testing::TestWithParam<EfuseCase> {};

TEST_P(EfuseFaultMatrix, EveryCallFaulted) {
    RunFaultMatrix(Row(GetParam()));
}

std::string CaseName(const ::testing::TestParamInfo<EfuseCase>& info) {
    return std::string(NameOf(info.param.operation)) +
           (info.param.path == Path::Registers ? "ThroughRegisters" : "");
}

INSTANTIATE_TEST_SUITE_P(Operations, EfuseFaultMatrix, ::testing::ValuesIn(CasesOfThisBus()),
                         &CaseName);

}  // namespace
}  // namespace trelvik::testing
