// The fault matrix of the EEPROM target: Read, Erase, Update and Download on the bus of the
// build this executable links (USB controllers are reset after a write, PCIe ones are not).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/BuildTarget.h"
#include "core/StringTable.h"
#include "tests/faults/FaultMatrix.h"

namespace trelvik::testing {
namespace {

constexpr size_t kPartSize = 128;

// A valid image of the bus: the USB format word or the PCIe header, then a pattern.
std::vector<uint8_t> EepromImage(bool pcie, uint8_t seed) {
    std::vector<uint8_t> image(kPartSize);
    for (size_t i = 0; i < image.size(); ++i) {
        image[i] = static_cast<uint8_t>(seed + i * 7);
    }
    const std::vector<uint8_t> head =
        pcie ? std::vector<uint8_t>{0x0C, 0x00, 0x0C, 0xAA} : std::vector<uint8_t>{0x10, 0x0A};
    std::copy(head.begin(), head.end(), image.begin());
    return image;
}

struct Bus {
    bool pcie;
    std::string open;  // the open entry point of the bus
    std::string name;
};

Bus ThisBus() {
    if (g_nBusType == kPcie) {
        return {true, "VSOpenKxPcieStor", "EEPROM/PCIe"};
    }
    return {false, "VSOpenKxUsbStor", "EEPROM/USB"};
}

// Counting: the storage pass finds the one controller; USB also has a disk pass, which finds
// none.
Step Count(const Bus& bus) {
    std::vector<std::string> calls = {bus.open, "VSGetHandleInst", "VSClose", bus.open};
    if (!bus.pcie) {
        calls.push_back("VSOpenKxUsbDisk");
    }
    return Absorbed("count", calls);
}

Step Open(const Bus& bus) {
    Step step = Absorbed("open", {bus.open});
    step.attempts = 3;
    step.lasting = Fails(ids::kDetectDeviceFail);
    return step;
}

// The 511-byte block write that the writes and the erase begin with.
Step BlockWrite() {
    Step step = Absorbed("block write", {"VSWriteEeprom"});
    step.attempts = 3;
    step.lasting = Fails(ids::kEraseEepromFail);
    // The verified write after it stores the same bytes again.
    return step;
}

// USB only: the software reset after a write, and the wait for the controller.
std::vector<Step> ResetAndReopen(const Bus& bus) {
    if (bus.pcie) {
        return {};
    }
    Step reset = Absorbed("reset", {"VSSwReset"});
    reset.attempts = 3;
    reset.lasting = Fails(ids::kResetDeviceFail);
    Step reopen = Absorbed("reopen", {bus.open});
    reopen.attempts = 60;
    reopen.lasting = Fails(ids::kResetDeviceFail);
    return {reset, Absorbed("close after reset", {"VSClose"}), reopen};
}

OperationRow Row(const Bus& bus, Operation operation) {
    const uint32_t defaultImage = bus.pcie ? 2409 : 2382;
    OperationRow row{
        bus.name + " · " + NameOf(operation),
        bus.pcie ? kTargetEepromPcie : kTargetEepromUsb,
        operation,
        std::string(bus.pcie ? "controller pcie" : "controller usb-stor") + " eeprom=128\n",
        "eeprom",
        EepromImage(bus.pcie, 0x21),
        EepromImage(bus.pcie, 0x52),
        EepromImage(bus.pcie, 0x52),
        DefaultImageFile(defaultImage),
        0,
        {Count(bus), Open(bus)}};
    switch (operation) {
        case Operation::Read: {
            row.intended = row.start;
            row.successId = ids::kReadEepromSucceed;
            Step read = Absorbed("read", {"VSReadEeprom"});
            read.attempts = 3;
            read.lasting = Fails(ids::kReadEepromFail);
            row.steps.push_back(read);
            break;
        }
        case Operation::Erase: {
            // The erase writes the block and never reads it back.
            row.successId = ids::kEraseEepromSucceed;
            Step block = BlockWrite();
            block.damaged = Unverified();
            block.skipped = Unverified();
            row.steps.push_back(block);
            for (const Step& step : ResetAndReopen(bus)) {
                row.steps.push_back(step);
            }
            break;
        }
        case Operation::Update:
        case Operation::Download: {
            row.successId = operation == Operation::Update ? ids::kUpdateEepromSucceed
                                                           : ids::kDownloadEepromSucceed;
            row.steps.push_back(BlockWrite());
            Step write = Absorbed("verified write", {"VSWriteEeprom"});
            write.attempts = 3;
            write.lasting = Fails(ids::kUpdateEepromDataFail);
            write.damaged = Fails(ids::kUpdateEepromDataFail);
            // Skipped, it leaves the block write's bytes, which are the same.
            Step readBack = Absorbed("read-back", {"VSReadEeprom"});
            readBack.attempts = 3;
            readBack.lasting = Fails(ids::kUpdateEepromDataFail);
            row.steps.push_back(write);
            row.steps.push_back(readBack);
            for (const Step& step : ResetAndReopen(bus)) {
                row.steps.push_back(step);
            }
            break;
        }
    }
    row.steps.push_back(Absorbed("close", {"VSClose"}));
    return row;
}

class EepromFaultMatrix : public ::testing::TestWithParam<Operation> {};

TEST_P(EepromFaultMatrix, EveryCallFaulted) {
    RunFaultMatrix(Row(ThisBus(), GetParam()));
}

INSTANTIATE_TEST_SUITE_P(Operations, EepromFaultMatrix,
                         ::testing::Values(Operation::Read, Operation::Erase, Operation::Update,
                                           Operation::Download),
                         [](const auto& info) { return std::string(NameOf(info.param)); });

}  // namespace
}  // namespace trelvik::testing
