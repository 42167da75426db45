// The device operations as the window, the command line and the station run them: each is one
// function that records the operation in the production log, reads a failed write back and
// returns what happened. The front ends differ only in what they do with the result.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "production/ProductionLog.h"
#include "targets/Production.h"
#include "targets/TargetTable.h"
#include "targets/WriteSafety.h"

namespace trelvik {

struct OperationResult {
    uint32_t id = 0;  // the result's identifier: the success text or the failure
    bool passed = false;
    // What a write that failed or was stopped left on the controller, read back; nothing for a
    // write that passed, a kind that is not read back, or a write that never began.
    std::optional<WriteOutcomeReport> outcome;
    // The backup to restore after such a write; none when no backup was made before it.
    RestoreChoice restore;
    // Why the production log could not take the operation's record; empty when it did.
    std::wstring logProblem;
    // The operation's record as it was written, and where its line begins in the log (nothing
    // when it was not written).
    ProductionRecord record;
    std::optional<uint64_t> recordOffset;
};

// What a front end does with an operation's result before the operation's own reports (its
// success or failure message) reach anyone: the window tells the write's outcome first, so that
// its result box can say it. `held` takes the messages that go out ahead of the result.
using BeforeResult = std::function<void(const OperationResult& result, OperationRecorder& held)>;

struct OperationContext {
    const ProductionLog* log = nullptr;  // null: nothing is recorded
    // Where the backups of this target lie, for the restore to offer.
    std::wstring backupFolder = {};
    // The backup made before the write, if one was.
    BackupAttempt backup = {};
    BeforeResult beforeResult = {};
};

// Every operation reports to the sink it is handed (`reports`): its progress as it goes, its
// result once the record is written.

// How every operation ends, for every front end alike: a write that failed after it began (one
// that was given an `intended` image, and whose input was not refused) is read back on a kind
// that keeps backups; the record goes to the log; the front end hears the result; and only then
// does the operation's own result report go out.
OperationResult FinishOperation(TargetTable& target, OperationRecorder& recorder,
                                OperationContext& context,
                                std::optional<std::span<const uint8_t>> intended);

// The controller's memory into the device image (the window's Read).
OperationResult ReadController(TargetTable& target, OperationContext context, Reports& reports);
// The controller's memory into a file (-R).
OperationResult ReadControllerToFile(TargetTable& target, const std::wstring& path,
                                     OperationContext context, Reports& reports);
OperationResult EraseController(TargetTable& target, OperationContext context, Reports& reports);
// The device image back to the controller.
OperationResult UpdateController(TargetTable& target, OperationContext context, Reports& reports);
// The armed download file's image to the controller (the window's Download).
OperationResult DownloadImage(TargetTable& target, OperationContext context, Reports& reports);
// An operation refused before it began, for `failureId`: recorded with the file it was given.
OperationResult RefuseOperation(TargetTable& target, std::wstring_view operation,
                                const std::wstring& file, uint32_t failureId,
                                OperationContext context, Reports& reports);
// A file to the controller, loaded as the download file is (-W).
OperationResult DownloadFileToController(TargetTable& target, const std::wstring& path,
                                         OperationContext context, Reports& reports);

}  // namespace trelvik
