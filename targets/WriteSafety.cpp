#include "targets/WriteSafety.h"

#include <algorithm>
#include <cwctype>

#include "core/BuildTarget.h"
#include "core/FileFolders.h"
#include "core/ImageCompare.h"
#include "core/Reports.h"
#include "core/StringTable.h"
#include "platform/Files.h"
#include "targets/ImageFiles.h"
#include "targets/Production.h"
#include "targets/RecordSearch.h"

namespace trelvik {

namespace {

// The two addresses are the outermost differences; bytes between them may match.
std::wstring Range(const WriteOutcomeReport& report) {
    return report.first == report.last
               ? AddressText(report.first) + L" differs"
               : AddressText(report.first) + L" to " + AddressText(report.last) + L" differ";
}

}  // namespace

std::optional<std::vector<uint8_t>> ReadControllerQuietly(trelvik::TargetTable& target,
                                                          bool ignoreStop, uint32_t* failureId) {
    QuietReports quiet(target.Reporter(), ignoreStop);
    const ReportingTo quietly(target, quiet);
    // The read replaces the device image; the operator's image (perhaps edited, perhaps about to
    // be written) comes back afterwards.
    std::vector<uint8_t> kept = std::move(target.Images().ImageData);
    const std::optional<uint32_t> keptRecord = target.Images().ImageRecord;
    target.Images().ImageData.clear();
    const uint32_t result = target.Read();
    std::vector<uint8_t> content = std::move(target.Images().ImageData);
    target.Images().ImageData = std::move(kept);
    target.Images().ImageRecord = keptRecord;
    if (failureId != nullptr) {
        *failureId = quiet.LastFailureId();
    }
    if (result == 0 || quiet.LastFailureId() != 0 || content.empty()) {
        return std::nullopt;
    }
    return content;
}

BackupKind BackupKindOf(trelvik::TargetTable& target) {
    return {target.Kind().Name(), target.Kind().BusText()};
}

BackupAttempt MakeBackup(trelvik::TargetTable& target, const std::wstring& folder, uint32_t keep) {
    BackupAttempt attempt;
    uint32_t failure = 0;
    attempt.content = ReadControllerQuietly(target, /*ignoreStop=*/false, &failure);
    if (!attempt.content) {
        attempt.stopped = target.Reporter().StopRequested();
        attempt.failureId = failure != 0 ? failure : target.Kind().readFailureId;
        attempt.problem = L"the controller could not be read";
        if (failure != 0) {
            attempt.problem += L" (" + LoadStringText(failure) + L")";
        }
        return attempt;
    }
    std::wstring serial;
    if (target.Kind().hasStrings) {
        serial = target.GetSerialNumber(*attempt.content);
        if (serial == L"NULL") {
            serial.clear();
        }
    }
    const BackupKind kind = BackupKindOf(target);
    attempt.path =
        SaveBackup(folder, kind.kind, kind.bus, serial, *attempt.content, keep, &attempt.problem);
    if (!attempt.path) {
        attempt.failureId = ids::kSaveImageFileFail;
    }
    return attempt;
}

WriteOutcomeReport ClassifyWriteOutcome(const std::optional<std::vector<uint8_t>>& before,
                                        std::span<const uint8_t> intended,
                                        const std::optional<std::vector<uint8_t>>& after) {
    WriteOutcomeReport report;
    if (!after) {
        report.outcome = WriteOutcome::Unreadable;
        return report;
    }
    const std::vector<uint8_t>& now = *after;
    // Tested first, so rewriting identical content counts as Written, not Unchanged. Only the
    // image's length is compared: 512 matching bytes are enough in a 1024-byte read-back. An empty
    // image, meaning an erase, is excluded because it would match everything.
    if (!intended.empty() && now.size() >= intended.size() &&
        std::equal(intended.begin(), intended.end(), now.begin())) {
        report.outcome = WriteOutcome::Written;
        return report;
    }
    // Comes before the erased test, so a controller that was already blank is Unchanged.
    if (before && *before == now) {
        report.outcome = WriteOutcome::Unchanged;
        return report;
    }
    // all_of is true for an empty range, hence the extra check for content.
    const bool erased = std::all_of(now.begin(), now.end(), [](uint8_t b) { return b == 0xFF; });
    if (erased && !now.empty()) {
        report.outcome = WriteOutcome::Erased;
        return report;
    }
    // The range still to be written: where the controller differs from the image (an erase's
    // image is all 0xFF), over the longer of the two.
    const size_t length = intended.empty() ? now.size() : std::max(now.size(), intended.size());
    std::optional<size_t> first;
    size_t last = 0;
    for (size_t i = 0; i < length; ++i) {
        // -1 stands for "past the end" and equals no byte value, so addresses that only one side
        // has count as different. If a 0x100-byte image reads back as 0x80 matching bytes, the
        // range is 0x80 to 0xFF.
        const int want = intended.empty() ? 0xFF : i < intended.size() ? intended[i] : -1;
        const int have = i < now.size() ? now[i] : -1;
        if (want != have) {
            first = first ? first : i;
            last = i;
        }
    }
    report.outcome = before ? WriteOutcome::PartlyWritten : WriteOutcome::NotTheImage;
    // No difference is found here only when an erase reads back no bytes at all; the range is then
    // 0 to 0.
    report.first = static_cast<uint32_t>(first.value_or(0));
    report.last = static_cast<uint32_t>(last);
    return report;
}

bool NoControllerWasOpened(uint32_t resultId) {
    return resultId == ids::kDetectDeviceFail || resultId == ids::kMoreThanOneDevice ||
           resultId == ids::kNoControllerAtLocation;
}

WriteOutcomeReport ReadBackOutcome(trelvik::TargetTable& target, uint32_t resultId,
                                   const std::optional<std::vector<uint8_t>>& before,
                                   std::span<const uint8_t> intended) {
    if (NoControllerWasOpened(resultId)) {
        // A read would meet the same refusal, and report it a second time.
        return {WriteOutcome::NotOpened};
    }
    return ClassifyWriteOutcome(before, intended,
                                ReadControllerQuietly(target, /*ignoreStop=*/true));
}

std::wstring OutcomeWords(const WriteOutcomeReport& report) {
    switch (report.outcome) {
        case WriteOutcome::Unchanged:
            return L"unchanged";
        case WriteOutcome::Written:
            return L"written and verified";
        case WriteOutcome::Erased:
            return L"erased, all 0xFF";
        case WriteOutcome::PartlyWritten:
            return L"partly written, " + Range(report) + L" from the image";
        case WriteOutcome::Unreadable:
            return L"cannot be read";
        case WriteOutcome::NotTheImage:
            return L"not the image, " + Range(report) +
                   L" from it (its content before is not known)";
        case WriteOutcome::NotOpened:
            return L"not opened, nothing was written";
    }
    return {};
}

std::wstring ControllerOutcome(const WriteOutcomeReport& report) {
    switch (report.outcome) {
        case WriteOutcome::Unreadable:
            return L"the controller cannot be read back";
        case WriteOutcome::NotOpened:
            return L"no controller was opened, so nothing was written";
        default:
            return L"the controller is " + OutcomeWords(report);
    }
}

std::wstring OutcomeAdvice(const WriteOutcomeReport& report, const RestoreChoice& choice) {
    std::wstring restore =
        !choice.restore ? std::wstring(choice.broken.empty()
                                           ? L"No backup was made: Download a known image."
                                           : L"No backup holds a valid record: Download a known "
                                             L"image.")
                        : L"Restore the backup with Download: " + choice.restore->path;
    if (choice.restore && !choice.broken.empty()) {
        restore += L" (" + choice.restore->time + L")";
    }
    for (const BackupEntry& broken : choice.broken) {
        restore += L"\nThe newer backup " + broken.path + L" (" + broken.time +
                   L") holds no valid record: do not restore it.";
    }
    std::wstring text = ControllerOutcome(report) + L".\n";
    text[0] = static_cast<wchar_t>(std::towupper(text[0]));
    switch (report.outcome) {
        case WriteOutcome::Unchanged:
            if (!choice.broken.empty()) {
                // Unchanged, and still what an earlier failed write left.
                return text + L"It held no valid record before this write either. " + restore;
            }
            return text + L"Nothing was written; the operation can be tried again.";
        case WriteOutcome::Written:
            return text + L"Read it to see it in the window.";
        case WriteOutcome::Unreadable:
            return text + L"Check the connection and read it. " + restore;
        case WriteOutcome::NotOpened:
            return text + L"Attach exactly one controller and try again.";
        default:
            return text + restore;
    }
}

bool HoldsValidRecord(trelvik::TargetTable& target, std::span<const uint8_t> content) {
    if (content.empty() ||
        std::all_of(content.begin(), content.end(), [](uint8_t byte) { return byte == 0xFF; })) {
        return false;
    }
    // The FLASH target's own check answers only for its two images.
    if (target.Kind().recordInCodeImage) {
        return LocateRecord(content).has_value();
    }
    return target.CheckImage(content);
}

std::vector<RestorableBackup> ListRestorableBackups(trelvik::TargetTable& target,
                                                    const std::wstring& folder) {
    std::vector<RestorableBackup> found;
    const std::optional<uint64_t> size = target.Images().MemorySize();
    for (BackupEntry& entry : ListBackups(folder, BackupKindOf(target).Joined())) {
        RestorableBackup backup{std::move(entry), false};
        if (const std::optional<std::string> bytes =
                platform::ReadWholeFile(backup.entry.path, size.value_or(kLargestImageFile))) {
            backup.validRecord = HoldsValidRecord(
                target, std::span(reinterpret_cast<const uint8_t*>(bytes->data()), bytes->size()));
        }
        found.push_back(std::move(backup));
    }
    return found;
}

RestoreChoice ChooseBackupToRestore(trelvik::TargetTable& target, const std::wstring& folder,
                                    const BackupAttempt& made) {
    RestoreChoice choice;
    if (!made.path) {
        return choice;
    }
    if (made.content && HoldsValidRecord(target, *made.content)) {
        choice.restore = ParseBackupFileName(FileNameOf(*made.path));
        if (choice.restore) {
            choice.restore->path = *made.path;
        }
        return choice;
    }
    for (RestorableBackup& backup : ListRestorableBackups(target, folder)) {
        if (backup.validRecord) {
            choice.restore = std::move(backup.entry);
            break;
        }
        choice.broken.push_back(std::move(backup.entry));
    }
    return choice;
}

}  // namespace trelvik
