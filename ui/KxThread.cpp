#include "ui/KxThread.h"

#include <utility>

#include "core/BuildTarget.h"
#include "core/Messages.h"
#include "core/Notify.h"
#include "core/StringTable.h"
#include "targets/DefaultImages.h"

CKxThread* g_pKxThread = nullptr;

namespace {

// Stands for the system's quit message in the queue; no request has this number.
constexpr uint32_t kQuit = 0x0012;

}  // namespace

CKxThread::CKxThread(trelvik::TargetTable& target) : target_(target) {}

CKxThread::~CKxThread() {
    if (thread_.joinable()) {
        PostQuitMessage();
        thread_.join();
    }
}

void CKxThread::Start() {
    thread_ = std::thread([this] { Run(); });
}

void CKxThread::PostThreadMessage(uint32_t message) {
    {
        std::lock_guard lock(mutex_);
        if (quitQueued_) {
            return;
        }
        queue_.push_back(message);
    }
    wake_.notify_one();
}

void CKxThread::PostQuitMessage() {
    {
        std::lock_guard lock(mutex_);
        if (quitQueued_) {
            return;
        }
        quitQueued_ = true;
        queue_.push_back(kQuit);
    }
    wake_.notify_one();
}

void CKxThread::Join() {
    if (thread_.joinable()) {
        thread_.join();
    }
}

void CKxThread::Run() {
    InitInstance();
    for (;;) {
        uint32_t message = 0;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return !queue_.empty(); });
            message = queue_.front();
            queue_.pop_front();
        }
        if (message == kQuit) {
            break;
        }
        Dispatch(message);
    }
    ExitInstance();
}

void CKxThread::Dispatch(uint32_t message) {
    // The peek reads the production log alone: a worker without the library answers it too, so
    // that the station window never waits for it in vain.
    if (message == WM_THREAD_PEEK_NEXT_SERIAL) {
        return OnPeekNextSerial();
    }
    if (!bound_) {
        return;  // the fatal report has gone out; the window only waits to be closed
    }
    switch (message) {
        case WM_THREAD_LOAD_FILE:
            return OnLoadFile();
        case WM_THREAD_READ:
            return OnRead();
        case WM_THREAD_ERASE:
            return OnErase();
        case WM_THREAD_UPDATE:
            return OnUpdate();
        case WM_THREAD_DOWNLOAD:
            return OnDownload();
        case WM_THREAD_COUNT_DEVICES:
            return OnCountDevices();
        case WM_THREAD_PROGRAM_UNIT:
            return OnProgramUnit();
        case WM_THREAD_BACKUP:
            return OnBackup();
        default:
            return;  // not a request of this thread; the dialog never posts one
    }
}

bool CKxThread::InitInstance() {
    if (!target_.LoadKxLib()) {
        trelvik::ReportFatal(ids::kLoadKxLibFail);
        return true;
    }
    if (!target_.LoadKxFun()) {
        trelvik::ReportFatal(ids::kLoadKxFunFail);
        return true;
    }
    bound_ = true;
    PrepareDefaultImage(target_);
    if (!target_.Images().ImageData.empty()) {
        // Locates the record; the result is shown later, when the window asks for the fields.
        target_.CheckImage(target_.Images().ImageData);
    }
    trelvik::Notify(WM_WORKER_READY, 0);
    return true;
}

void CKxThread::ExitInstance() {
    target_.FreeKxLib();
    trelvik::Notify(WM_WORKER_EXITED, 0);
}

uint32_t CKxThread::DeviceImageValidity() {
    return !target_.Images().ImageData.empty() && target_.CheckImage(target_.Images().ImageData)
               ? 1
               : 0;
}

void CKxThread::OnLoadFile() {
    // A file that is refused leaves nothing armed: Download must never write an older file, or
    // one whose record cannot be found.
    lastFileProblem_ = target_.Images().LoadDownloadFileFor(/*requireMemorySize=*/true);
    if (lastFileProblem_ == ImageFileProblem::None &&
        !target_.CheckImage(target_.Images().FileData)) {
        lastFileProblem_ = ImageFileProblem::NoRecord;
        target_.Images().ReleaseFileImage();
    }
    if (lastFileProblem_ != ImageFileProblem::None) {
        loadedFile_.reset();
        trelvik::ReportFailure(ids::kLoadFlashDataFail);
        trelvik::Notify(WM_FILE_IMAGE_LOADED, 0);
        return;
    }
    // Taken from the bytes as read, before the operator's file fields go into them.
    loadedFile_ = trelvik::TakeFingerprint(target_.Images().FilePath, target_.Images().FileData);
    trelvik::Notify(WM_FILE_IMAGE_LOADED, 1);
}

void CKxThread::BeforeResult(const trelvik::OperationResult& result,
                             trelvik::OperationRecorder& held) {
    // Both go out ahead of the result, so that its box can say them.
    if (result.outcome) {
        lastWriteOutcome_ = trelvik::OutcomeAdvice(*result.outcome, result.restore);
        held.PostAhead(WM_WRITE_OUTCOME, static_cast<uint32_t>(result.outcome->outcome));
    }
    if (!result.logProblem.empty()) {
        // The result stands; the operator reads with it that its record is missing.
        lastLogProblem_ = result.logProblem;
        held.PostAhead(WM_PRODUCTION_LOG_FAILED, 0);
    }
}

trelvik::OperationContext CKxThread::Context() {
    return {OperationLog(), backupFolder_, std::exchange(backup_, {}),
            [this](const trelvik::OperationResult& result, trelvik::OperationRecorder& held) {
                BeforeResult(result, held);
            }};
}

