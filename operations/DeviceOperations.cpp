#include "operations/DeviceOperations.h"

#include <utility>

#include "core/Messages.h"
#include "core/Reports.h"

namespace trelvik {

OperationResult FinishOperation(TargetTable& target, OperationRecorder& recorder,
                                OperationContext& context,
                                std::optional<std::span<const uint8_t>> intended) {
    OperationResult result;
    result.id = recorder.ResultId();
    result.passed = recorder.Passed();
    // A refused input (a file that does not load) never reached the controller.
    if (intended && !result.passed && target.Kind().keepsBackups &&
        result.id != target.Kind().loadFailureId) {
        result.outcome = ReadBackOutcome(target, result.id, context.backup.content, *intended);
        recorder.SetWriteOutcome(OutcomeWords(*result.outcome));
        result.restore = ChooseBackupToRestore(target, context.backupFolder, context.backup);
    }
    std::wstring reason;
    if (!recorder.Write(&reason) && context.log != nullptr) {
        result.logProblem = context.log->Path() + L": " + reason;
    }
    result.record = recorder.Record();
    result.recordOffset = recorder.RecordOffset();
    if (context.beforeResult) {
        context.beforeResult(result, recorder);
    }
    recorder.Release();
    return result;
}

OperationResult ReadController(TargetTable& target, OperationContext context, Reports& reports) {
    OperationRecorder recorder(context.log, target, kOperationRead, reports);
    const uint32_t read = target.Read();
    recorder.SetPassed(read == 1);
    if (read != 0) {
        DescribeImage(recorder.Record(), target, target.Images().ImageData);
    }
    return FinishOperation(target, recorder, context, std::nullopt);
}

OperationResult ReadControllerToFile(TargetTable& target, const std::wstring& path,
                                     OperationContext context, Reports& reports) {
    OperationRecorder recorder(context.log, target, kOperationRead, reports);
    const uint32_t read = target.ReadToFile(path);
    recorder.SetPassed(read == 1);
    if (read != 0) {
        DescribeFile(recorder.Record(), path, target.Images().ImageData);
        DescribeImage(recorder.Record(), target, target.Images().ImageData);
    }
    return FinishOperation(target, recorder, context, std::nullopt);
}

OperationResult EraseController(TargetTable& target, OperationContext context, Reports& reports) {
    OperationRecorder recorder(context.log, target, kOperationErase, reports);
    recorder.SetPassed(target.Erase() == 1);
    return FinishOperation(target, recorder, context, std::span<const uint8_t>());
}

OperationResult UpdateController(TargetTable& target, OperationContext context, Reports& reports) {
    OperationRecorder recorder(context.log, target, kOperationUpdate, reports);
    DescribeImage(recorder.Record(), target, target.Images().ImageData);
    recorder.SetPassed(target.Update() == 1);
    return FinishOperation(target, recorder, context,
                           std::span<const uint8_t>(target.Images().ImageData));
}

OperationResult DownloadImage(TargetTable& target, OperationContext context, Reports& reports) {
    OperationRecorder recorder(context.log, target, kOperationDownload, reports);
    DescribeFile(recorder.Record(), target.Images().FilePath, target.Images().FileData);
    DescribeImage(recorder.Record(), target, target.Images().FileData);
    recorder.SetPassed(target.Download() == 1);
    return FinishOperation(target, recorder, context,
                           std::span<const uint8_t>(target.Images().FileData));
}

OperationResult RefuseOperation(TargetTable& target, std::wstring_view operation,
                                const std::wstring& file, uint32_t failureId,
                                OperationContext context, Reports& reports) {
    OperationRecorder recorder(context.log, target, operation, reports);
    recorder.Record().file = file;
    target.Reporter().Failure(failureId);
    return FinishOperation(target, recorder, context, std::nullopt);
}

OperationResult DownloadFileToController(TargetTable& target, const std::wstring& path,
                                         OperationContext context, Reports& reports) {
    OperationRecorder recorder(context.log, target, kOperationDownload, reports);
    recorder.SetPassed(target.DownloadFile(path) == 1);
    const CMpConfig& images = target.Images();
    DescribeFile(recorder.Record(), images.FilePath.empty() ? path : images.FilePath,
                 images.FileData);
    DescribeImage(recorder.Record(), target, images.FileData);
    // A file that never loaded was never written: there is nothing to read back.
    std::optional<std::span<const uint8_t>> intended;
    if (!images.FileData.empty()) {
        intended = std::span<const uint8_t>(images.FileData);
    }
    return FinishOperation(target, recorder, context, intended);
}

}  // namespace trelvik
