// Replaces the program's sleeper for a test: every wait returns at once and is remembered.
#pragma once

#include <chrono>
#include <mutex>
#include <vector>

#include "platform/Seams.h"

namespace trelvik::testing {

class RecordingSleeper final : public platform::Sleeper {
  public:
    RecordingSleeper() { platform::SetSleeper(this); }
    ~RecordingSleeper() override { platform::SetSleeper(nullptr); }
    RecordingSleeper(const RecordingSleeper&) = delete;
    RecordingSleeper& operator=(const RecordingSleeper&) = delete;

    void Sleep(std::chrono::milliseconds duration) override {
        std::lock_guard lock(mutex_);
        waits_.push_back(duration.count());
    }
    // The waits in milliseconds, in order.
    std::vector<long long> Waits() const {
        std::lock_guard lock(mutex_);
        return waits_;
    }

  private:
    mutable std::mutex mutex_;
    std::vector<long long> waits_;
};

}  // namespace trelvik::testing
