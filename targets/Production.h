// The production side of the device operations: a record in the production log for every
// operation, and programming the next unit with the next serial number.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>

#include "core/Reports.h"
#include "production/ProductionLog.h"
#include "production/SerialScheme.h"
#include "targets/TargetTable.h"
#include "targets/WriteSafety.h"

namespace trelvik {

// Operation names of the log.
inline constexpr std::wstring_view kOperationRead = L"read";
inline constexpr std::wstring_view kOperationErase = L"erase";
inline constexpr std::wstring_view kOperationUpdate = L"update";
inline constexpr std::wstring_view kOperationDownload = L"download";
inline constexpr std::wstring_view kOperationProgram = L"program";
// The result of a unit the operator stopped, in the log and in the station's panel.
inline constexpr std::wstring_view kUnitStoppedText = L"Programming stopped by the operator.";

// A record with the time, station, program, target and the controller's location (where the
// operation chose one) filled in; the duration counts from here.
ProductionRecord BeginRecord(const trelvik::TargetTable& target, std::wstring_view operation);
// What a record says of an image: CRC-32, and the serial, VID and PID of its record where the
// target finds one.
void DescribeImage(ProductionRecord& record, trelvik::TargetTable& target,
                   std::span<const uint8_t> image);
void DescribeFile(ProductionRecord& record, const std::wstring& path,
                  std::span<const uint8_t> bytes);

// Times one device operation and writes its record when it ends. While it lives, the target
// reports to it: the operation's result report and every one after it are held back, so the
// record is on the disk before the result reaches `reports`, the sink the caller handed in.
class OperationRecorder {
  public:
    // A null log records nothing (there is no configuration).
    OperationRecorder(const ProductionLog* log, TargetTable& target, std::wstring_view operation,
                      Reports& reports);
    OperationRecorder(const OperationRecorder&) = delete;
    OperationRecorder& operator=(const OperationRecorder&) = delete;

    ProductionRecord& Record() { return record_; }
    // Where the record's line begins in the log, once Write put it there.
    std::optional<uint64_t> RecordOffset() const { return recordOffset_; }
    // The identifier of the operation's result report (0 when none came).
    uint32_t ResultId() const { return held_.LastResultId(); }
    // Whether the operation passed, as its own result says (a device operation's 1), never
    // guessed from its reports; false until the operation says so.
    void SetPassed(bool passed) { passed_ = passed; }
    bool Passed() const { return passed_; }
    // Fills result and outcome, appends the record and lets the held reports go. False, with the
    // reason, when the log could not be written.
    bool Finish(std::wstring* reason = nullptr);
    // Finish in two steps: the record, then the held reports; in between, PostAhead can tell
    // the caller about the record before the result arrives.
    bool Write(std::wstring* reason = nullptr);
    void PostAhead(uint32_t message, uint32_t wParam) { held_.PostAhead(message, wParam); }
    // What a failed write left on the controller; the record's result text carries it.
    void SetWriteOutcome(std::wstring words) { writeOutcome_ = std::move(words); }
    // The operator stopped the operation: the record gives the stop as its result, not the
    // failure of the step that noticed it.
    void SetStopped(std::wstring text) { stoppedText_ = std::move(text); }
    void Release() { held_.Release(); }
    // The operator's stop, as the caller's sink answers it.
    bool StopRequested() { return held_.StopRequested(); }

  private:
    const ProductionLog* log_;
    ProductionRecord record_;
    uint64_t startMs_;
    std::optional<uint64_t> recordOffset_;
    std::wstring writeOutcome_;
    std::wstring stoppedText_;
    bool passed_ = false;
    HeldReports held_;
    ReportingTo reportingToHeld_;
};

}  // namespace trelvik
