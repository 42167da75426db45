#include "targets/TargetKind.h"

#include <array>

#include "core/BuildTarget.h"
#include "core/StringTable.h"

namespace trelvik {

namespace {

constexpr std::array kKinds{
    // storage, bus, reads, keepsBackups, hasStrings, recordInCodeImage, load failure, read failure
    TargetKind{kEfuse, kUsb, true, false, false, false, ids::kLoadEfuseDataFail,
               ids::kReadEfuseFail},
    TargetKind{kEfuse, kPcie, true, false, false, false, ids::kLoadEfuseDataFail,
               ids::kReadEfuseFail},
    TargetKind{kFlash, kUsb, true, true, true, true, ids::kLoadFlashDataFail, ids::kReadFlashFail},
    // Every operation of the PCIe FLASH target answers "Not Support!": nothing to back up.
    TargetKind{kFlash, kPcie, false, false, false, true, ids::kLoadFlashDataFail,
               ids::kReadFlashFail},
    TargetKind{kEeprom, kUsb, true, true, true, false, ids::kLoadEepromDataFail,
               ids::kReadEepromFail},
    TargetKind{kEeprom, kPcie, true, true, false, false, ids::kLoadEepromDataFail,
               ids::kReadEepromFail},
    TargetKind{kSerialFlash, kUsb, false, false, false, false, ids::kLoadFlashDataFail,
               ids::kReadFlashFail},
    TargetKind{kSerialFlash, kPcie, false, false, false, false, ids::kLoadFlashDataFail,
               ids::kReadFlashFail},
};

}  // namespace

std::wstring TargetKind::Name() const {
    return KindName(storage);
}

std::wstring TargetKind::BusText() const {
    return BusName(bus);
}

const TargetKind& KindOfTarget(int32_t storage, int32_t bus) {
    for (const TargetKind& kind : kKinds) {
        if (kind.storage == storage && kind.bus == bus) {
            return kind;
        }
    }
    return bus == kPcie ? kKinds[7] : kKinds[6];
}

}  // namespace trelvik
