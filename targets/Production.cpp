#include "targets/Production.h"

#include <algorithm>
#include <chrono>

#include "core/BuildTarget.h"
#include "core/Crc32.h"
#include "core/FileFolders.h"
#include "core/StringTable.h"
#include "platform/Paths.h"
#include "platform/Process.h"
#include "platform/Text.h"
#include "targets/ImageFiles.h"
#include "targets/WriteSafety.h"

namespace trelvik {

namespace {

// The steady clock has no calendar meaning, so only differences count; setting the system time
// does not distort a duration.
uint64_t MonotonicMs() {
    return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                     std::chrono::steady_clock::now().time_since_epoch())
                                     .count());
}

std::wstring ProgramName() {
    return FileNameOf(platform::ExecutablePath()) + L" " +
           platform::NativeToWide(TRELVIK_PROJECT_VERSION);
}

std::wstring Hex4(uint16_t value) {
    static constexpr wchar_t kDigits[] = L"0123456789ABCDEF";
    std::wstring text(4, L'0');
    // Filled from the right, keeping leading zeros: 0x0A5F yields F, 5, A, 0 and reads 0A5F.
    for (int i = 3; i >= 0; --i) {
        text[static_cast<size_t>(i)] = kDigits[value & 0xF];
        value = static_cast<uint16_t>(value >> 4);
    }
    return text;
}

}  // namespace

ProductionRecord BeginRecord(const trelvik::TargetTable& target, std::wstring_view operation) {
    ProductionRecord record;
    record.time = FormatIsoTime(platform::LocalTimeNow());
    record.station = platform::HostName();
    record.program = ProgramName();
    record.target = target.Kind().Name() + L" " + target.Kind().BusText();
    record.operation = operation;
    record.location = platform::NativeToWide(target.SelectedLocation());
    return record;
}

void DescribeImage(ProductionRecord& record, trelvik::TargetTable& target,
                   std::span<const uint8_t> image) {
    if (image.empty()) {
        return;
    }
    record.imageCrc32 = Crc32Text(Crc32(image));
    // The record operations locate the record in whatever image they are given.
    const std::wstring serial = target.GetSerialNumber(image);
    record.serial = serial == L"NULL" ? L"" : serial;
    const uint16_t vid = target.GetVid(image);
    const uint16_t pid = target.GetPid(image);
    if (target.Kind().hasStrings || vid != 0xFFFF || pid != 0xFFFF) {
        record.vid = Hex4(vid);
        record.pid = Hex4(pid);
    }
}

void DescribeFile(ProductionRecord& record, const std::wstring& path,
                  std::span<const uint8_t> bytes) {
    record.file = path;
    if (!bytes.empty()) {
        record.fileCrc32 = Crc32Text(Crc32(bytes));
    }
}

OperationRecorder::OperationRecorder(const ProductionLog* log, TargetTable& target,
                                     std::wstring_view operation, Reports& reports)
    : log_(log),
      record_(BeginRecord(target, operation)),
      startMs_(MonotonicMs()),
      held_(reports),
      reportingToHeld_(target, held_) {}

bool OperationRecorder::Finish(std::wstring* reason) {
    const bool written = Write(reason);
    held_.Release();
    return written;
}

bool OperationRecorder::Write(std::wstring* reason) {
    // The record's time is when its result was known, so the file reads in time order; the
    // duration tells when the operation began.
    record_.time = FormatIsoTime(platform::LocalTimeNow());
    record_.durationMs = std::to_wstring(MonotonicMs() - startMs_);
    const uint32_t id = held_.LastResultId();
    if (!stoppedText_.empty()) {
        record_.result = stoppedText_;
        record_.outcome = outcome::kStopped;
    } else if (id != 0) {
        record_.resultId = std::to_wstring(id);
        record_.result = LoadStringText(id);
    }
    if (!writeOutcome_.empty()) {
        record_.result += L" (controller " + writeOutcome_ + L")";
    }
    if (record_.outcome.empty()) {
        record_.outcome = Passed()                ? outcome::kPassed
                          : held_.StopRequested() ? outcome::kStopped
                                                  : outcome::kFailed;
    }
    if (log_ == nullptr) {
        return true;
    }
    uint64_t offset = 0;
    if (!log_->Append(record_, reason, &offset)) {
        return false;
    }
    recordOffset_ = offset;
    return true;
}

}  // namespace trelvik
