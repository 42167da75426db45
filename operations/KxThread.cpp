#include "operations/KxThread.h"

#include <utility>

#include "core/BuildTarget.h"
#include "core/Messages.h"
#include "core/StringTable.h"
#include "targets/DefaultImages.h"

namespace {

// Stands for the system's quit message in the queue; no request has this number.
constexpr uint32_t kQuit = 0x0012;

// Passes an operation's reports on to the client that asked for it, the result report with the
// answer that belongs to it.
class ResultWithAnswer final : public trelvik::Reports {
  public:
    explicit ResultWithAnswer(trelvik::WorkerClient& to) : to_(to) {}
    void Attach(trelvik::WorkerReply answer) { answer_ = std::move(answer); }
    void Post(uint32_t message, uint32_t wParam) override {
        const bool result =
            message == WM_OP_SUCCEEDED || message == WM_OP_FAILED || message == WM_OP_FATAL;
        if (result && !std::holds_alternative<std::monostate>(answer_)) {
            to_.Reply(message, wParam, std::exchange(answer_, {}));
            return;
        }
        to_.Post(message, wParam);
    }
    bool StopRequested() override { return to_.StopRequested(); }

  private:
    trelvik::WorkerClient& to_;
    trelvik::WorkerReply answer_;
};

}  // namespace

CKxThread::CKxThread(trelvik::TargetTable& target, trelvik::WorkerClient& owner)
    : target_(target), owner_(owner) {}

CKxThread::~CKxThread() {
    if (thread_.joinable()) {
        PostQuitMessage();
        thread_.join();
    }
}

void CKxThread::Start() {
    thread_ = std::thread([this] { Run(); });
}

void CKxThread::PostThreadMessage(uint32_t message, std::shared_ptr<trelvik::WorkerClient> from,
                                  trelvik::WorkerJob job) {
    {
        std::lock_guard lock(mutex_);
        if (quitQueued_) {
            return;
        }
        queue_.push_back({message, std::move(from), std::move(job)});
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
        queue_.push_back({kQuit, nullptr, {}});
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
        Request request;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return !queue_.empty(); });
            request = std::move(queue_.front());
            queue_.pop_front();
        }
        if (request.message == kQuit) {
            break;
        }
        Dispatch(request);
    }
    ExitInstance();
}

void CKxThread::Dispatch(const Request& request) {
    trelvik::WorkerClient& from = *request.from;
    // The peek reads the production log alone: a worker without the library answers it too, so
    // that the station window never waits for it in vain.
    if (const auto* peek = std::get_if<trelvik::SerialPeekJob>(&request.job);
        peek != nullptr && request.message == WM_THREAD_PEEK_NEXT_SERIAL) {
        return OnPeekNextSerial(from, *peek);
    }
    if (!bound_) {
        return;  // the fatal report has gone out; the window only waits to be closed
    }
    // Whatever the target reports while it runs this request goes to whoever posted it.
    const trelvik::ReportingTo reporting(target_, from);
    switch (request.message) {
        case WM_THREAD_LOAD_FILE:
            return OnLoadFile(from);
        case WM_THREAD_READ:
            return OnRead(from);
        case WM_THREAD_ERASE:
            return OnErase(from);
        case WM_THREAD_UPDATE:
            return OnUpdate(from);
        case WM_THREAD_DOWNLOAD:
            return OnDownload(from);
        case WM_THREAD_COUNT_DEVICES:
            return OnCountDevices(from);
        case WM_THREAD_PROGRAM_UNIT:
            if (const auto* job = std::get_if<trelvik::StationJob>(&request.job)) {
                return OnProgramUnit(from, *job);
            }
            return;
        case WM_THREAD_BACKUP:
            return OnBackup(from);
        default:
            return;  // not a request of this thread; no window posts one
    }
}

void CKxThread::InitInstance() {
    const trelvik::ReportingTo reporting(target_, owner_);
    if (!target_.LoadKxLib()) {
        owner_.Fatal(ids::kLoadKxLibFail);
        return;
    }
    if (!target_.LoadKxFun()) {
        owner_.Fatal(ids::kLoadKxFunFail);
        return;
    }
    bound_ = true;
    PrepareDefaultImage(target_);
    if (!target_.Images().ImageData.empty()) {
        // Locates the record; the result is shown later, when the window asks for the fields.
        target_.CheckImage(target_.Images().ImageData);
    }
    owner_.Post(WM_WORKER_READY, 0);
}

void CKxThread::ExitInstance() {
    target_.FreeKxLib();
    owner_.Post(WM_WORKER_EXITED, 0);
}

uint32_t CKxThread::DeviceImageValidity() {
    return !target_.Images().ImageData.empty() && target_.CheckImage(target_.Images().ImageData)
               ? 1
               : 0;
}

void CKxThread::OnLoadFile(trelvik::WorkerClient& from) {
    // A file that is refused leaves nothing armed: Download must never write an older file, or
    // one whose record cannot be found.
    trelvik::FileLoaded loaded;
    loaded.problem = target_.Images().LoadDownloadFileFor(/*requireMemorySize=*/true);
    if (loaded.problem == ImageFileProblem::None &&
        !target_.CheckImage(target_.Images().FileData)) {
        loaded.problem = ImageFileProblem::NoRecord;
        target_.Images().ReleaseFileImage();
    }
    if (loaded.problem != ImageFileProblem::None) {
        loadedFile_.reset();
        // The failure's box says why.
        from.Reply(WM_OP_FAILED, ids::kLoadFlashDataFail, loaded);
        from.Post(WM_FILE_IMAGE_LOADED, 0);
        return;
    }
    // Taken from the bytes as read, before the operator's file fields go into them.
    loadedFile_ = trelvik::TakeFingerprint(target_.Images().FilePath, target_.Images().FileData);
    loaded.file = loadedFile_;
    from.Reply(WM_FILE_IMAGE_LOADED, 1, loaded);
}

