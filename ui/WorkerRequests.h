// The main dialog's bookkeeping of what it asked of the worker: which request runs, whether the
// worker still starts, which station request runs, and from that who owns the images. On EFUSE
// it also keeps what the fuses are known to hold, which decides the burn question of the next
// write. Plain state: the dialog tells it what it posted and what came back.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "targets/MpConfig.h"

namespace trelvik {

// True for the messages that may be a request's last report.
bool IsWorkerReport(uint32_t message);

class WorkerRequests {
  public:
    // efuse: the build writes fuses, so the fuses the controller holds are worth knowing.
    explicit WorkerRequests(bool efuse) : efuse_(efuse) {}

    // The worker was started: until its first message it binds the library and prepares the
    // images.
    void WorkerStarted() { workerStarting_ = true; }
    // WM_WORKER_READY or WM_OP_FATAL during the start: the start is over, and only the first
    // makes the worker ready for requests.
    void WorkerStartEnded(bool ready);

    // The window posted `request` (a WM_THREAD_ message).
    void Posted(uint32_t request);
    // A report of the worker. Ends the request in flight when `message` is its last report;
    // the images are those the report left (null without a target object).
    void Note(uint32_t message, const CMpConfig* images);

    // The station posted `request`; its single report ends it.
    void PostedForStation(uint32_t request) { stationRequest_ = request; }
    void StationReported() { stationRequest_ = 0; }
    // The station asked for a peek of its next serial. A peek reads the production log alone:
    // it owns neither the images nor the controller, and a request of the window posted
    // meanwhile only waits behind it in the queue.
    void PostedPeek() { ++peeksInFlight_; }
    // A peek's answer came: true when no newer peek is queued, as only the newest answer is
    // worth showing (an older one may have read older settings).
    bool PeekAnswered();
    bool PeekInFlight() const { return peeksInFlight_ > 0; }

    // The request in flight, 0 when none; true from a request's posting to its last report.
    uint32_t InFlight() const { return inFlight_; }
    // The request in flight (or the last one) reported success.
    bool Succeeded() const { return succeeded_; }
    bool WorkerReady() const { return workerReady_; }
    bool WorkerStarting() const { return workerStarting_; }
    uint32_t StationRequest() const { return stationRequest_; }
    // The worker prepares or works on the images: the window neither reads nor edits them.
    bool WorkerOwnsImages() const {
        return inFlight_ != 0 || workerStarting_ || stationRequest_ != 0;
    }
    // A request of the window may be posted now (behind a station peek, it waits in the queue).
    bool Idle() const { return workerReady_ && !workerStarting_ && inFlight_ == 0; }
    // EFUSE: the fuses as last read or written in this window; nothing when unknown.
    std::optional<std::span<const uint8_t>> KnownFuses() const;

  private:
    bool efuse_;
    bool workerStarting_ = false;
    bool workerReady_ = false;
    uint32_t inFlight_ = 0;
    bool succeeded_ = false;
    uint32_t stationRequest_ = 0;
    int peeksInFlight_ = 0;
    std::optional<std::vector<uint8_t>> knownFuses_;
};

}  // namespace trelvik
