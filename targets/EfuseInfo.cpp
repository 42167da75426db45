#include "targets/EfuseInfo.h"

#include "core/Reports.h"
#include "core/StringTable.h"
#include "core/TraceLog.h"
#include "targets/TargetOperations.h"

// ---- Shared by both buses -----------------------------------------------------------------

CEfuseInfo::CEfuseInfo(int32_t bus) : ByteImageTarget(trelvik::kEfuse, bus) {
    RequireDeviceImageSize(Layout().imageSize, Kind().loadFailureId);
}

bool CEfuseInfo::CheckImage(ConstBytes buf) {
    return buf.size() == Layout().imageSize;
}

template <class ReadFlow>
uint32_t CEfuseInfo::ReadWith(ReadFlow flow) {
    return RunOnOneDevice([&] {
        uint32_t result = ReadIntoDeviceImage(flow);
        if (result == 0) {
            Reporter().Failure(ids::kReadEfuseFail);
        }
        trelvik::ReportSuccessOfOne(Reporter(), result, ids::kReadEfuseSucceed);
        return result;
    });
}

template <class Flow>
uint32_t CEfuseInfo::BurnWith(Flow flow, bool resetAfter, uint32_t successId) {
    return RunOnOneDevice([&] {
        // The flow reports its own failures.
        uint32_t result = flow();
        if (result != 0 && resetAfter) {
            Reporter().Progress(80);
            result = ResetAndReopenOrReport(kResetSoftware);
        }
        trelvik::ReportSuccessOfOne(Reporter(), result, successId);
        return result;
    });
}

bool CEfuseInfo::FileImageUsable() {
    // A burn is for good: never start one for an image this target cannot use.
    if (FileData.empty() || !CheckImage(FileData)) {
        Reporter().Failure(ids::kLoadEfuseDataFail);
        return false;
    }
    return true;
}

uint32_t CEfuseInfo::DownloadFile(const std::wstring& path) {
    return trelvik::LoadAndDownload(*this, path, ids::kLoadEfuseDataFail);
}

uint32_t CEfuseInfo::ReadToFile(const std::wstring& path) {
    return trelvik::ReadAndSave(*this, path);
}

uint32_t CEfuseInfo::EFP_Update() {
    CTraceScope scope(L"CEfuseInfo::EFP_Update", trelvik::kTraceDevice);
    // No reset follows, so the flow's own result is the final one.
    return BurnWith([this] { return EFP_UpdateEx(ImageData); }, false, ids::kUpdateEfuseSucceed);
}

// ---- USB ----------------------------------------------------------------------------------

uint32_t CEfuseInfo_USB::Read() {
    return ReadWith([this](auto& image) { return EFP_ReadAuto(image); });
}

uint32_t CEfuseInfo_USB::Update() {
    return BurnWith([this] { return EFP_UpdateAuto(ImageData); }, true, ids::kUpdateEfuseSucceed);
}

uint32_t CEfuseInfo_USB::Download() {
    if (!FileImageUsable()) {
        return 0;
    }
    return BurnWith([this] { return EFP_DownloadAuto(FileData); }, true,
                    ids::kDownloadEfuseSucceed);
}

// ---- PCIe ---------------------------------------------------------------------------------

uint32_t CEfuseInfo_PCIE::Read() {
    return ReadWith([this](auto& image) { return EFP_ReadEx(image); });
}

uint32_t CEfuseInfo_PCIE::Update() {
    return EFP_Update();
}

uint32_t CEfuseInfo_PCIE::Download() {
    if (!FileImageUsable()) {
        return 0;
    }
    return BurnWith([this] { return EFP_DownloadEx(FileData); }, false, ids::kDownloadEfuseSucceed);
}
