/*
 * Turns the simulator's journal into the short lists the flash tests compare, starts the
 * operations and builds their images. The journal helpers read the simulator that Start creates,
 * so Start has to come first. Run puts the image where the chosen operation takes it from before
 * it starts that operation; Read and Erase ignore the image.
 */
#include "tests/targets/flash/FlashFixture.h"

#include <set>

namespace trelvik::testing {

std::vector<std::string> FlashBenchFixture::FlowCalls() const {
    // Calls filtered out here can't make a flow test fail, so a name belongs here only if its
    // number and order don't matter.
    static const std::set<std::string> kRoutine = {
        "VSOpenKxUsbStor", "VSOpenKxUsbDisk", "VSOpenKxUsbCdrom", "VSClose",   "VSGetHandleInst",
        "VSGetParentInst", "VSReadStatus",    "VSPpStatus",       "VSDmGetPID"};
    std::vector<std::string> names;
    for (const JournalRecord& record : sim_->Journal()) {
        if (!kRoutine.count(record.name)) {
            names.push_back(record.name);
        }
    }
    return names;
}

uint32_t FlashBenchFixture::Run(Operation operation, const std::vector<uint8_t>& image) {
    switch (operation) {
        case Operation::Read:
            return target_.Read();
        case Operation::Erase:
            return target_.Erase();
        case Operation::Update:
            target_.ReplaceImage(image);
            return target_.Update();
        case Operation::Download:
            target_.ReplaceFileImage(image);
            return target_.Download();
    }
    return 0;
}

std::vector<uint64_t> FlashBenchFixture::Addresses(std::string_view name) const {
    std::vector<uint64_t> addresses;
    for (const JournalRecord& record : sim_->Journal(name)) {
        addresses.push_back(record.Number("address"));
    }
    return addresses;
}

std::vector<uint8_t> MakeFlashImage(size_t size, size_t recordAt, uint8_t seed) {
    std::vector<uint8_t> image(size);
    for (size_t i = 0; i < size; ++i) {
        image[i] = static_cast<uint8_t>((i * 31 + seed) ^ (i >> 8));
        // Keep accidental signatures out of the other blocks.
        if (i % 256 == 0 && (image[i] == 0x55 || image[i] == 0xAA)) {
            image[i] = 0x11;
        }
    }
    // Written after the loop, which would otherwise replace a 0x55 at a block start. recordAt + 1
    // must lie inside the image.
    image[recordAt] = 0x55;
    image[recordAt + 1] = 0xAA;
    return image;
}

}  // namespace trelvik::testing
