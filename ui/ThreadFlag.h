// The operator's stop flag: set by the window when the operator cancels or closes, read by the
// long flows between device transfers on the worker thread.
#pragma once

#include <cstdint>
#include <mutex>

class CThreadFlag {
  public:
    // Both take the mutex for the one read or write, never longer.
    void SetStopFlag(uint32_t value);
    uint32_t GetStopFlag() const;

  private:
    mutable std::mutex mutex_;
    uint32_t stopFlag_ = 0;
};
