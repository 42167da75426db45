// The main dialog's side of the production station: the station's requests go through the main
// dialog's worker, and the station's messages through its window.
#include <string>

#include "core/BuildTarget.h"
#include "core/Configuration.h"
#include "core/Messages.h"
#include "core/StringTable.h"
#include "targets/ImageFiles.h"
#include "targets/WriteSafety.h"
#include "ui/ControlIds.h"
#include "ui/MainDialogModel.h"
#include "ui/OperatorPrompts.h"
#include "ui/OperatorTexts.h"

namespace trelvik {

std::wstring MainDialogModel::AcceptedDownloadFile() const {
    return fileImageValid_ && target_ != nullptr ? target_->Images().FilePath : std::wstring();
}

std::wstring MainDialogModel::ImageProblem(std::span<const uint8_t> bytes) const {
    if (target_ == nullptr) {
        return L"this program has no target.";
    }
    // The same checks as the download file's: the memory's size where the kind has one, and a
    // configuration record.
    const std::optional<uint32_t> size = target_->Images().MemorySize();
    if (bytes.empty() || (size && bytes.size() != *size)) {
        return DescribeImageFileProblem(
            bytes.empty() ? ImageFileProblem::Empty : ImageFileProblem::WrongSize, size);
    }
    if (!HoldsValidRecord(*target_, bytes)) {
        return DescribeImageFileProblem(ImageFileProblem::NoRecord, size);
    }
    return {};
}

bool MainDialogModel::StationCanRun() const {
    return worker_ && requests_.Idle() && !closing_;
}

void MainDialogModel::SetStationRunning(bool running) {
    stationRunning_ = running;
    SetUiState(deviceBusy_, fileBusy_);
}

bool MainDialogModel::PostCountRequest() {
    if (!worker_ || closing_) {
        return false;
    }
    requests_.PostedForStation(WM_THREAD_COUNT_DEVICES);
    worker_->PostThreadMessage(WM_THREAD_COUNT_DEVICES);
    return true;
}

bool MainDialogModel::PostProgramRequest(StationJob job) {
    if (!worker_ || closing_) {
        return false;
    }
    SetStopFlag(0);
    stationLogPath_ = job.logPath;
    worker_->SetStationJob(std::move(job));
    requests_.PostedForStation(WM_THREAD_PROGRAM_UNIT);
    worker_->PostThreadMessage(WM_THREAD_PROGRAM_UNIT);
    return true;
}

UnitResult MainDialogModel::LastUnitResult() const {
    return worker_ ? worker_->LastUnitResult() : UnitResult{};
}

bool MainDialogModel::PostPeekRequest(SerialPeekJob job) {
    if (!worker_ || closing_) {
        return false;
    }
    worker_->SetPeekJob(std::move(job));
    requests_.PostedPeek();
    worker_->PostThreadMessage(WM_THREAD_PEEK_NEXT_SERIAL);
    return true;
}

SerialPeek MainDialogModel::LastPeek() const {
    return worker_ ? worker_->LastPeek() : SerialPeek{};
}

bool MainDialogModel::OnStationMessage(uint32_t message, uint32_t wParam) {
    switch (message) {
        case WM_DEVICE_COUNT:
            requests_.StationReported();
            if (station_ != nullptr) {
                station_->OnDeviceCount(wParam);
            }
            return true;
        case WM_UNIT_PROGRAMMED: {
            requests_.StationReported();
            if (station_ != nullptr) {
                station_->OnUnitProgrammed();
            } else if (const UnitResult unit = LastUnitResult();
                       unit.nextSerialNumber && g_pIniFile) {
                // The station window closed while its unit was programmed.
                SaveNextSerialUnderLock(*g_pIniFile, *unit.nextSerialNumber, stationLogPath_);
            }
            // The controller no longer holds the device image the window showed.
            OnDeviceImageChanged(0, WM_THREAD_DOWNLOAD);
            return true;
        }
        case WM_NEXT_SERIAL_PEEKED:
            if (requests_.PeekAnswered() && station_ != nullptr) {
                station_->OnNextSerialPeeked();
            }
            return true;
        case WM_PROGRESS:
            // The unit's progress shows on the station, whose operator watches it.
            if (requests_.StationRequest() != WM_THREAD_PROGRAM_UNIT) {
                return false;
            }
            if (station_ != nullptr) {
                station_->OnProgress(wParam);
            }
            return true;
        case WM_OP_FAILED:
        case WM_OP_SUCCEEDED:
            // The unit's own reports: the station window shows its result, not a box here.
            return requests_.StationRequest() == WM_THREAD_PROGRAM_UNIT;
        default:
            return false;
    }
}

}  // namespace trelvik
