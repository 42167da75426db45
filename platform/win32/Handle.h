// Owns one Windows handle; shared by the win32 host files only.
#pragma once

#include <windows.h>

namespace trelvik::platform::win32 {

class Handle {
  public:
    Handle() = default;
    explicit Handle(HANDLE handle) : handle_(handle) {}
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    ~Handle() {
        if (valid()) {
            CloseHandle(handle_);
        }
    }
    HANDLE get() const { return handle_; }
    // Takes another handle, closing the one held.
    void reset(HANDLE handle) {
        if (valid()) {
            CloseHandle(handle_);
        }
        handle_ = handle;
    }
    // Hands the handle to a new owner, which closes it.
    HANDLE release() {
        HANDLE handle = handle_;
        handle_ = INVALID_HANDLE_VALUE;
        return handle;
    }
    // CreateFileW fails with INVALID_HANDLE_VALUE, CreateProcessW's handles are never that, and
    // null is never a handle either.
    bool valid() const { return handle_ != nullptr && handle_ != INVALID_HANDLE_VALUE; }

  private:
    HANDLE handle_ = INVALID_HANDLE_VALUE;
};

}  // namespace trelvik::platform::win32
