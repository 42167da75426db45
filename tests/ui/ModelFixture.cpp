#include "tests/ui/ModelFixture.h"

#include "ui/ControlIds.h"

#include <filesystem>

#include "core/Configuration.h"

namespace trelvik::testing {

void QueueView::Queue(WindowMessage message) {
    {
        std::lock_guard lock(mutex_);
        queue_.push_back({message.message, message.wParam, std::move(message.reply)});
    }
    posted_.notify_one();
}

// The new members are stored before any callback runs, so a callback that reads them back sees the
// new texts. The copy in `before` is what still allows comparing afterwards. Only device fields
// whose text really changed are reported.
void QueueView::ShowMembers(const MainDialogMembers& members) {
    const MainDialogMembers before = controls_;
    controls_ = members;
    for (IdentityField field : kIdentityFields) {
        if (onDeviceFieldChanged_ && before.device[field] != members.device[field]) {
            onDeviceFieldChanged_(field);
        }
    }
}

MainDialogMembers QueueView::TakeMembers() {
    return controls_;
}

void QueueView::ApplyUiState(const std::vector<ControlSetting>& settings) {
    state_ = settings;
}

// The condition is tested before the time, so a message already queued is returned even when the
// deadline has passed.
std::optional<PostedMessage> QueueView::Take(std::chrono::steady_clock::time_point deadline) {
    std::unique_lock lock(mutex_);
    if (!posted_.wait_until(lock, deadline, [this] { return !queue_.empty(); })) {
        return std::nullopt;
    }
    PostedMessage message = queue_.front();
    queue_.pop_front();
    return message;
}

void ModelFixture::TearDown() {
    // The callback goes first because it uses `model_`, which the next line destroys.
    view_.onDeviceFieldChanged_ = nullptr;
    model_.reset();
    OperatorFixture::TearDown();
}

void ModelFixture::OpenDialog(const BuildTargetInfo& target) {
    model_ = std::make_unique<MainDialogModel>(view_, target, g_pDevTypeInfo.get());
    // Connected before OnInitDialog, so that field changes made while the dialog initializes
    // already reach the model.
    view_.onDeviceFieldChanged_ = [this](IdentityField field) {
        model_->OnDeviceFieldChanged(field);
    };
    model_->OnInitDialog();
    const size_t from = taken_.size();
    ASSERT_TRUE(PumpUntil([this, from] {
        for (const PostedMessage& message : TakenSince(from)) {
            if (message.message == WM_WORKER_READY || message.message == WM_OP_FATAL) {
                return true;
            }
        }
        return false;
    })) << "the worker neither became ready nor failed";
}

bool ModelFixture::PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        std::optional<PostedMessage> message = view_.Take(deadline);
        if (!message) {
            return false;
        }
        taken_.push_back(*message);
        model_->OnMessage(message->message, message->wParam, message->reply);
    }
    return true;
}

bool ModelFixture::PumpUntilMessage(uint32_t message, std::chrono::milliseconds limit) {
    // Messages taken before this call do not count, so an earlier one with the same number cannot
    // end the wait.
    const size_t from = taken_.size();
    return PumpUntil(
        [&] {
            for (size_t i = from; i < taken_.size(); ++i) {
                if (taken_[i].message == message) {
                    return true;
                }
            }
            return false;
        },
        limit);
}

void ModelFixture::Type(IdentityField field, const std::wstring& text) {
    // The text must be in place before the model is told, as in a real edit control.
    view_.controls_.device[field] = text;
    model_->OnDeviceFieldChanged(field);
}

void ModelFixture::CloseAndWait() {
    Click(control::kCancel);
    ASSERT_TRUE(PumpUntil([this] { return view_.ended_ > 0; })) << "the window never ended";
}

// The reference points into the view's current state and may dangle after the next ApplyUiState.
// An unknown id fails the test but still returns a disabled placeholder, so the caller can go on.
const ControlSetting& ModelFixture::StateOf(int id) const {
    for (const ControlSetting& setting : view_.state_) {
        if (setting.id == id) {
            return setting;
        }
    }
    static const ControlSetting kNone{0, false, std::nullopt, std::nullopt};
    ADD_FAILURE() << "no state was set for control " << id;
    return kNone;
}

std::vector<PostedMessage> ModelFixture::TakenSince(size_t from) const {
    return {taken_.begin() + static_cast<std::ptrdiff_t>(from), taken_.end()};
}

std::vector<uint32_t> ModelFixture::MessageNumbersSince(size_t from) const {
    std::vector<uint32_t> numbers;
    for (size_t i = from; i < taken_.size(); ++i) {
        numbers.push_back(taken_[i].message);
    }
    return numbers;
}

}  // namespace trelvik::testing
