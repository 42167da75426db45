#include "app/CompareCommand.h"

#include "core/Notify.h"
#include "core/StringTable.h"
#include "platform/Process.h"
#include "targets/ImageFiles.h"

namespace trelvik {

namespace {

// Only the first difference matters to a script; the count tells a whole other image from a
// changed serial number.
constexpr size_t kNoListedDifferences = 0;

std::wstring LengthText(const ImageComparison& comparison) {
    const bool longer = comparison.fileSize > comparison.deviceSize;
    const size_t by = longer ? comparison.fileSize - comparison.deviceSize
                             : comparison.deviceSize - comparison.fileSize;
    return L"the file is " + std::to_wstring(by) + (by == 1 ? L" byte " : L" bytes ") +
           (longer ? L"longer" : L"shorter") + L" than the controller's " +
           std::to_wstring(comparison.deviceSize);
}

}  // namespace

std::wstring DifferenceLine(const ImageComparison& comparison) {
    std::wstring line =
        L"first difference at " + AddressText(comparison.firstDifference.value_or(0)) + L" (";
    if (!comparison.SizesDiffer()) {
        line += DifferingBytesText(comparison.differingBytes);
    } else if (comparison.differingBytes != 0) {
        line += DifferingBytesText(comparison.differingBytes) + L"; " + LengthText(comparison);
    } else {
        line += LengthText(comparison) + L"; the bytes both hold are the same";
    }
    return line + L")";
}

ControllerComparison CompareControllerWithFile(CDevTypeInfo& target, const std::wstring& path) {
    ControllerComparison outcome;
    outcome.file.path = path;
    if (!target.Kind().reads) {
        // As -R on this target: nothing to read, so nothing to compare.
        g_dwErrorCode = ids::kNotSupport;
        return outcome;
    }
    outcome.file = ReadCompareFile(path);
    if (outcome.file.problem != ImageFileProblem::None) {
        platform::WriteErrorLine(
            L"trelvik: " + FileProblemLine(outcome.file.path.empty() ? path : outcome.file.path,
                                           outcome.file.problem, std::nullopt));
        ReportFailure(target.Kind().loadFailureId);
        return outcome;
    }
    if (target.Read() == 0) {
        return outcome;
    }
    outcome.comparison = CompareImages(target.ImageData, outcome.file.bytes, kNoListedDifferences);
    if (outcome.comparison->Equal()) {
        outcome.result = 1;
        return outcome;
    }
    ReportFailure(ids::kControllerDiffers);
    platform::WriteErrorLine(L"trelvik: " + DifferenceLine(*outcome.comparison));
    return outcome;
}

}  // namespace trelvik
