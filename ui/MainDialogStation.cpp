// The main dialog's side of the production station: the station's requests go to the main
// dialog's worker, which answers to the station's own channel; what comes after the station
// window has closed is accounted for here.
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
        return std::wstring(kNoTargetProblem);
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

bool MainDialogModel::PostStationRequest(uint32_t request, WorkerJob job,
                                         std::shared_ptr<WorkerClient> replyTo) {
    if (!worker_ || closing_) {
        return false;
    }
    if (request == WM_THREAD_PEEK_NEXT_SERIAL) {
        requests_.PostedPeek();
    } else {
        if (request == WM_THREAD_PROGRAM_UNIT) {
            SetStopFlag(0);
            if (const auto* unit = std::get_if<StationJob>(&job)) {
                stationLogPath_ = unit->logPath;
            }
        }
        requests_.PostedForStation(request);
    }
    worker_->PostThreadMessage(request, std::move(replyTo), std::move(job));
    return true;
}

void MainDialogModel::StationRequestEnded(uint32_t request) {
    requests_.StationReported();
    if (request == WM_THREAD_PROGRAM_UNIT) {
        // The controller no longer holds the device image the window showed.
        OnDeviceImageChanged(0, WM_THREAD_DOWNLOAD);
    }
}

bool MainDialogModel::StationPeekAnswered() {
    return requests_.PeekAnswered();
}

bool MainDialogModel::OnStationMessage(uint32_t message, const WorkerReply& reply) {
    switch (message) {
        case WM_DEVICE_COUNT:
            if (requests_.StationRequest() != WM_THREAD_COUNT_DEVICES) {
                return false;
            }
            StationRequestEnded(WM_THREAD_COUNT_DEVICES);
            return true;
        case WM_UNIT_PROGRAMMED:
            // The station window closed while its unit was programmed.
            if (const auto* unit = std::get_if<UnitResult>(&reply);
                unit != nullptr && unit->nextSerialNumber && g_pIniFile) {
                SaveNextSerialUnderLock(*g_pIniFile, *unit->nextSerialNumber, stationLogPath_);
            }
            StationRequestEnded(WM_THREAD_PROGRAM_UNIT);
            return true;
        case WM_NEXT_SERIAL_PEEKED:
            StationPeekAnswered();
            return true;
        case WM_PROGRESS:
        case WM_OP_FAILED:
        case WM_OP_SUCCEEDED:
            // The unit's own reports: not a box of this window.
            return requests_.StationRequest() == WM_THREAD_PROGRAM_UNIT;
        default:
            return false;
    }
}

}  // namespace trelvik
