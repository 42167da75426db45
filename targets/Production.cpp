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
    for (int i = 3; i >= 0; --i) {
        text[static_cast<size_t>(i)] = kDigits[value & 0xF];
        value = static_cast<uint16_t>(value >> 4);
    }
    return text;
}

}  // namespace

ProductionRecord BeginRecord(std::wstring_view operation) {
    ProductionRecord record;
    record.time = FormatIsoTime(platform::LocalTimeNow());
    record.station = platform::HostName();
    record.program = ProgramName();
    record.target = KindName(g_nStorageKind) + L" " + BusName(g_nBusType);
    record.operation = operation;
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

OperationRecorder::OperationRecorder(const ProductionLog* log, std::wstring_view operation)
    : log_(log), record_(BeginRecord(operation)), startMs_(MonotonicMs()) {}

bool OperationRecorder::Finish(std::wstring* reason) {
    const bool written = Write(reason);
    capture_.Release();
    return written;
}

bool OperationRecorder::Write(std::wstring* reason) {
    // The record's time is when its result was known, so the file reads in time order; the
    // duration tells when the operation began.
    record_.time = FormatIsoTime(platform::LocalTimeNow());
    record_.durationMs = std::to_wstring(MonotonicMs() - startMs_);
    const uint32_t id = capture_.LastResultId();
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
        record_.outcome = Passed()          ? outcome::kPassed
                          : StopRequested() ? outcome::kStopped
                                            : outcome::kFailed;
    }
    return log_ == nullptr || log_->Append(record_, reason);
}

namespace {

bool IsSerialOfScheme(const SerialScheme& scheme, const std::wstring& serial) {
    if (const auto* list = std::get_if<SerialList>(&scheme)) {
        return std::find(list->serials.begin(), list->serials.end(), serial) != list->serials.end();
    }
    return CounterNumberOf(std::get<SerialCounter>(scheme), serial).has_value();
}

}  // namespace

std::wstring PassedSerialOnController(trelvik::TargetTable& target, const SerialScheme& scheme,
                                      const ProductionLog& log) {
    if (target.Read() == 0) {
        return {};
    }
    std::vector<uint8_t>& image = target.Images().ImageData;
    if (!target.CheckImage(image)) {
        return {};
    }
    const std::wstring serial = target.GetSerialNumber(image);
    if (serial.empty() || serial == L"NULL" || !IsSerialOfScheme(scheme, serial)) {
        return {};
    }
    const std::unique_ptr<ProductionLogSession> session = log.Open();
    if (!session) {
        return {};
    }
    bool passed = false;
    session->VisitNewestFirst([&](const ProductionRecord& record) {
        passed = record.serial == serial && record.outcome == outcome::kPassed &&
                 record.operation == kOperationProgram;
        return !passed;
    });
    return passed ? serial : std::wstring();
}

