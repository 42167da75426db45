// Stands in for a window: records every report and answer it is sent and answers the stop flag.
// A target it watches reports to it until it goes.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <utility>
#include <vector>

#include "core/Reports.h"
#include "operations/KxThread.h"

namespace trelvik::testing {

struct PostedMessage {
    uint32_t message;
    uint32_t wParam;
    // The worker's answer, where the message carries one; compared by the tests that read it.
    WorkerReply reply = {};
    bool operator==(const PostedMessage& other) const {
        return message == other.message && wParam == other.wParam;
    }
};

class RecordingDialog final : public WorkerClient {
  public:
    RecordingDialog() = default;
    ~RecordingDialog() override { Unwatch(); }
    RecordingDialog(const RecordingDialog&) = delete;
    RecordingDialog& operator=(const RecordingDialog&) = delete;

    // `target` (a target object or a device flow) reports here until this recorder goes.
    template <class Target>
    void Watch(Target& target) {
        Reports& before = target.Reporter();
        target.ReportTo(*this);
        unwatch_ = [&target, &before] { target.ReportTo(before); };
    }
    // The watched target reports where it did before; for a target that goes first.
    void Unwatch() {
        if (unwatch_) {
            std::exchange(unwatch_, {})();
        }
    }

    void Post(uint32_t message, uint32_t wParam) override { Record({message, wParam, {}}); }
    void Reply(uint32_t message, uint32_t wParam, WorkerReply reply) override {
        Record({message, wParam, std::move(reply)});
    }
    bool StopRequested() override { return stop_; }

    void SetStop(bool stop) { stop_ = stop; }
    // Raises the stop flag once this many messages have been posted (0 = never).
    void StopAfterMessages(size_t count) { stopAfterMessages_ = count; }

    std::vector<PostedMessage> Messages() const {
        std::lock_guard lock(mutex_);
        return messages_;
    }
    // The wParams of every message of one number, in order.
    std::vector<uint32_t> ValuesOf(uint32_t message) const {
        std::lock_guard lock(mutex_);
        std::vector<uint32_t> values;
        for (const PostedMessage& posted : messages_) {
            if (posted.message == message) {
                values.push_back(posted.wParam);
            }
        }
        return values;
    }
    // The answer of the last message of this number; nothing when none came.
    WorkerReply LastReplyOf(uint32_t message) const {
        std::lock_guard lock(mutex_);
        for (auto posted = messages_.rbegin(); posted != messages_.rend(); ++posted) {
            if (posted->message == message) {
                return posted->reply;
            }
        }
        return {};
    }

  private:
    void Record(PostedMessage posted) {
        std::lock_guard lock(mutex_);
        messages_.push_back(std::move(posted));
        if (stopAfterMessages_ != 0 && messages_.size() >= stopAfterMessages_) {
            stop_ = true;
        }
    }

    mutable std::mutex mutex_;
    std::vector<PostedMessage> messages_;
    std::atomic<bool> stop_{false};
    std::atomic<size_t> stopAfterMessages_{0};
    std::function<void()> unwatch_;
};

}  // namespace trelvik::testing
