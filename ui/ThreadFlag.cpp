/*
 * Serialises the threads that set and read one stop value through a mutex.
 */
#include "ui/ThreadFlag.h"

void CThreadFlag::SetStopFlag(uint32_t value) {
    std::lock_guard lock(mutex_);
    stopFlag_ = value;
}

uint32_t CThreadFlag::GetStopFlag() const {
    std::lock_guard lock(mutex_);
    return stopFlag_;
}
