#include "ui/WorkerRequests.h"

#include "core/Messages.h"

namespace trelvik {

bool IsWorkerReport(uint32_t message) {
    return message == WM_OP_FAILED || message == WM_OP_SUCCEEDED ||
           message == WM_FILE_IMAGE_LOADED || message == WM_DEVICE_IMAGE_CHANGED ||
           message == WM_BACKUP_MADE || message == WM_DOWNLOAD_FILE_CHANGED;
}

void WorkerRequests::WorkerStartEnded(bool ready) {
    workerStarting_ = false;
    if (ready) {
        workerReady_ = true;
    }
}

void WorkerRequests::Posted(uint32_t request) {
    inFlight_ = request;
    succeeded_ = false;
}

void WorkerRequests::Note(uint32_t message, const CMpConfig* images) {
    const uint32_t request = inFlight_;
    if (request == 0 || !IsWorkerReport(message)) {
        return;  // the dialog's own 41522, or a report of no request
    }
    if (message == WM_OP_SUCCEEDED) {
        succeeded_ = true;
    }
    switch (request) {
        case WM_THREAD_READ:
        case WM_THREAD_ERASE:
        case WM_THREAD_UPDATE:
        case WM_THREAD_DOWNLOAD:
            // The worker still prepares, checks or lets go of the device image after the result.
            // A Download that found its file changed ends before it touched anything.
            if (message == WM_DOWNLOAD_FILE_CHANGED) {
                break;
            }
            if (message != WM_DEVICE_IMAGE_CHANGED) {
                return;
            }
            // An erase leaves burnt fuses as they were.
            if (efuse_ && images != nullptr && request != WM_THREAD_ERASE) {
                // After a failed burn some bytes may be burnt and some not.
                knownFuses_.reset();
                if (succeeded_) {
                    knownFuses_ =
                        request == WM_THREAD_DOWNLOAD ? images->FileData : images->ImageData;
                }
            }
            break;
        case WM_THREAD_LOAD_FILE:
            // A refused file is reported, then its fields are cleared.
            if (message != WM_FILE_IMAGE_LOADED) {
                return;
            }
            break;
        case WM_THREAD_BACKUP:
            if (message != WM_BACKUP_MADE) {
                return;
            }
            break;
        default:
            break;
    }
    inFlight_ = 0;
}

bool WorkerRequests::PeekAnswered() {
    if (peeksInFlight_ == 0) {
        return false;  // an answer of no peek: nothing waits for it
    }
    return --peeksInFlight_ == 0;
}

std::optional<std::span<const uint8_t>> WorkerRequests::KnownFuses() const {
    if (!knownFuses_) {
        return std::nullopt;
    }
    return std::span<const uint8_t>(*knownFuses_);
}

}  // namespace trelvik