trelvik::OperationContext CKxThread::Context(trelvik::WorkerClient& from) {
    return {OperationLog(), backupFolder_, std::exchange(backup_, {}),
            [&from](const trelvik::OperationResult& result, trelvik::OperationRecorder&) {
                // Both go ahead of the result, which is still held back, so that its box can
                // say them.
                if (result.outcome) {
                    from.Reply(WM_WRITE_OUTCOME, static_cast<uint32_t>(result.outcome->outcome),
                               trelvik::AheadOfResult{
                                   trelvik::OutcomeAdvice(*result.outcome, result.restore)});
                }
                if (!result.logProblem.empty()) {
                    // The result stands; the operator reads with it that its record is
                    // missing.
                    from.Reply(WM_PRODUCTION_LOG_FAILED, 0,
                               trelvik::AheadOfResult{result.logProblem});
                }
            }};
}

void CKxThread::OnRead(trelvik::WorkerClient& from) {
    ResultWithAnswer reports(from);
    trelvik::OperationContext context = Context(from);
    // Known before the result goes: an erased controller reads as a success, and its box says
    // why every field is empty.
    context.beforeResult = [this, &reports, tell = std::move(context.beforeResult)](
                               const trelvik::OperationResult& result,
                               trelvik::OperationRecorder& held) {
        if (result.passed) {
            reports.Attach(trelvik::ReadFinding{!target_.Images().ImageData.empty() &&
                                                DeviceImageValidity() == 0});
        }
        tell(result, held);
    };
    if (!trelvik::ReadController(target_, std::move(context), reports).passed) {
        // Never leave half-read data on show.
        PrepareDefaultImage(target_);
    }
    from.Post(WM_DEVICE_IMAGE_CHANGED, DeviceImageValidity());
}

void CKxThread::OnBackup(trelvik::WorkerClient& from) {
    backup_ = trelvik::MakeBackup(target_, backupFolder_, backupsKept_);
    from.Reply(WM_BACKUP_MADE, backup_.path ? 1 : 0,
               trelvik::BackupMade{backup_.path, backup_.problem, backup_.stopped});
}

void CKxThread::OnErase(trelvik::WorkerClient& from) {
    trelvik::EraseController(target_, Context(from), from);
    PrepareDefaultImage(target_);
    from.Post(WM_DEVICE_IMAGE_CHANGED, DeviceImageValidity());
}

void CKxThread::OnUpdate(trelvik::WorkerClient& from) {
    // After a failed or stopped write the controller holds neither its old content nor the
    // image for certain: the image is let go, so that no Update writes it as if it were.
    if (!trelvik::UpdateController(target_, Context(from), from).passed) {
        target_.Images().ReleaseImage();
    }
    from.Post(WM_DEVICE_IMAGE_CHANGED, DeviceImageValidity());
}

void CKxThread::OnDownload(trelvik::WorkerClient& from) {
    // Checked here, right before the erase: the file the operator sees named must still hold
    // what was loaded. Otherwise nothing is written, and the window says why or asks whether
    // to load it again.
    if (loadedFile_) {
        trelvik::FileCheck check =
            trelvik::CheckFileAgainst(target_.Images().FilePath, *loadedFile_);
        if (check.change != trelvik::FileChange::Unchanged) {
            const auto change = static_cast<uint32_t>(check.change);
            from.Reply(WM_DOWNLOAD_FILE_CHANGED, change, std::move(check));
            return;
        }
    }
    trelvik::DownloadImage(target_, Context(from), from);
    // Whatever the result, the controller no longer holds the device image.
    target_.Images().ReleaseImage();
    from.Post(WM_DEVICE_IMAGE_CHANGED, 0);
}

// ---- The production station -------------------------------------------------------------------

void CKxThread::OnPeekNextSerial(trelvik::WorkerClient& from, const trelvik::SerialPeekJob& job) {
    from.Reply(WM_NEXT_SERIAL_PEEKED, 0,
               trelvik::PeekNextSerial(trelvik::ProductionLog(job.logPath), job.scheme));
}

void CKxThread::OnCountDevices(trelvik::WorkerClient& from) {
    // Counting opens and closes every controller: it stays on this thread with every other
    // library call.
    const uint8_t count = g_nBusType == 0 ? target_.CountUsbDevices() : target_.CountPcieDevices();
    from.Post(WM_DEVICE_COUNT, count);
}

void CKxThread::OnProgramUnit(trelvik::WorkerClient& from, const trelvik::StationJob& job) {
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
        unit = trelvik::ProgramNextUnit(target_, job.imagePath, job.scheme, log, nullptr, from);
    }
    target_.Images().FilePath = mainFilePath;
    target_.Images().ReplaceFileImage(std::move(mainFile));
    if (!target_.Images().FileData.empty()) {
        // Locates the record of the main window's file.
        target_.CheckImage(target_.Images().FileData);
    }
    // Whatever the result, the controller no longer holds the device image.
    target_.Images().ReleaseImage();
    const uint32_t passed = unit.passed ? 1 : 0;
    from.Reply(WM_UNIT_PROGRAMMED, passed, std::move(unit));
}
