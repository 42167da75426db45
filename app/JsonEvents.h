// The command line's machine-readable events (--json): one JSON object a line on standard output,
// each with an "event" key. A station that runs the program as a child reads them.
#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/Reports.h"

namespace trelvik::json {

// `text` as a JSON string, quotes included. Only ASCII comes out: '"', '\' and the control
// characters are escaped, and every character beyond ASCII is written as \uXXXX (a pair of them
// beyond U+FFFF), so the line reads the same through any console code page. A surrogate without
// its partner (a byte of a file name that was no UTF-8) becomes \ufffd: JSON text must be
// Unicode.
std::string Quote(std::wstring_view text);

// One event: {"event":"<name>", then the members in the order added}.
class Event {
  public:
    explicit Event(std::string_view name);
    Event& Text(std::string_view key, std::wstring_view value);
    // null when there is no value.
    Event& TextOrNull(std::string_view key, const std::optional<std::wstring>& value);
    Event& Number(std::string_view key, uint64_t value);
    Event& NumberOrNull(std::string_view key, const std::optional<uint64_t>& value);
    Event& Flag(std::string_view key, bool value);
    // The whole object, without a line end.
    std::string Finish() const { return text_ + "}"; }

  private:
    void Key(std::string_view key);

    std::string text_;
};

// Writes one event as a line on standard output, at once (a reader waits for each).
void Write(const Event& event);

// A --json run's stop, from whoever started it: from the first call on, a thread reads standard
// input, and a line "stop" sets the flag; so does the end of the input when it is a pipe (the
// station that holds its other end went away). A file or the null device as input stops nothing.
// The thread lives as long as the process; the flag is the same on every call.
const std::atomic<bool>& ListenForStop();

// The command line's sink with --json: the command line's rule (a failure is the exit status),
// and, when `events` is set, every progress report goes out as {"event":"progress","percent":N};
// a percent repeated at once is written once. With `stop`, a set flag asks the operation to stop
// between two transfers, as the window's Cancel does.
class ProgressEvents final : public Reports {
  public:
    explicit ProgressEvents(bool events, const std::atomic<bool>* stop = nullptr)
        : events_(events), stop_(stop) {}
    void Post(uint32_t message, uint32_t wParam) override;
    bool StopRequested() override {
        return (stop_ != nullptr && stop_->load()) || rule_.StopRequested();
    }

  private:
    CommandLineReports rule_;
    bool events_;
    const std::atomic<bool>* stop_;
    uint32_t lastPercent_ = UINT32_MAX;
};

}  // namespace trelvik::json
