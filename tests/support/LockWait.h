// For the tests of what must wait for the production log's lock: another program's reservation,
// played by the test, holds it.
#pragma once

#include <functional>
#include <string>

namespace trelvik::testing {

// Takes the lock of the file at `path`, starts `action` on a thread, and gives it 500 ms. Then
// `whileHeld` runs (what the other program does before it lets the lock go), the lock goes, and
// the thread is joined. True when `action` had not ended while the lock was held; a broken
// action that does not wait ends at once, so the answer never depends on the machine's speed
// unless a stall outlasts the 500 ms.
bool WaitsForTheLock(const std::wstring& path, const std::function<void()>& action,
                     const std::function<void()>& whileHeld);

}  // namespace trelvik::testing
