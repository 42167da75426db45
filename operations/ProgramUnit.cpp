#include "operations/ProgramUnit.h"

#include <algorithm>
#include <variant>
#include <vector>

#include "core/BuildTarget.h"
#include "core/Reports.h"
#include "core/StringTable.h"
#include "operations/DeviceOperations.h"
#include "platform/Text.h"
#include "targets/ImageFiles.h"

namespace trelvik {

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
                           const ReservationHook& reserved, Reports& reports,
                           const SerialSource& source) {
    UnitResult unit;
    OperationRecorder recorder(&log, target, kOperationProgram, reports);
    ProductionRecord& record = recorder.Record();
    auto refuse = [&](uint32_t id, std::wstring detail) {
        target.Reporter().Failure(id);
        unit.resultId = id;
        unit.detail = std::move(detail);
        unit.logWritten = recorder.Finish();
        unit.record = recorder.Record();
        unit.recordOffset = recorder.RecordOffset();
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
    ProductionRecord started = BeginRecord(target, kOperationProgram);
    DescribeFile(started, target.Images().FilePath, target.Images().FileData);
    std::vector<uint8_t> stamped;
    std::wstring stampProblem;
    uint32_t controllerProblem = 0;
    bool stoppedBeforeReservation = false;
    auto stamp = [&](const std::wstring& serial) {
        // The last moment a Stop (pressed while the controller was looked at, or the log
        // walked) can come without costing a serial: from the record below on, it is spent.
        if (recorder.StopRequested()) {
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
        // At a location only the controllers there count; others may be attached.
        const uint8_t count =
            target.Bus() == kUsb ? target.CountUsbDevices() : target.CountPcieDevices();
        if (count != 1) {
            const std::wstring location = platform::NativeToWide(target.SelectedLocation());
            const std::wstring where = location.empty() ? L"attached" : L"at " + location;
            controllerProblem = count != 0         ? ids::kMoreThanOneDevice
                                : location.empty() ? ids::kDetectDeviceFail
                                                   : ids::kNoControllerAtLocation;
            stampProblem = (count == 0 ? L"no controller is " + where
                                       : std::to_wstring(count) + L" controllers are " + where) +
                           L"; nothing was written and no serial was used";
            return false;
        }
        DescribeImage(started, target, stamped);
        return true;
    };
    Reservation reservation;
    std::wstring reason;
    const ReserveProblem problem =
        source ? source(log, scheme, started, stamp, reservation, &reason, reserved)
               : ReserveNextSerial(log, scheme, started, stamp, reservation, &reason, reserved);
    unit.peekAfter = reservation.peekAfter;
    switch (problem) {
        case ReserveProblem::None:
            break;
        case ReserveProblem::LogNotWritable:
            // Nothing more can be recorded; the controller is not touched.
            target.Reporter().Failure(ids::kProductionLogNotWritable);
            unit.resultId = ids::kProductionLogNotWritable;
            unit.detail = log.Path() + L": " + reason;
            unit.logWritten = false;
            recorder.Release();
            return unit;
        case ReserveProblem::RangeUsedUp:
            return refuse(ids::kSerialRangeUsedUp, L"");
        case ReserveProblem::Refused:
            return refuse(reservation.refusalId, reason);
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
    recorder.SetPassed(target.Download() == 1);
    unit.stopped = !recorder.Passed() && recorder.StopRequested();
    if (unit.stopped) {
        recorder.SetStopped(std::wstring(kUnitStoppedText));
    }
    // A unit that failed or was stopped is read back, so the line knows whether to rework or
    // scrap it; a unit that passed costs no read.
    OperationContext context{&log, {}, {}, {}};
    const OperationResult result = FinishOperation(
        target, recorder, context, std::span<const uint8_t>(target.Images().FileData));
    if (result.outcome) {
        unit.detail = ControllerOutcome(*result.outcome);
        unit.readBack = result.outcome;
    }
    unit.passed = result.passed;
    unit.resultId = result.id;
    unit.logWritten = result.logProblem.empty();
    unit.record = result.record;
    unit.recordOffset = result.recordOffset;
    return unit;
}

}  // namespace trelvik