UnitResult ProgramNextUnit(trelvik::TargetTable& target, const std::wstring& path,
                           const SerialScheme& scheme, const ProductionLog& log,
                           const ReservationHook& reserved) {
    UnitResult unit;
    OperationRecorder recorder(&log, kOperationProgram);
    ProductionRecord& record = recorder.Record();
    auto refuse = [&](uint32_t id, std::wstring detail) {
        ReportFailure(id);
        unit.resultId = id;
        unit.detail = std::move(detail);
        unit.logWritten = recorder.Finish();
        return unit;
    };

    if (!target.Kind().hasStrings) {
        return refuse(ids::kNoSerialNumberString,
                      L"the " + target.Kind().Name() + L" of this program has no strings");
    }
    target.Images().FilePath = path;
    const uint32_t loadFailure = target.Kind().loadFailureId;
    // The station shows this detail: the file and the check it failed, not only the identifier.
    if (const ImageFileProblem problem =
            target.Images().LoadDownloadFileFor(/*requireMemorySize=*/false);
        problem != ImageFileProblem::None) {
        return refuse(loadFailure, FileProblemLine(path, problem, target.Images().MemorySize()));
    }
    record.file = target.Images().FilePath;
    DescribeFile(record, target.Images().FilePath, target.Images().FileData);
    if (!target.CheckImage(target.Images().FileData)) {
        return refuse(loadFailure,
                      FileProblemLine(target.Images().FilePath, ImageFileProblem::NoRecord,
                                      target.Images().MemorySize()));
    }
    const std::wstring manufacturer = target.GetManufacturer(target.Images().FileData);
    const std::wstring product = target.GetProduct(target.Images().FileData);
    ProductionRecord started = BeginRecord(kOperationProgram);
    DescribeFile(started, target.Images().FilePath, target.Images().FileData);
    std::vector<uint8_t> stamped;
    std::wstring stampProblem;
    uint32_t controllerProblem = 0;
    bool stoppedBeforeReservation = false;
    auto stamp = [&](const std::wstring& serial) {
        // The last moment a Stop (pressed while the controller was looked at, or the log
        // walked) can come without costing a serial: from the record below on, it is spent.
        if (StopRequested()) {
            stoppedBeforeReservation = true;
            return false;
        }
        stamped = target.Images().FileData;
        if (!target.SetDescriptorStrings(stamped, manufacturer, product, serial)) {
            return false;
        }
        // The record holds its strings in the code page: a character it cannot hold would put
        // another serial on the controller than the one printed and logged.
        if (const std::wstring held = target.GetSerialNumber(stamped); held != serial) {
            stampProblem = L"the serial " + serial +
                           L" holds characters the record cannot hold; the controller would read " +
                           held;
            return false;
        }
        // Counted last, under the log's lock and before the serial is recorded: with no
        // controller, or with two, the unit would fail before opening one, and a list serial
        // would be used up by a unit that never was.
        const uint8_t count =
            g_nBusType == 0 ? target.CountUsbDevices() : target.CountPcieDevices();
        if (count != 1) {
            controllerProblem = count == 0 ? ids::kDetectDeviceFail : ids::kMoreThanOneDevice;
            stampProblem = (count == 0 ? std::wstring(L"no controller is attached")
                                       : std::to_wstring(count) + L" controllers are attached") +
                           L"; nothing was written and no serial was used";
            return false;
        }
        DescribeImage(started, target, stamped);
        return true;
    };
    Reservation reservation;
    std::wstring reason;
    const ReserveProblem problem =
        ReserveNextSerial(log, scheme, started, stamp, reservation, &reason, reserved);
    unit.peekAfter = reservation.peekAfter;
    switch (problem) {
        case ReserveProblem::None:
            break;
        case ReserveProblem::LogNotWritable:
            // Nothing more can be recorded; the controller is not touched.
            ReportFailure(ids::kProductionLogNotWritable);
            unit.resultId = ids::kProductionLogNotWritable;
            unit.detail = log.Path() + L": " + reason;
            unit.logWritten = false;
            recorder.Release();
            return unit;
        case ReserveProblem::RangeUsedUp:
            return refuse(ids::kSerialRangeUsedUp, L"");
        case ReserveProblem::DoesNotFit:
            if (stoppedBeforeReservation) {
                // Nothing of the unit began: the log gets no record of it.
                unit.stopped = true;
                unit.detail = L"nothing was written and no serial was used";
                recorder.Release();
                return unit;
            }
            return refuse(controllerProblem != 0 ? controllerProblem : ids::kSerialDoesNotFit,
                          stampProblem);
    }
    unit.serial = reservation.serial;
    unit.nextSerialNumber = reservation.nextNumber;
    record.serial = reservation.serial;
    target.Images().ReplaceFileImage(std::move(stamped));
    // The record is located again in the stamped copy, which Download checks once more.
    target.CheckImage(target.Images().FileData);
    DescribeImage(record, target, target.Images().FileData);
    record.serial = reservation.serial;
    target.Download();
    unit.stopped = !recorder.Passed() && StopRequested();
    if (unit.stopped) {
        recorder.SetStopped(std::wstring(kUnitStoppedText));
    }
    if (!recorder.Passed() && target.Kind().keepsBackups) {
        // A unit that failed or was stopped is read back, so the line knows whether to rework or
        // scrap it; a unit that passed costs no read.
        const WriteOutcomeReport outcome =
            ReadBackOutcome(target, recorder.ResultId(), std::nullopt, target.Images().FileData);
        recorder.SetWriteOutcome(OutcomeWords(outcome));
        unit.detail = ControllerOutcome(outcome);
        unit.readBack = outcome;
    }
    unit.passed = recorder.Passed();
    unit.resultId = recorder.ResultId();
    unit.logWritten = recorder.Finish();
    return unit;
}

}  // namespace trelvik
