// A station on a line: its connection to the line database (made when first needed, made again
// after it was lost), the serial source that reserves each unit's serial there, and the mirror
// that sends every record of the production log there, or to the spool when it cannot.
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "line/LineDatabase.h"
#include "line/LineLease.h"
#include "line/LineSettings.h"
#include "line/LineSpool.h"
#include "production/ProductionLog.h"
#include "production/SerialScheme.h"

namespace trelvik {

// The spool's file beside the production log.
std::wstring LineSpoolPathFor(const std::wstring& productionLogPath);

class LineStation {
  public:
    // The spool and the lease lie beside the production log `logPath`.
    LineStation(LineSettings settings, LineCredentials credentials, const std::wstring& logPath);

    const LineSettings& Settings() const { return settings_; }
    const LineSpool& Spool() const { return spool_; }
    // The scheme the records' serials belong to.
    void SetScheme(std::wstring scheme) { scheme_ = std::move(scheme); }

    // The database, connected now if it was not; null when it cannot be reached (LastProblem
    // says why, secrets masked).
    LineDatabase* Database();
    // Forgets a connection that was lost; the next Database() makes a new one.
    void Drop() { database_.reset(); }
    const std::wstring& LastProblem() const { return problem_; }

    // The serial from the line: reserved in the database before `stamp` and before the started
    // record; a serial that `stamp` refuses is made void. With no database: Refused with 43052.
    ReserveProblem Reserve(const ProductionLog& log, const SerialScheme& scheme,
                           const ProductionRecord& started,
                           const std::function<bool(const std::wstring&)>& stamp,
                           Reservation& reservation, std::wstring* reason,
                           const std::function<void(const Reservation&)>& whileLocked);
    // A record for the line: uploaded after those that wait in the spool, or spooled.
    void Record(const ProductionRecord& record);

    // The job of "Job" as the line approved it. Asked of the database, and kept beside the log,
    // so that a station on a lease checks its image through an outage too. nullopt: no such
    // job (`unreachable` false), or the database cannot be asked and none was kept.
    std::optional<LineDatabase::Job> ApprovedJob(bool* unreachable);

    // The end of the station's shift: with nothing left in the spool, every serial still leased
    // to the station is made void (never handed out again) and the lease is emptied. How many
    // were made void; nullopt when the database could not be asked.
    std::optional<int64_t> ReturnLease();

  private:
    struct Taken {
        ReserveProblem problem = ReserveProblem::None;
        std::wstring serial;
        uint32_t refusalId = 0;
        std::wstring detail;
    };
    // A serial reserved for this unit now, in the database.
    Taken TakeReservedSerial();
    // A serial of the station's lease, the lease first topped up to "Serial Block" while the
    // database answers.
    Taken TakeLeasedSerial();
    Taken Refusal(const LineDatabase::ReserveAnswer& answer);

    LineSettings settings_;
    LineCredentials credentials_;
    LineSpool spool_;
    std::wstring leasePath_;
    std::wstring jobPath_;
    std::wstring scheme_;
    std::unique_ptr<LineDatabase> database_;
    std::wstring problem_;
    std::optional<std::chrono::steady_clock::time_point> lastFailedConnect_;
    static constexpr std::chrono::seconds kConnectRetryAfter{10};
};

// The production log's mirror for a station on a line.
class LineMirror final : public RecordMirror {
  public:
    explicit LineMirror(std::shared_ptr<LineStation> station) : station_(std::move(station)) {}
    void Mirror(const ProductionRecord& record) const override { station_->Record(record); }

  private:
    std::shared_ptr<LineStation> station_;
};

}  // namespace trelvik
