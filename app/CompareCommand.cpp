#include "app/CompareCommand.h"

#include "core/Reports.h"
#include "core/StringTable.h"
#include "platform/Process.h"
#include "targets/ImageFiles.h"

namespace trelvik {

namespace {

// Subtracts the smaller size from the larger because the unsigned difference would otherwise wrap.
// Equal sizes would read as "0 bytes shorter", so callers check SizesDiffer() first.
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
        // A device of 65536 bytes and a file of its first 65535 gives "the file is 1 byte shorter
        // than the controller's 65536; the bytes both hold are the same".
        line += LengthText(comparison) + L"; the bytes both hold are the same";
    }
    return line + L")";
}

}  // namespace trelvik
