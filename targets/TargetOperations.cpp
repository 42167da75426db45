#include "targets/TargetOperations.h"

#include "core/Reports.h"
#include "core/StringTable.h"
#include "targets/ImageFiles.h"

namespace trelvik {

void ReportSuccessOfOne(Reports& reports, uint32_t result, uint32_t successId) {
    if (result == 1) {
        reports.Success(successId);
    }
}

uint32_t LoadAndDownload(TargetTable& target, const std::wstring& path, uint32_t loadFailId) {
    target.Images().FilePath = path;
    if (!target.Images().LoadDownloadFile()) {
        target.Reporter().Failure(loadFailId);
        return 0;
    }
    return target.Download();
}

uint32_t ReadAndSave(TargetTable& target, const std::wstring& path) {
    uint32_t result = target.Read();
    if (result == 0) {
        return 0;
    }
    std::wstring file = path;
    // A folder that cannot be made has already been shown to the operator; the save says the
    // rest.
    EnsureDirectories(file);
    if (!SaveImageFile(file, target.Images().ImageData)) {
        target.Reporter().Failure(ids::kSaveImageFileFail);
        return 0;
    }
    return result;
}

}  // namespace trelvik
