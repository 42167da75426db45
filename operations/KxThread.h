// The worker thread: every device operation of the windows runs here, so the windows stay live
// while the card reader is read, erased or programmed. Requests are taken one at a time in the
// order they were posted. Each request names who posted it (the main window or the station):
// that client hears the request's reports by the notify rule and gets its answer; the worker
// never touches a window.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <variant>

#include "core/FileFingerprint.h"
#include "core/Reports.h"
#include "operations/DeviceOperations.h"
#include "operations/ProgramUnit.h"
#include "production/ProductionLog.h"
#include "production/SerialScheme.h"
#include "targets/TargetTable.h"
#include "targets/WriteSafety.h"

namespace trelvik {

// What the station hands the worker for its next unit.
struct StationJob {
    std::wstring imagePath;
    SerialScheme scheme;
    std::wstring logPath;
    // The operator said yes to programming a controller that holds a serial that passed.
    bool reprogramPassed = false;
};

// What the station asks the worker to find out: the serial its next unit would get.
struct SerialPeekJob {
    SerialScheme scheme;
    std::wstring logPath;
};

using WorkerJob = std::variant<std::monostate, StationJob, SerialPeekJob>;

// The answer of WM_FILE_IMAGE_LOADED: why the download file was refused, or what it held when
// it was loaded.
struct FileLoaded {
    ImageFileProblem problem = ImageFileProblem::None;
    std::optional<FileFingerprint> file;
};

// The answer of WM_BACKUP_MADE: the backup's path, or why there is none.
struct BackupMade {
    std::optional<std::wstring> path;
    std::wstring problem;
    bool stopped = false;  // the operator stopped the read
};

// Words that go ahead of a result: what a failed write left and what to do next
// (WM_WRITE_OUTCOME), or why the operation's record is missing (WM_PRODUCTION_LOG_FAILED).
struct AheadOfResult {
    std::wstring words;
};

// What a Read's success carries: the image it read holds no configuration record (an erased
// controller, say), so its fields show nothing.
struct ReadFinding {
    bool noRecord = false;
};

// What a message of the worker carries beside its word; nothing for most.
using WorkerReply = std::variant<std::monostate, FileLoaded, FileCheck, BackupMade, AheadOfResult,
                                 ReadFinding, UnitResult, SerialPeek>;

// Whoever posts requests to the worker. Called on the worker's thread; never waits for a
// window. The reports of a request (progress, its result) come by Post, in the notify rule's
// order; a message that carries an answer comes by Reply, in its place among them.
class WorkerClient : public Reports {
  public:
    virtual void Reply(uint32_t message, uint32_t wParam, WorkerReply reply) = 0;
};

}  // namespace trelvik

class CKxThread {
  public:
    // `owner` hears what belongs to no request: the worker's start (WM_WORKER_READY or the
    // binding's fatal failure) and its end (WM_WORKER_EXITED). It outlives the worker.
    CKxThread(trelvik::TargetTable& target, trelvik::WorkerClient& owner);
    // Asks a thread that is still running to quit and waits for it; the main dialog normally
    // has done both already.
    ~CKxThread();
    CKxThread(const CKxThread&) = delete;
    CKxThread& operator=(const CKxThread&) = delete;

    // Starts the thread. Nothing waits for its start: WM_WORKER_READY or WM_OP_FATAL tells.
    void Start();
    // Queues a request (WM_THREAD_READ, ...) of `from`, with what it needs; never waits. A
    // request posted after the quit request is dropped, as the thread is gone by then. `from`
    // must outlive the thread.
    void PostThreadMessage(uint32_t message, std::shared_ptr<trelvik::WorkerClient> from,
                           trelvik::WorkerJob job = {});
    // Queues the quit request behind every request already queued: a running request ends
    // first, which the stop flag makes short.
    void PostQuitMessage();
    // Waits for the end of the thread (after WM_WORKER_EXITED it is at most a few instructions
    // away).
    void Join();
    // Where the backups before the window's writes go and how many stay; set before Start.
    void SetBackups(std::wstring folder, uint32_t keep) {
        backupFolder_ = std::move(folder);
        backupsKept_ = keep;
    }
    // The production log every operation is recorded in; set before Start.
    void SetProductionLog(trelvik::ProductionLog log) { productionLog_ = std::move(log); }

  private:
    struct Request {
        uint32_t message = 0;
        std::shared_ptr<trelvik::WorkerClient> from;
        trelvik::WorkerJob job;
    };

    void Run();
    // Binds the library, prepares the device image and says it is ready. The loop runs also
    // after a fatal failure, so the window can still be closed.
    void InitInstance();
    // Unbinds the library and says the worker has ended.
    void ExitInstance();
    void Dispatch(const Request& request);
    void OnLoadFile(trelvik::WorkerClient& from);
    void OnRead(trelvik::WorkerClient& from);
    void OnErase(trelvik::WorkerClient& from);
    void OnUpdate(trelvik::WorkerClient& from);
    void OnDownload(trelvik::WorkerClient& from);
    void OnCountDevices(trelvik::WorkerClient& from);
    void OnProgramUnit(trelvik::WorkerClient& from, const trelvik::StationJob& job);
    void OnPeekNextSerial(trelvik::WorkerClient& from, const trelvik::SerialPeekJob& job);
    void OnBackup(trelvik::WorkerClient& from);

    // 1 when the device image exists and the target accepts it, else 0.
    uint32_t DeviceImageValidity();
    const trelvik::ProductionLog* OperationLog() const {
        return productionLog_ ? &*productionLog_ : nullptr;
    }
    // The log, the backups and the way of telling `from` what goes ahead of the result, for the
    // next device operation; the backup made for it is handed over.
    trelvik::OperationContext Context(trelvik::WorkerClient& from);

    trelvik::TargetTable& target_;
    trelvik::WorkerClient& owner_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Request> queue_;
    bool quitQueued_ = false;
    std::thread thread_;
    // False until the library is bound; a request that reaches a worker without one is dropped,
    // as there is nothing to run it with.
    bool bound_ = false;
    // What the download file held when it was loaded, for the check right before Download.
    std::optional<trelvik::FileFingerprint> loadedFile_;
    std::optional<trelvik::ProductionLog> productionLog_;
    std::wstring backupFolder_;
    uint32_t backupsKept_ = trelvik::kDefaultBackupsKept;
    // The backup made for the next write: its content tells that write's outcome.
    trelvik::BackupAttempt backup_;
};
