// Stands in for the main dialog: records every posted message and answers the stop flag.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

#include "core/Notify.h"

namespace trelvik::testing {

struct PostedMessage {
    uint32_t message;
    uint32_t wParam;
    bool operator==(const PostedMessage&) const = default;
};

class RecordingDialog final : public MainDialogPort {
  public:
    // Installs itself as g_pMainDlg for its lifetime.
    RecordingDialog() { g_pMainDlg = this; }
    ~RecordingDialog() override { g_pMainDlg = nullptr; }
    RecordingDialog(const RecordingDialog&) = delete;
    RecordingDialog& operator=(const RecordingDialog&) = delete;

    void PostToDialog(uint32_t message, uint32_t wParam) override {
        std::lock_guard lock(mutex_);
        messages_.push_back({message, wParam});
        if (stopAfterMessages_ != 0 && messages_.size() >= stopAfterMessages_) {
            stop_ = true;
        }
    }
    bool ReadStopFlag() override { return stop_; }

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

  private:
    mutable std::mutex mutex_;
    std::vector<PostedMessage> messages_;
    std::atomic<bool> stop_{false};
    std::atomic<size_t> stopAfterMessages_{0};
};

}  // namespace trelvik::testing
