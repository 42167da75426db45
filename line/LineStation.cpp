#include "line/LineStation.h"

#include <span>

#include "core/StringTable.h"
#include "core/TraceLog.h"
#include "platform/Files.h"
#include "platform/Text.h"

namespace trelvik {

std::wstring LineSpoolPathFor(const std::wstring& productionLogPath) {
    return productionLogPath + L".line-spool";
}

LineStation::LineStation(LineSettings settings, LineCredentials credentials,
                         const std::wstring& logPath)
    : settings_(std::move(settings)),
      credentials_(std::move(credentials)),
      spool_(LineSpoolPathFor(logPath)),
      leasePath_(LineLeasePathFor(logPath)),
      jobPath_(logPath + L".line-job") {}

LineDatabase* LineStation::Database() {
    if (database_) {
        return database_.get();
    }
    // A server that does not answer holds each attempt for the login time-out: after one that
    // failed, the unit's refusal and its records go on without waiting for another.
    const auto now = std::chrono::steady_clock::now();
    if (lastFailedConnect_ && now - *lastFailedConnect_ < kConnectRetryAfter) {
        return nullptr;
    }
    CTraceScope scope(L"LineStation::Database", kTraceDevice);
    // The connection string as the trace shows it: every password masked, and where the password
    // came from, never what it is.
    TraceWrite(scope,
               L"connecting to " +
                   platform::AnsiToWide(MaskedConnectionString(credentials_.connectionString)) +
                   L", password from " + credentials_.passwordSource);
    database_ = LineDatabase::Open(credentials_, &problem_);
    if (!database_) {
        TraceWrite(scope, L"not connected: " + problem_);
        lastFailedConnect_ = now;
        return nullptr;
    }
    lastFailedConnect_.reset();
    problem_.clear();
    TraceWrite(scope,
               L"connected to " + platform::NativeToWide(std::string(database_->Dialect().name)));
    return database_.get();
}

LineStation::Taken LineStation::Refusal(const LineDatabase::ReserveAnswer& answer) {
    switch (answer.outcome) {
        case LineDatabase::ReserveOutcome::Reserved:
            break;
        case LineDatabase::ReserveOutcome::UsedUp:
            return {ReserveProblem::RangeUsedUp, {}, 0, {}};
        case LineDatabase::ReserveOutcome::NoScheme:
            return {ReserveProblem::Refused,
                    {},
                    ids::kLineSchemeRefused,
                    L"the line database holds no scheme " + scheme_ +
                        L" (run --line-init with this station's settings first)"};
        case LineDatabase::ReserveOutcome::Failed:
            if (answer.problem.ConnectionLost()) {
                Drop();
            }
            return {ReserveProblem::Refused,
                    {},
                    ids::kLineUnreachable,
                    L"the line database refused the reservation (" + answer.problem.Text() +
                        L"); nothing was written"};
    }
    return {ReserveProblem::None, answer.serial, 0, {}};
}

LineStation::Taken LineStation::TakeReservedSerial() {
    LineDatabase::ReserveAnswer answer;
    // A connection made before the database restarted is found lost on first use: one more try
    // on a new one.
    for (int attempt = 0; attempt < 2; ++attempt) {
        LineDatabase* database = Database();
        if (database == nullptr) {
            return {ReserveProblem::Refused,
                    {},
                    ids::kLineUnreachable,
                    L"the line database cannot be reached (" + problem_ +
                        L"); nothing was written and no serial was used"};
        }
        answer = database->ReserveSerial(scheme_, settings_.station);
        if (answer.outcome != LineDatabase::ReserveOutcome::Failed ||
            !answer.problem.ConnectionLost()) {
            break;
        }
        Drop();
    }
    return Refusal(answer);
}

LineStation::Taken LineStation::TakeLeasedSerial() {
    std::wstring reason;
    const std::unique_ptr<LineLease> lease = LineLease::Open(leasePath_, &reason);
    if (!lease) {
        return {ReserveProblem::LogNotWritable, {}, 0, leasePath_ + L": " + reason};
    }
    std::vector<std::wstring> serials = lease->Serials(scheme_);
    std::optional<Taken> refusal;
    if (LineDatabase* database = Database(); database != nullptr) {
        while (serials.size() < settings_.serialBlock) {
            const LineDatabase::ReserveAnswer answer =
                database->ReserveSerial(scheme_, settings_.station, serial_state::kLeased);
            if (answer.outcome != LineDatabase::ReserveOutcome::Reserved) {
                refusal = Refusal(answer);
                break;
            }
            serials.push_back(answer.serial);
            // Kept at once: a kill after this leaves the serial in the lease, not lost.
            if (!lease->Keep(scheme_, serials)) {
                return {ReserveProblem::LogNotWritable,
                        {},
                        0,
                        leasePath_ + L": the lease cannot be written"};
            }
        }
    }
    if (serials.empty()) {
        if (refusal) {
            return *refusal;
        }
        return {ReserveProblem::Refused,
                {},
                ids::kLineUnreachable,
                L"the line database cannot be reached (" + problem_ +
                    L") and the station's lease is used up; nothing was written"};
    }
    const std::wstring serial = serials.front();
    serials.erase(serials.begin());
    if (!lease->Keep(scheme_, serials)) {
        return {
            ReserveProblem::LogNotWritable, {}, 0, leasePath_ + L": the lease cannot be written"};
    }
    return {ReserveProblem::None, serial, 0, {}};
}

ReserveProblem LineStation::Reserve(const ProductionLog& log, const SerialScheme&,
                                    const ProductionRecord& started,
                                    const std::function<bool(const std::wstring&)>& stamp,
                                    Reservation& reservation, std::wstring* reason,
                                    const std::function<void(const Reservation&)>& whileLocked) {
    const Taken taken = settings_.serialBlock > 0 ? TakeLeasedSerial() : TakeReservedSerial();
    if (taken.problem != ReserveProblem::None) {
        reservation.refusalId = taken.refusalId;
        if (reason != nullptr) {
            *reason = taken.detail;
        }
        return taken.problem;
    }
    const std::wstring& serial = taken.serial;
    if (!stamp(serial)) {
        // Never written to a controller, and never handed out again; a leased one that cannot
        // be made void now is made void with the rest of the lease.
        if (LineDatabase* database = Database(); database != nullptr) {
            database->VoidSerial(scheme_, serial);
        }
        return ReserveProblem::DoesNotFit;
    }
    ProductionRecord record = started;
    record.serial = serial;
    record.outcome = outcome::kStarted;
    if (!log.Append(record, reason)) {
        if (LineDatabase* database = Database(); database != nullptr) {
            database->VoidSerial(scheme_, serial);
        }
        return ReserveProblem::LogNotWritable;
    }
    reservation.serial = serial;
    reservation.peekAfter = {};
    if (whileLocked) {
        whileLocked(reservation);
    }
    return ReserveProblem::None;
}

void LineStation::Record(const ProductionRecord& record) {
    LineRecord line{NewRecordId(), settings_.job, scheme_, record};
    // The line knows the station by its "Station" name; the local log keeps the host's.
    line.record.station = settings_.station;
    CTraceScope scope(L"LineStation::Record", kTraceDevice);
    // Records go up in the order they were made: while some wait in the spool, a new one waits
    // behind them.
    if (spool_.Waiting().empty()) {
        if (LineDatabase* database = Database(); database != nullptr) {
            const SqlResult uploaded = database->Upload(line);
            if (uploaded.ok) {
                return;
            }
            TraceWrite(scope, L"upload failed: " + uploaded.problem.Text());
            if (uploaded.problem.ConnectionLost()) {
                Drop();
            }
        }
    }
    std::wstring reason;
    if (!spool_.Add(line, &reason)) {
        // The record is in the production log still; the line's copy of it is what is lost.
        TraceWrite(scope, L"the spool " + spool_.Path() + L" cannot be written: " + reason);
        return;
    }
    if (LineDatabase* database = Database(); database != nullptr) {
        const LineSpool::Drained drained = spool_.Drain(database);
        if (drained.connectionLost) {
            Drop();
        }
    }
}

}  // namespace trelvik

