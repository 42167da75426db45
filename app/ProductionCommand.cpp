#include "app/ProductionCommand.h"

#include <variant>

#include "app/CompareCommand.h"
#include "core/Configuration.h"
#include "core/FileFolders.h"
#include "core/StringTable.h"
#include "platform/Process.h"
#include "targets/ImageFiles.h"
#include "targets/Production.h"
#include "targets/WriteSafety.h"

namespace trelvik {

namespace {

ProductionLog CommandLineLog() {
    return ProductionLog(ProductionLogPath(g_pIniFile.get(), PrepareLogFolder()));
}

void FinishWithWarning(OperationRecorder& recorder, const ProductionLog& log) {
    std::wstring reason;
    if (!recorder.Finish(&reason)) {
        platform::WriteErrorLine(L"trelvik: warning: " +
                                 LoadStringText(ids::kProductionLogNotWritable) + L" " +
                                 log.Path() + L": " + reason);
    }
}

// The window's box says why a download file was refused; a script gets the same in one line.
void SayWhyTheFileWasRefused(CDevTypeInfo& target, const std::wstring& path) {
    CMpConfig probe;
    probe.FilePath = path;
    const std::optional<uint32_t> memorySize = target.MemorySize();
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

}  // namespace

uint32_t RecordedRead(CDevTypeInfo& target, const std::wstring& path) {
    const ProductionLog log = CommandLineLog();
    OperationRecorder recorder(&log, kOperationRead);
    const uint32_t result = target.ReadToFile(path);
    if (result != 0) {
        DescribeFile(recorder.Record(), path, target.ImageData);
        DescribeImage(recorder.Record(), target, target.ImageData);
    }
    FinishWithWarning(recorder, log);
    return result;
}

uint32_t RecordedDownload(CDevTypeInfo& target, const std::wstring& path) {
    const ProductionLog log = CommandLineLog();
    OperationRecorder recorder(&log, kOperationDownload);
    BackupAttempt backup;
    const auto read = ReadBackupSettings(g_pIniFile.get());
    if (const std::wstring* problem = std::get_if<std::wstring>(&read);
        problem != nullptr && target.Kind().keepsBackups) {
        // Whether the script asked for a backup first is not known: nothing is written.
        recorder.Record().file = path;
        platform::WriteErrorLine(L"trelvik: " + g_pIniFile->Path() + L": " + *problem +
                                 L"; nothing was written");
        ReportFailure(ids::kBackupSettingsInvalid);
        FinishWithWarning(recorder, log);
        return 0;
    }
    const auto* backups = std::get_if<BackupSettings>(&read);
    if (backups != nullptr && backups->commandLine && target.Kind().keepsBackups) {
        // Only for a file that loads: a missing file touches no controller, not even to read.
        target.FilePath = path;
        if (target.LoadDownloadFile()) {
            backup = MakeBackup(target, BackupFolder(PrepareLogFolder()), backups->keep);
            if (!backup.path) {
                // The script asked for a backup before every write: no backup, no write.
                platform::WriteErrorLine(L"trelvik: no backup could be made (" + backup.problem +
                                         L"); nothing was written");
                ReportFailure(backup.failureId);
                FinishWithWarning(recorder, log);
                return 0;
            }
        }
    }
    const uint32_t result = target.DownloadFile(path);
    if (result == 0 && recorder.ResultId() == target.Kind().loadFailureId) {
        SayWhyTheFileWasRefused(target, path);
    }
    DescribeFile(recorder.Record(), target.FilePath.empty() ? path : target.FilePath,
                 target.FileData);
    DescribeImage(recorder.Record(), target, target.FileData);
    // A write that began and failed is read back: one more line says what the controller holds.
    if (!recorder.Passed() && !target.FileData.empty() && target.Kind().keepsBackups &&
        recorder.ResultId() != target.Kind().loadFailureId) {
        const WriteOutcomeReport outcome =
            ReadBackOutcome(target, recorder.ResultId(), backup.content, target.FileData);
        recorder.SetWriteOutcome(OutcomeWords(outcome));
        std::wstring line = L"trelvik: " + ControllerOutcome(outcome);
        if (backup.path && outcome.outcome != WriteOutcome::Unchanged &&
            outcome.outcome != WriteOutcome::Written &&
            outcome.outcome != WriteOutcome::NotOpened) {
            const RestoreChoice choice =
                ChooseBackupToRestore(target, BackupFolder(PrepareLogFolder()), backup);
            if (choice.restore) {
                line += L"; restore it with -W " + choice.restore->path;
            }
            for (const BackupEntry& broken : choice.broken) {
                line += L"; the newer backup " + broken.path + L" holds no valid record";
            }
        }
        platform::WriteErrorLine(line);
    }
    FinishWithWarning(recorder, log);
    return result;
}

uint32_t RecordedCompare(CDevTypeInfo& target, const std::wstring& path) {
    const ProductionLog log = CommandLineLog();
    OperationRecorder recorder(&log, kOperationCompare);
    const ControllerComparison outcome = CompareControllerWithFile(target, path);
    DescribeFile(recorder.Record(), outcome.file.path, outcome.file.bytes);
    if (outcome.comparison) {
        DescribeImage(recorder.Record(), target, target.ImageData);
    }
    FinishWithWarning(recorder, log);
    return outcome.result;
}

uint32_t ProgramFromCommandLine(CDevTypeInfo& target, const std::wstring& path) {
    if (!g_pIniFile) {
        ReportFailure(ids::kProductionSettingsInvalid);
        return 0;
    }
    const ProductionLog log = CommandLineLog();
    auto scheme = ReadSerialScheme(*g_pIniFile, FolderOf(g_pIniFile->Path()));
    if (const std::wstring* problem = std::get_if<std::wstring>(&scheme)) {
        OperationRecorder recorder(&log, kOperationProgram);
        recorder.Record().file = path;
        ReportFailure(ids::kProductionSettingsInvalid);
        platform::WriteErrorLine(L"trelvik: " + *problem);
        FinishWithWarning(recorder, log);
        return 0;
    }
    auto saveNext = [](const Reservation& reservation) {
        // The log already keeps the serial from being handed out again; config.ini only tells
        // the operator where the counter stands.
        if (reservation.nextNumber && !SaveNextSerial(*g_pIniFile, *reservation.nextNumber)) {
            platform::WriteErrorLine(L"trelvik: warning: \"Next Serial\" could not be written to " +
                                     g_pIniFile->Path());
        }
    };
    const UnitResult unit =
        ProgramNextUnit(target, path, std::get<SerialScheme>(scheme), log, saveNext);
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
    if (unit.passed) {
        platform::WriteOutputLine(unit.serial);
        return 1;
    }
    return 0;
}

}  // namespace trelvik
