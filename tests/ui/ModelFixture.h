// The main dialog's model over a queue instead of a window, bound to the simulated card reader:
// the test thread plays the window's thread and takes the queued messages in order.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "core/Messages.h"
#include "core/Reports.h"
#include "targets/DevTypeInfo.h"
#include "tests/support/OperatorFixture.h"
#include "tests/support/RecordingDialog.h"
#include "ui/MainDialogModel.h"
#include "ui/OperatorPrompts.h"

namespace trelvik::testing {

// Records what the model asks of its window; the queue is the window's message queue.
class QueueView final : public MainDialogView {
  public:
    void Queue(WindowMessage message) override;
    void ShowMembers(const MainDialogMembers& members) override;
    MainDialogMembers TakeMembers() override;
    void ApplyUiState(const std::vector<ControlSetting>& settings) override;
    void ApplyLayout(const WindowLayout& layout) override { layout_ = layout; }
    void SetProgress(uint32_t position) override { progress_ = position; }
    void SetDetailChecked(bool checked) override { detailChecked_ = checked; }
    void FocusDownload() override { ++downloadFocused_; }
    void FocusControl(int id) override { focused_ = id; }
    void SetDeviceGroupLabel(const std::wstring& label) override { deviceGroupLabel_ = label; }
    void ShowClosing() override { ++closingShown_; }
    void EndDialog() override { ++ended_; }
    DetailDialogView* NewDetailDialog() override { return detailToMake_; }
    void DestroyDetailDialog() override { ++detailDestroyed_; }
    // Records the menu and answers with `recentChoice_` (nothing: dismissed).
    std::optional<size_t> ShowRecentFilesMenu(
        const std::vector<RecentMenuEntry>& entries) override {
        recentMenus_.push_back(entries);
        return recentChoice_;
    }

    // Takes the next queued message, waiting at most until the deadline.
    std::optional<PostedMessage> Take(std::chrono::steady_clock::time_point deadline);

    // Like the toolkit, showing new texts raises the edits' change notifications; this is
    // where they go.
    std::function<void(IdentityField)> onDeviceFieldChanged_;
    // What the controls hold: shown members, then whatever the "operator" typed.
    MainDialogMembers controls_;
    std::vector<ControlSetting> state_;
    std::optional<WindowLayout> layout_;
    uint32_t progress_ = 0;
    bool detailChecked_ = false;
    int downloadFocused_ = 0;
    int focused_ = 0;
    std::wstring deviceGroupLabel_;
    int closingShown_ = 0;
    int ended_ = 0;
    // What NewDetailDialog hands the model; none unless a test sets it.
    DetailDialogView* detailToMake_ = nullptr;
    int detailDestroyed_ = 0;
    std::vector<std::vector<RecentMenuEntry>> recentMenus_;
    std::optional<size_t> recentChoice_;

  private:
    std::mutex mutex_;
    std::condition_variable posted_;
    std::deque<PostedMessage> queue_;
};

// Stands in for the detail dialog and records what the main dialog posts to it.
class RecordingDetail final : public DetailDialogView {
  public:
    // Installs itself, unless the model is to make it.
    explicit RecordingDetail(bool install = true) {
        if (install) {
            g_pDetailDlg = this;
        }
    }
    ~RecordingDetail() override {
        if (g_pDetailDlg == this) {
            g_pDetailDlg = nullptr;
        }
    }
    RecordingDetail(const RecordingDetail&) = delete;
    RecordingDetail& operator=(const RecordingDetail&) = delete;
    void MakeWindow() override { ++windowsMade_; }
    void PostToDetail(uint32_t message, uint32_t wParam) override {
        posted_.push_back({message, wParam});
    }
    void SetUiState(uint32_t deviceBusy, uint32_t fileBusy) override {
        states_.push_back({deviceBusy, fileBusy});
    }
    void ShowBeside() override { ++shown_; }
    // The dialog's own model is not part of these tests.
    void ApplyTitle(const std::wstring&) override {}
    void FocusSave() override {}
    void InitHexView() override {}
    void ShowHexText(const std::wstring&) override {}
    void PostHexLineDown() override {}
    void EnableButtons(bool, bool) override {}
    void EnableDialog(bool) override {}
    void ShowDialog(bool) override {}
    void FocusDialog() override {}
    bool HasPage2() const override { return false; }
    void LoadPagesBinaryInfo() override {}
    void ShowPageMembers() override {}
    void EnablePage1(uint32_t, uint32_t) override {}
    void EnablePage2(uint32_t, uint32_t) override {}
    void EnablePage2Window(bool) override {}

    std::vector<PostedMessage> posted_;
    std::vector<std::pair<uint32_t, uint32_t>> states_;
    int shown_ = 0;
    int windowsMade_ = 0;
};

class ModelFixture : public OperatorFixture {
  protected:
    void TearDown() override;

    // A fresh fixture with this scenario and the model of FLASH on USB, opened on it.
    void Open(std::string_view scenario = kOneController) {
        StartFixture(scenario, kTargetFlashUsb);
        OpenDialog(kFlashUsb);
    }
    // Makes the model and runs its initialisation; then takes messages until the worker is
    // ready or failed.
    void OpenDialog(const BuildTargetInfo& target);
    // Takes queued messages into the model until the condition holds (checked after each) or
    // the deadline passes; false on the deadline.
    bool PumpUntil(const std::function<bool()>& done,
                   std::chrono::milliseconds limit = std::chrono::seconds(20));
    // Takes messages until one of this number has been handled.
    bool PumpUntilMessage(uint32_t message,
                          std::chrono::milliseconds limit = std::chrono::seconds(20));
    // Clicks a button.
    void Click(int id) { model_->OnCommand(id); }
    // The operator types a new text into a device field.
    void Type(IdentityField field, const std::wstring& text);
    // Closes the window and takes messages until the modal run ends.
    void CloseAndWait();

    // The state the model last set for a control.
    const ControlSetting& StateOf(int id) const;
    // The messages the model took, in order, from the given index on.
    std::vector<PostedMessage> TakenSince(size_t from) const;
    std::vector<uint32_t> MessageNumbersSince(size_t from) const;

    QueueView view_;
    std::unique_ptr<MainDialogModel> model_;
    std::vector<PostedMessage> taken_;
};

}  // namespace trelvik::testing