void CKxThread::OnRead() {
    trelvik::OperationContext context = Context();
    // Known before the result goes: an erased controller reads as a success, and its box says
    // why every field is empty.
    context.beforeResult = [this, tell = std::move(context.beforeResult)](
                               const trelvik::OperationResult& result,
                               trelvik::OperationRecorder& held) {
        lastReadFoundNoRecord_ =
            result.passed && !target_.Images().ImageData.empty() && DeviceImageValidity() == 0;
        tell(result, held);
    };
    if (!trelvik::ReadController(target_, std::move(context)).passed) {
        // Never leave half-read data on show.
        PrepareDefaultImage(target_);
    }
    trelvik::Notify(WM_DEVICE_IMAGE_CHANGED, DeviceImageValidity());
}

void CKxThread::OnBackup() {
    backup_ = trelvik::MakeBackup(target_, backupFolder_, backupsKept_);
    trelvik::Notify(WM_BACKUP_MADE, backup_.path ? 1 : 0);
}

void CKxThread::OnErase() {
    trelvik::EraseController(target_, Context());
    PrepareDefaultImage(target_);
    trelvik::Notify(WM_DEVICE_IMAGE_CHANGED, DeviceImageValidity());
}

void CKxThread::OnUpdate() {
    // After a failed or stopped write the controller holds neither its old content nor the
    // image for certain: the image is let go, so that no Update writes it as if it were.
    if (!trelvik::UpdateController(target_, Context()).passed) {
        target_.Images().ReleaseImage();
    }
    trelvik::Notify(WM_DEVICE_IMAGE_CHANGED, DeviceImageValidity());
}

void CKxThread::OnDownload() {
    // Checked here, right before the erase: the file the operator sees named must still hold
    // what was loaded. Otherwise nothing is written, and the window says why or asks whether
    // to load it again.
    if (loadedFile_) {
        lastFileCheck_ = trelvik::CheckFileAgainst(target_.Images().FilePath, *loadedFile_);
        if (lastFileCheck_.change != trelvik::FileChange::Unchanged) {
            trelvik::Notify(WM_DOWNLOAD_FILE_CHANGED, static_cast<uint32_t>(lastFileCheck_.change));
            return;
        }
    }
    trelvik::DownloadImage(target_, Context());
    // Whatever the result, the controller no longer holds the device image.
    target_.Images().ReleaseImage();
    trelvik::Notify(WM_DEVICE_IMAGE_CHANGED, 0);
}

// ---- The production station -------------------------------------------------------------------

void CKxThread::SetStationJob(trelvik::StationJob job) {
    std::lock_guard lock(stationMutex_);
    stationJob_ = std::move(job);
}

trelvik::UnitResult CKxThread::LastUnitResult() const {
    std::lock_guard lock(stationMutex_);
    return lastUnit_;
}

void CKxThread::SetPeekJob(trelvik::SerialPeekJob job) {
    std::lock_guard lock(stationMutex_);
    peekJob_ = std::move(job);
}

trelvik::SerialPeek CKxThread::LastPeek() const {
    std::lock_guard lock(stationMutex_);
    return lastPeek_;
}

void CKxThread::OnPeekNextSerial() {
    trelvik::SerialPeekJob job;
    {
        std::lock_guard lock(stationMutex_);
        job = peekJob_;
    }
    trelvik::SerialPeek next =
        trelvik::PeekNextSerial(trelvik::ProductionLog(job.logPath), job.scheme);
    {
        std::lock_guard lock(stationMutex_);
        lastPeek_ = std::move(next);
    }
    trelvik::Notify(WM_NEXT_SERIAL_PEEKED, 0);
}

void CKxThread::OnCountDevices() {
    // Counting opens and closes every controller: it stays on this thread with every other
    // library call.
    const uint8_t count = g_nBusType == 0 ? target_.CountUsbDevices() : target_.CountPcieDevices();
    trelvik::Notify(WM_DEVICE_COUNT, count);
}

void CKxThread::OnProgramUnit() {
    trelvik::StationJob job;
    {
        std::lock_guard lock(stationMutex_);
        job = stationJob_;
    }
    // The unit's stamped image replaces the main window's download file for the time of the
    // unit; the main window's own file comes back afterwards, so its Download never writes a
    // station serial a second time.
    const std::wstring mainFilePath = target_.Images().FilePath;
    std::vector<uint8_t> mainFile = target_.Images().FileData;
    const trelvik::ProductionLog log(job.logPath);
    trelvik::UnitResult unit;
    // A unit that passed and was attached again must not get a second serial, and its label
    // be wrong, without the operator's word.
    if (!job.reprogramPassed) {
        unit.alreadyPassed = trelvik::PassedSerialOnController(target_, job.scheme, log);
    }
    if (unit.alreadyPassed.empty()) {
        unit = trelvik::ProgramNextUnit(target_, job.imagePath, job.scheme, log, nullptr);
    }
    target_.Images().FilePath = mainFilePath;
    target_.Images().ReplaceFileImage(std::move(mainFile));
    if (!target_.Images().FileData.empty()) {
        target_.CheckImage(
            target_.Images().FileData);  // locates the record of the main window's file
    }
    // Whatever the result, the controller no longer holds the device image.
    target_.Images().ReleaseImage();
    {
        std::lock_guard lock(stationMutex_);
        lastUnit_ = std::move(unit);
    }
    trelvik::Notify(WM_UNIT_PROGRAMMED, lastUnit_.passed ? 1 : 0);
}
