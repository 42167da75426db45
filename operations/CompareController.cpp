#include "operations/CompareController.h"

#include "core/Notify.h"
#include "core/StringTable.h"
#include "targets/Production.h"

namespace trelvik {

namespace {

// Only the first difference matters to a script; the count tells a whole other image from a
// changed serial number.
constexpr size_t kNoListedDifferences = 0;

}  // namespace

ControllerComparison CompareControllerWithFile(TargetTable& target, const std::wstring& path,
                                               OperationContext context) {
    ControllerComparison outcome;
    OperationRecorder recorder(context.log, target, kOperationCompare);
    outcome.file.path = path;
    if (!target.Kind().reads) {
        // As -R on this target: nothing to read, so nothing to compare.
        ReportFailure(ids::kNotSupport);
    } else if (outcome.file = ReadCompareFile(path);
               outcome.file.problem != ImageFileProblem::None) {
        ReportFailure(target.Kind().loadFailureId);
    } else if (target.Read() != 0) {
        outcome.comparison =
            CompareImages(target.Images().ImageData, outcome.file.bytes, kNoListedDifferences);
        if (!outcome.comparison->Equal()) {
            ReportFailure(ids::kControllerDiffers);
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
