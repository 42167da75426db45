#include "ui/ChildRun.h"

namespace trelvik {

namespace {

using namespace std::chrono_literals;

// A child whose output has ended exits at once; one that closed its output and lingers is ended
// rather than left to hold a slot.
constexpr auto kEndAfterOutput = 10s;

}  // namespace

ChildRun::ChildRun(const std::vector<std::wstring>& argv, platform::ChildOptions options)
    : child_(platform::StartChild(argv, options)), started_(std::chrono::steady_clock::now()) {
    if (child_) {
        reader_ = std::thread([this] { ReadUntilEnd(); });
    }
}

ChildRun::~ChildRun() {
    if (child_) {
        // The reader waits in a read that only the child's end finishes.
        child_->Kill();
        reader_.join();
    }
}

void ChildRun::ReadUntilEnd() {
    while (std::optional<std::string> line = child_->ReadLine()) {
        std::lock_guard lock(mutex_);
        lines_.push_back(std::move(*line));
    }
    std::optional<int> status = child_->Wait(kEndAfterOutput);
    if (!status) {
        child_->Kill();
        status = child_->Wait(kEndAfterOutput);
    }
    std::lock_guard lock(mutex_);
    status_ = status;
    ended_ = true;
    endedAt_ = std::chrono::steady_clock::now();
}

std::vector<std::string> ChildRun::TakeLines() {
    std::lock_guard lock(mutex_);
    std::vector<std::string> taken;
    taken.swap(lines_);
    return taken;
}

bool ChildRun::Ended() const {
    std::lock_guard lock(mutex_);
    return ended_ || !child_;
}

std::optional<int> ChildRun::ExitStatus() const {
    std::lock_guard lock(mutex_);
    return status_;
}

std::chrono::steady_clock::time_point ChildRun::EndTime() const {
    std::lock_guard lock(mutex_);
    return ended_ ? endedAt_ : started_;
}

void ChildRun::AskToStop() {
    if (child_) {
        child_->WriteLine("stop");
    }
}

void ChildRun::Kill() {
    if (child_) {
        child_->Kill();
    }
}

bool ChildRun::WaitForEnd(std::chrono::milliseconds limit) const {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!Ended()) {
        if (std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        std::this_thread::sleep_for(2ms);
    }
    return true;
}

}  // namespace trelvik
