#include "line/LineStation.h"

#include "core/StringTable.h"
#include "core/TraceLog.h"
#include "platform/Text.h"

namespace trelvik {

std::wstring LineSpoolPathFor(const std::wstring& productionLogPath) {
    return productionLogPath + L".line-spool";
}

LineStation::LineStation(LineSettings settings, LineCredentials credentials, std::wstring spoolPath)
    : settings_(std::move(settings)),
      credentials_(std::move(credentials)),
      spool_(std::move(spoolPath)) {}

LineDatabase* LineStation::Database() {
    if (database_) {
        return database_.get();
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
        return nullptr;
    }
    problem_.clear();
    TraceWrite(scope,
               L"connected to " + platform::NativeToWide(std::string(database_->Dialect().name)));
    return database_.get();
}

ReserveProblem LineStation::Reserve(const ProductionLog& log, const SerialScheme&,
                                    const ProductionRecord& started,
                                    const std::function<bool(const std::wstring&)>& stamp,
                                    Reservation& reservation, std::wstring* reason,
                                    const std::function<void(const Reservation&)>& whileLocked) {
    auto refuse = [&](uint32_t id, std::wstring detail) {
        reservation.refusalId = id;
        if (reason != nullptr) {
            *reason = std::move(detail);
        }
        return ReserveProblem::Refused;
    };
    LineDatabase::ReserveAnswer answer;
    // A connection made before the database restarted is found lost on first use: one more try
    // on a new one.
    for (int attempt = 0; attempt < 2; ++attempt) {
        LineDatabase* database = Database();
        if (database == nullptr) {
            return refuse(ids::kLineUnreachable,
                          L"the line database cannot be reached (" + problem_ +
                              L"); nothing was written and no serial was used");
        }
        answer = database->ReserveSerial(scheme_, settings_.station);
        if (answer.outcome != LineDatabase::ReserveOutcome::Failed ||
            !answer.problem.ConnectionLost()) {
            break;
        }
        Drop();
    }
    switch (answer.outcome) {
        case LineDatabase::ReserveOutcome::Reserved:
            break;
        case LineDatabase::ReserveOutcome::UsedUp:
            return ReserveProblem::RangeUsedUp;
        case LineDatabase::ReserveOutcome::NoScheme:
            return refuse(ids::kLineSchemeRefused,
                          L"the line database holds no scheme " + scheme_ +
                              L" (run --line-init with this station's settings first)");
        case LineDatabase::ReserveOutcome::Failed:
            if (answer.problem.ConnectionLost()) {
                Drop();
            }
            return refuse(ids::kLineUnreachable, L"the line database refused the reservation (" +
                                                     answer.problem.Text() +
                                                     L"); nothing was written");
    }
    if (!stamp(answer.serial)) {
        // Never written to a controller, and never handed out again.
        if (LineDatabase* database = Database(); database != nullptr) {
            database->VoidSerial(scheme_, answer.serial);
        }
        return ReserveProblem::DoesNotFit;
    }
    ProductionRecord record = started;
    record.serial = answer.serial;
    record.outcome = outcome::kStarted;
    if (!log.Append(record, reason)) {
        if (LineDatabase* database = Database(); database != nullptr) {
            database->VoidSerial(scheme_, answer.serial);
        }
        return ReserveProblem::LogNotWritable;
    }
    reservation.serial = answer.serial;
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
