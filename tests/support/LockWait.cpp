#include "tests/support/LockWait.h"

#include <atomic>
#include <chrono>
#include <memory>
#include <stdexcept>
#include <thread>

#include "platform/Files.h"

namespace trelvik::testing {

bool WaitsForTheLock(const std::wstring& path, const std::function<void()>& action,
                     const std::function<void()>& whileHeld) {
    std::unique_ptr<platform::LockedAppendFile> held = platform::OpenLockedAppendFile(path);
    if (!held) {
        throw std::runtime_error("the log's lock could not be taken");
    }
    std::atomic<bool> ended = false;
    std::thread running([&] {
        action();
        ended = true;
    });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
    while (!ended && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    const bool waited = !ended;
    whileHeld();
    held.reset();
    running.join();
    return waited;
}

}  // namespace trelvik::testing
