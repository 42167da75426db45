#include "operations/CompareController.h"

#include "core/Reports.h"
#include "core/StringTable.h"
#include "targets/Production.h"

namespace trelvik {

namespace {

// Only the first difference matters to a script; the count tells a whole other image from a
// changed serial number.
constexpr size_t kNoListedDifferences = 0;

}  // namespace

ControllerComparison CompareControllerWithFile(TargetTable& target, const std::wstring& path,
                                               OperationContext context, Reports& reports) {
    ControllerComparison outcome;
    OperationRecorder recorder(context.log, target, kOperationCompare, reports);
    outcome.file.path = path;
    if (!target.Kind().reads) {
        // As -R on this target: nothing to read, so nothing to compare.
        target.Reporter().Failure(ids::kNotSupport);
    } else if (outcome.file = ReadCompareFile(path);
               outcome.file.problem != ImageFileProblem::None) {
        target.Reporter().Failure(target.Kind().loadFailureId);
    } else if (const uint32_t read = target.Read(); read != 0) {
        outcome.comparison =
            CompareImages(target.Images().ImageData, outcome.file.bytes, kNoListedDifferences);
        if (!outcome.comparison->Equal()) {
            target.Reporter().Failure(ids::kControllerDiffers);
        } else {
            // The read's own success report stands for the comparison's.
            recorder.SetPassed(read == 1);
        }
    }
    DescribeFile(recorder.Record(), outcome.file.path, outcome.file.bytes);
    if (outcome.comparison) {
        DescribeImage(recorder.Record(), target, target.Images().ImageData);
    }
    outcome.result = FinishOperation(target, recorder, context, std::nullopt);
    return outcome;
}

}  // namespace trelvik
