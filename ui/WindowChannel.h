// A window's end of the worker's traffic. What the worker reports or answers for the requests of
// one window goes into that window's own queue, and the window's thread takes it from there. The
// channel is shared with the requests still queued or running, so a window that goes before its
// answers leaves nothing dangling: after Close they go to an heir, or nowhere.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>

#include "operations/KxThread.h"

namespace trelvik {

// A message of a window's queue: its number, its word and, from the worker, the answer it carries.
struct WindowMessage {
    uint32_t message = 0;
    uint32_t wParam = 0;
    WorkerReply reply = {};
};

// What a window's model gives its channel.
class ChannelEnd {
  public:
    virtual ~ChannelEnd() = default;
    // Queues a message to the window, on any thread; never waits for the window.
    virtual void Queue(WindowMessage message) = 0;
    // The operator's stop flag, read under its mutex.
    virtual bool ReadStopFlag() = 0;
};

class WindowChannel final : public WorkerClient {
  public:
    explicit WindowChannel(ChannelEnd& end) : end_(&end) {}

    void Post(uint32_t message, uint32_t wParam) override { Queue({message, wParam, {}}); }
    void Reply(uint32_t message, uint32_t wParam, WorkerReply reply) override {
        Queue({message, wParam, std::move(reply)});
    }
    bool StopRequested() override {
        std::lock_guard lock(mutex_);
        return end_ != nullptr && end_->ReadStopFlag();
    }
    // From now on the messages go to `heir` (null: they are dropped). Called on the window's
    // thread when the window goes; waits for a message being queued.
    void Close(ChannelEnd* heir = nullptr) {
        std::lock_guard lock(mutex_);
        end_ = heir;
    }

  private:
    void Queue(WindowMessage message) {
        std::lock_guard lock(mutex_);
        if (end_ != nullptr) {
            end_->Queue(std::move(message));
        }
    }

    std::mutex mutex_;
    ChannelEnd* end_;
};

}  // namespace trelvik
