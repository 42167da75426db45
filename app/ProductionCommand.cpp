#include "app/ProductionCommand.h"

#include <variant>

#include "app/CompareCommand.h"
#include "app/LineCommand.h"
#include "app/LineJob.h"
#include "core/Configuration.h"
#include "core/FileFolders.h"
#include "core/StringTable.h"
#include "operations/CompareController.h"
#include "operations/DeviceOperations.h"
#include "operations/ProgramUnit.h"
#include "platform/Process.h"
#include "targets/ImageFiles.h"
#include "targets/Production.h"
#include "targets/WriteSafety.h"

namespace trelvik {

namespace {

// On a line, every record goes to the line's database too. Settings of the line that were
// refused stop -P (ProgramFromCommandLine says why); the other commands record locally, and
// say so.
ProductionLog CommandLineLog(std::shared_ptr<LineStation>* station = nullptr,
                             std::optional<LineSettingsRefusal>* refusal = nullptr) {
    ProductionLog log(ProductionLogPath(g_pIniFile.get(), PrepareLogFolder()));
    std::optional<LineSettingsRefusal> refused;
    std::shared_ptr<LineStation> line =
        g_pIniFile ? AttachLine(*g_pIniFile, log, refusal != nullptr ? refusal : &refused)
                   : nullptr;
    if (refused) {
        platform::WriteErrorLine(L"trelvik: warning: " + refused->detail +
                                 L"; the record stays in the local log only");
    }
    if (station != nullptr) {
        *station = std::move(line);
    }
    return log;
}

// The result stands; the script reads with it that its record is missing.
void WarnOfLogProblem(const OperationResult& result) {
    if (!result.logProblem.empty()) {
        platform::WriteErrorLine(L"trelvik: warning: " +
                                 LoadStringText(ids::kProductionLogNotWritable) + L" " +
                                 result.logProblem);
    }
}

// The window's box says why a download file was refused; a script gets the same in one line.
void SayWhyTheFileWasRefused(TargetTable& target, const std::wstring& path) {
    CMpConfig probe;
    probe.FilePath = path;
    const std::optional<uint32_t> memorySize = target.Images().MemorySize();
    ImageFileProblem problem = probe.LoadDownloadFileFor(/*requireMemorySize=*/false);
    if (problem == ImageFileProblem::None && memorySize && probe.FileData.size() != *memorySize) {
        problem = ImageFileProblem::WrongSize;
    } else if (problem == ImageFileProblem::None && !target.CheckImage(probe.FileData)) {
        problem = ImageFileProblem::NoRecord;
    }
    if (problem != ImageFileProblem::None) {
        platform::WriteErrorLine(L"trelvik: " +
                                 FileProblemLine(probe.FilePath, problem, memorySize));
    }
}

// The command line's front end of an operation: what the window shows in boxes, a script reads
// in lines on standard error before the result's own line. Only a backup made before the write
// is offered to restore, so only then is its folder needed.
OperationContext CommandLineContext(TargetTable& target, const std::wstring& path,
                                    const ProductionLog& log, BackupAttempt backup = {},
                                    std::wstring backupFolder = {}) {
    OperationContext context{&log, std::move(backupFolder), std::move(backup), {}};
    context.beforeResult = [&target, path, made = context.backup.path](
                               const OperationResult& result, OperationRecorder&) {
        if (!result.passed && result.id == target.Kind().loadFailureId) {
            SayWhyTheFileWasRefused(target, path);
        }
        if (result.outcome) {
            const WriteOutcome outcome = result.outcome->outcome;
            std::wstring line = L"trelvik: " + ControllerOutcome(*result.outcome);
            if (made && outcome != WriteOutcome::Unchanged && outcome != WriteOutcome::Written &&
                outcome != WriteOutcome::NotOpened) {
                if (result.restore.restore) {
                    line += L"; restore it with -W " + result.restore.restore->path;
                }
                for (const BackupEntry& broken : result.restore.broken) {
                    line += L"; the newer backup " + broken.path + L" holds no valid record";
                }
            }
            platform::WriteErrorLine(line);
        }
        WarnOfLogProblem(result);
    };
    return context;
}

// Hands the operation's result on to the caller's outcome, and answers whether it passed.
uint32_t Tell(const OperationResult& result, CommandOutcome* outcome) {
    if (outcome != nullptr) {
        outcome->passed = result.passed;
        outcome->resultId = result.id;
        outcome->record = result.record;
        outcome->recordOffset = result.recordOffset;
    }
    return result.passed;
}

}  // namespace

uint32_t RecordedRead(TargetTable& target, const std::wstring& path, Reports& reports,
                      CommandOutcome* outcome) {
    const ProductionLog log = CommandLineLog();
    return Tell(ReadControllerToFile(target, path, CommandLineContext(target, path, log), reports),
                outcome);
}

uint32_t RecordedDownload(TargetTable& target, const std::wstring& path, Reports& reports,
                          CommandOutcome* outcome) {
    const ProductionLog log = CommandLineLog();
    const auto read = ReadBackupSettings(g_pIniFile.get());
    if (const std::wstring* problem = std::get_if<std::wstring>(&read);
        problem != nullptr && target.Kind().keepsBackups) {
        // Whether the script asked for a backup first is not known: nothing is written.
        platform::WriteErrorLine(L"trelvik: " + g_pIniFile->Path() + L": " + *problem +
                                 L"; nothing was written");
        return Tell(RefuseOperation(target, kOperationDownload, path, ids::kBackupSettingsInvalid,
                                    CommandLineContext(target, path, log), reports),
                    outcome);
    }
    BackupAttempt backup;
    std::wstring backupFolder;
    const auto* backups = std::get_if<BackupSettings>(&read);
    if (backups != nullptr && backups->commandLine && target.Kind().keepsBackups) {
        // Only for a file that loads: a missing file touches no controller, not even to read.
        target.Images().FilePath = path;
        if (target.Images().LoadDownloadFile()) {
            backupFolder = BackupFolder(PrepareLogFolder());
            backup = MakeBackup(target, backupFolder, backups->keep);
            if (!backup.path) {
                // The script asked for a backup before every write: no backup, no write.
                platform::WriteErrorLine(L"trelvik: no backup could be made (" + backup.problem +
                                         L"); nothing was written");
                return Tell(RefuseOperation(target, kOperationDownload, path, backup.failureId,
                                            CommandLineContext(target, path, log), reports),
                            outcome);
            }
        }
    }
    return Tell(DownloadFileToController(target, path,
                                         CommandLineContext(target, path, log, std::move(backup),
                                                            std::move(backupFolder)),
                                         reports),
                outcome);
}

uint32_t RecordedCompare(TargetTable& target, const std::wstring& path, Reports& reports,
                         CommandOutcome* outcome) {
    const ProductionLog log = CommandLineLog();
    // Any size of file is compared: the download file's refusals are not this file's.
    const ControllerComparison compared =
        CompareControllerWithFile(target, path, {.log = &log}, reports);
    if (target.Kind().reads && compared.file.problem != ImageFileProblem::None) {
        platform::WriteErrorLine(
            L"trelvik: " + FileProblemLine(compared.file.path.empty() ? path : compared.file.path,
                                           compared.file.problem, std::nullopt));
    }
    if (compared.comparison && !compared.comparison->Equal()) {
        platform::WriteErrorLine(L"trelvik: " + DifferenceLine(*compared.comparison));
    }
    WarnOfLogProblem(compared.result);
    return Tell(compared.result, outcome);
}

uint32_t ProgramFromCommandLine(TargetTable& target, const std::wstring& path, Reports& reports,
                                CommandOutcome* outcome, bool printSerial) {
    if (!g_pIniFile) {
        reports.Failure(ids::kProductionSettingsInvalid);
        return 0;
    }
    std::shared_ptr<LineStation> line;
    std::optional<LineSettingsRefusal> lineRefusal;
    const ProductionLog log = CommandLineLog(&line, &lineRefusal);
    auto scheme = ReadSerialScheme(*g_pIniFile, FolderOf(g_pIniFile->Path()));
    if (const std::wstring* problem = std::get_if<std::wstring>(&scheme)) {
        platform::WriteErrorLine(L"trelvik: " + *problem);
        return Tell(
            RefuseOperation(target, kOperationProgram, path, ids::kProductionSettingsInvalid,
                            CommandLineContext(target, path, log), reports),
            outcome);
    }
    const SerialSource source =
        line ? LineSerialSource(line, std::get<SerialScheme>(scheme)) : SerialSource();
    if (line && !lineRefusal) {
        lineRefusal = RefuseUnapprovedImage(*line, path, target, std::get<SerialScheme>(scheme));
    }
    if (lineRefusal) {
        platform::WriteErrorLine(L"trelvik: " + lineRefusal->detail);
        return Tell(RefuseOperation(target, kOperationProgram, path, lineRefusal->id,
                                    CommandLineContext(target, path, log), reports),
                    outcome);
    }
    auto saveNext = [](const Reservation& reservation) {
        // The log already keeps the serial from being handed out again; config.ini only tells
        // the operator where the counter stands.
        if (reservation.nextNumber && !SaveNextSerial(*g_pIniFile, *reservation.nextNumber)) {
            platform::WriteErrorLine(L"trelvik: warning: \"Next Serial\" could not be written to " +
                                     g_pIniFile->Path());
        }
    };
    const UnitResult unit = ProgramNextUnit(target, path, std::get<SerialScheme>(scheme), log,
                                            saveNext, reports, source);
    if (!unit.detail.empty()) {
        platform::WriteErrorLine(L"trelvik: " + unit.detail);
    } else if (!unit.passed && unit.resultId == target.Kind().loadFailureId) {
        SayWhyTheFileWasRefused(target, path);
    }
    if (!unit.logWritten && unit.resultId != ids::kProductionLogNotWritable) {
        platform::WriteErrorLine(L"trelvik: warning: " +
                                 LoadStringText(ids::kProductionLogNotWritable) + L" " +
                                 log.Path());
    }
    if (outcome != nullptr) {
        outcome->passed = unit.passed;
        outcome->resultId = unit.resultId;
        outcome->record = unit.record;
        outcome->recordOffset = unit.recordOffset;
        outcome->serial = unit.serial;
    }
    if (unit.passed) {
        if (printSerial) {
            platform::WriteOutputLine(unit.serial);
        }
        return 1;
    }
    return 0;
}

}  // namespace trelvik
