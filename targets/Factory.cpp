#include "core/BuildTarget.h"
#include "device/RebindDriver.h"
#include "platform/Process.h"
#include "targets/Targets.h"

std::unique_ptr<CDevTypeInfo> g_pDevTypeInfo;

namespace trelvik {

std::unique_ptr<CDevTypeInfo> MakeDevTypeInfo(uint32_t targetCode) {
    switch (targetCode) {
        case kTargetEfuseUsb:
            return std::make_unique<CEfuseInfo_USB>();
        case kTargetEfusePcie:
            return std::make_unique<CEfuseInfo_PCIE>();
        case kTargetFlashUsb:
            return std::make_unique<CFlashInfo_USB>();
        case kTargetFlashPcie:
            return std::make_unique<CFlashInfo_PCIE>();
        case kTargetEepromUsb:
            return std::make_unique<CEepromInfo_USB>();
        case kTargetEepromPcie:
            return std::make_unique<CEepromInfo_PCIE>();
        case kTargetSerialFlashUsb:
            return std::make_unique<CSerialFlashInfo_USB>();
        case kTargetSerialFlashPcie:
            return std::make_unique<CSerialFlashInfo_PCIE>();
        default:
            // An unknown code ends as a null g_pDevTypeInfo, so users of the global have to test
            // it first.
            return nullptr;
    }
}

void CreateSystemServices() {
    // An existing services object is kept: calling CreateDevTypeInfo again replaces the target but
    // not the services.
    if (!g_pSystemServices) {
        g_pSystemServices = std::make_unique<SystemServices>();
        g_pSystemServices->is32BitEmulation = platform::Is32BitEmulation() ? 1 : 0;
    }
}

}  // namespace trelvik

void CreateDevTypeInfo() {
    if (g_pDevTypeInfo) {
        // The old object is gone before the new one is constructed, so the two never overlap. The
        // move has already emptied the global when the destructor runs.
        FreeDevTypeInfo(std::move(g_pDevTypeInfo));
    }
    g_pDevTypeInfo = trelvik::MakeDevTypeInfo(trelvik::BuildTargetCode());
    trelvik::CreateSystemServices();
}

void FreeDevTypeInfo(std::unique_ptr<CDevTypeInfo> object) {
    // The object releases its images, strings and library binding in its destructor.
    object.reset();
}

void ReleaseDevTypeInfo() {
    FreeDevTypeInfo(std::move(g_pDevTypeInfo));
    g_pSystemServices.reset();
}

trelvik::TargetTable* trelvik::TargetObject() {
    return g_pDevTypeInfo.get();
}
