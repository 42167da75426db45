// The worker thread: every device operation of the window runs here, so the window stays live
// while the card reader is read, erased or programmed. Requests are taken one at a time in the
// order they were posted; results go back to the main dialog only by the notify rule, never by
// touching a window.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "core/FileFingerprint.h"
#include "operations/DeviceOperations.h"
#include "operations/ProgramUnit.h"
#include "production/ProductionLog.h"
#include "production/SerialScheme.h"
#include "targets/Production.h"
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

}  // namespace trelvik

class CKxThread {
  public:
    explicit CKxThread(trelvik::TargetTable& target);
    // Asks a thread that is still running to quit and waits for it; the main dialog normally
    // has done both already.
    virtual ~CKxThread();
    CKxThread(const CKxThread&) = delete;
    CKxThread& operator=(const CKxThread&) = delete;

    // Starts the thread. Nothing waits for its start: WM_WORKER_READY or WM_OP_FATAL tells.
    void Start();
    // Queues a request (WM_THREAD_READ, ...); never waits. A request posted after the quit
    // request is dropped, as the thread is gone by then.
    void PostThreadMessage(uint32_t message);
    // Queues the quit request behind every request already queued: a running request ends
    // first, which the stop flag makes short.
    void PostQuitMessage();
    // Waits for the end of the thread (after WM_WORKER_EXITED it is at most a few instructions
    // away).
    void Join();
    // Why the last download file was refused. Like the images, it belongs to the worker until
    // the request's last report.
    ImageFileProblem LastFileProblem() const { return lastFileProblem_; }
    // True when the last Read succeeded and the image it read holds no configuration record (an
    // erased controller, say): its fields then show nothing. Set before the Read's result.
    bool LastReadFoundNoRecord() const { return lastReadFoundNoRecord_; }
    // What the download file held when it was loaded; nothing while no file is loaded. Like
    // the images, it belongs to the worker until the request's last report.
    const std::optional<trelvik::FileFingerprint>& LoadedFile() const { return loadedFile_; }
    // What the last Download found on disk in place of the loaded file; read after
    // WM_DOWNLOAD_FILE_CHANGED.
    const trelvik::FileCheck& LastFileCheck() const { return lastFileCheck_; }
    // The job of the next WM_THREAD_PROGRAM_UNIT; set before the request is posted, as the
    // request itself carries nothing.
    void SetStationJob(trelvik::StationJob job);
    // The last unit's result. Like LastFileProblem, it belongs to the worker until
    // WM_UNIT_PROGRAMMED has been reported.
    trelvik::UnitResult LastUnitResult() const;
    // The job of the next WM_THREAD_PEEK_NEXT_SERIAL; a peek still queued behind another takes
    // the newest job too.
    void SetPeekJob(trelvik::SerialPeekJob job);
    // The last peek's answer; read after WM_NEXT_SERIAL_PEEKED.
    trelvik::SerialPeek LastPeek() const;
    // Where the backups before the window's writes go and how many stay; set before Start.
    void SetBackups(std::wstring folder, uint32_t keep) {
        backupFolder_ = std::move(folder);
        backupsKept_ = keep;
    }
    // The last backup's path, or why there is none. Like LastFileProblem, it belongs to the
    // worker until WM_BACKUP_MADE has been reported.
    const std::optional<std::wstring>& LastBackupPath() const { return backup_.path; }
    const std::wstring& LastBackupProblem() const { return backup_.problem; }
    bool LastBackupStopped() const { return backup_.stopped; }
    // What the last failed or stopped write left on the controller, and what to do next; read
    // after WM_WRITE_OUTCOME, which comes before the write's result.
    const std::wstring& LastWriteOutcome() const { return lastWriteOutcome_; }
    // The production log every operation is recorded in; set before Start.
    void SetProductionLog(trelvik::ProductionLog log) { productionLog_ = std::move(log); }
    // Why the last record could not be written (the path and the host's words); read after
    // WM_PRODUCTION_LOG_FAILED, which comes before the operation's result.
    const std::wstring& LastLogProblem() const { return lastLogProblem_; }

  protected:
    // Binds the library, prepares the device image and says it is ready. Always true: the loop
    // runs also after a fatal failure, so the window can still be closed.
    virtual bool InitInstance();
    // Unbinds the library and says the worker has ended.
    virtual void ExitInstance();
    virtual void OnLoadFile();
    virtual void OnRead();
    virtual void OnErase();
    virtual void OnUpdate();
    virtual void OnDownload();
    virtual void OnCountDevices();
    virtual void OnProgramUnit();
    virtual void OnPeekNextSerial();
    virtual void OnBackup();

    trelvik::TargetTable& target_;

  private:
    void Run();
    void Dispatch(uint32_t message);
    // 1 when the device image exists and the target accepts it, else 0.
    uint32_t DeviceImageValidity();
    const trelvik::ProductionLog* OperationLog() const {
        return productionLog_ ? &*productionLog_ : nullptr;
    }
    // Writes the operation's record, says so when it could not, then lets its result go.
    // The log, the backups and this worker's way of telling the window, for the next device
    // operation; the backup made for it is handed over.
    trelvik::OperationContext Context();
    void BeforeResult(const trelvik::OperationResult& result, trelvik::OperationRecorder& held);

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<uint32_t> queue_;
    bool quitQueued_ = false;
    std::thread thread_;
    // False until the library is bound; a request that reaches a worker without one is dropped,
    // as there is nothing to run it with.
    bool bound_ = false;
    ImageFileProblem lastFileProblem_ = ImageFileProblem::None;
    bool lastReadFoundNoRecord_ = false;
    std::optional<trelvik::FileFingerprint> loadedFile_;
    trelvik::FileCheck lastFileCheck_;
    // Guarded by their own mutex: the window writes the job and reads the result while the
    // worker may be on another request.
    mutable std::mutex stationMutex_;
    trelvik::StationJob stationJob_;
    trelvik::UnitResult lastUnit_;
    trelvik::SerialPeekJob peekJob_;
    trelvik::SerialPeek lastPeek_;
    std::optional<trelvik::ProductionLog> productionLog_;
    std::wstring lastLogProblem_;
    std::wstring backupFolder_;
    uint32_t backupsKept_ = trelvik::kDefaultBackupsKept;
    // The backup made for the next write: its content tells that write's outcome.
    trelvik::BackupAttempt backup_;
    std::wstring lastWriteOutcome_;
};

// The one worker, owned by the main dialog; null while there is none.
extern CKxThread* g_pKxThread;