namespace trelvik {

std::optional<LineDatabase::Job> LineStation::ApprovedJob(bool* unreachable) {
    *unreachable = false;
    if (LineDatabase* database = Database(); database != nullptr) {
        SqlProblem problem;
        std::optional<LineDatabase::Job> job = database->FindJob(settings_.job, &problem);
        if (problem.state.empty()) {
            std::string kept;
            if (job) {
                kept = CsvField(settings_.job) + "," +
                       CsvField(platform::NativeToWide(job->sha256)) + "," +
                       std::to_string(job->size) + "," + CsvField(job->target) + "," +
                       CsvField(job->scheme) + "\r\n";
            }
            // Without it an outage refuses the units that the database would have let through:
            // nothing is lost but time.
            platform::ReplaceFileAtomically(
                jobPath_, std::span(reinterpret_cast<const uint8_t*>(kept.data()), kept.size()));
            return job;
        }
        if (problem.ConnectionLost()) {
            Drop();
        }
    }
    *unreachable = true;
    const std::optional<std::string> text = platform::ReadWholeFile(jobPath_);
    for (const std::vector<std::string>& fields : ParseCsv(text.value_or(""))) {
        if (fields.size() == 5 && platform::NativeToWide(fields[0]) == settings_.job) {
            const std::optional<uint64_t> size =
                ParseSettingNumber(platform::NativeToWide(fields[2]));
            return LineDatabase::Job{fields[1], static_cast<int64_t>(size.value_or(0)),
                                     platform::NativeToWide(fields[3]),
                                     platform::NativeToWide(fields[4])};
        }
    }
    return std::nullopt;
}

std::optional<int64_t> LineStation::ReturnLease() {
    std::wstring reason;
    const std::unique_ptr<LineLease> lease = LineLease::Open(leasePath_, &reason);
    LineDatabase* database = Database();
    if (!lease || database == nullptr) {
        return std::nullopt;
    }
    // Also the serials a killed run took from the lease but never recorded: the station's every
    // leased serial, not only those the file still holds.
    const std::optional<int64_t> voided = database->VoidLeases(scheme_, settings_.station);
    if (voided) {
        lease->Keep(scheme_, {});
    }
    return voided;
}

}  // namespace trelvik
