// A FLASH/USB target bound to the simulated card reader, with the waits recorded instead of
// slept and, when asked, a recording stand-in for the main dialog.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/Reports.h"
#include "device/RebindDriver.h"
#include "platform/Seams.h"
#include "targets/DevTypeInfo.h"
#include "targets/Targets.h"
#include "tests/support/RecordingDialog.h"
#include "tests/support/RecordingSleeper.h"
#include "tests/support/SimFixture.h"

namespace trelvik::testing {

enum class Operation { Read, Erase, Update, Download };

class FlashBenchFixture : public ::testing::Test {
  protected:
    void TearDown() override {
        target_.FreeKxLib();
        g_pSystemServices.reset();
        dialog_.reset();
        platform::SetExecutableFolderForTesting(std::nullopt);
        g_dwErrorCode = 0;
    }

    // A fresh simulator with this scenario, the library bound, the journal empty.
    void Start(std::string_view scenario, bool withDialog = true) {
        sim_.emplace(scenario);
        // The program's folder is the build's output folder: the library and the driver tool.
        platform::SetExecutableFolderForTesting(SimFixture::WideBinFolder());
        dialog_.reset();
        if (withDialog) {
            dialog_ = std::make_unique<RecordingDialog>();
            dialog_->Watch(target_);
        }
        g_dwErrorCode = 0;
        // What this system is, as the program learns it at start.
        CreateSystemServices();
        ASSERT_TRUE(target_.LoadKxLib());
        ASSERT_TRUE(target_.LoadKxFun());
        // The simulator makes its memories at the first call; tests compare against them.
        target_.CountUsbDevices();
        sim_->ClearJournal();
    }

    // Runs one operation; Update writes `image` as the edited image, Download as the file's.
    uint32_t Run(Operation operation, const std::vector<uint8_t>& image);

    std::vector<uint8_t> Flash() const { return sim_->Memory(0, "flash"); }
    std::vector<uint32_t> Progress() const { return dialog_->ValuesOf(WM_PROGRESS); }
    std::vector<uint32_t> Failures() const { return dialog_->ValuesOf(WM_OP_FAILED); }
    std::vector<uint32_t> Successes() const { return dialog_->ValuesOf(WM_OP_SUCCEEDED); }
    std::vector<JournalRecord> Calls(std::string_view name) const { return sim_->Journal(name); }
    // The names of the journal's calls, in order, leaving out the ones every operation makes
    // while counting, opening and asking for status.
    std::vector<std::string> FlowCalls() const;
    // Addresses of the calls of one entry point, in order.
    std::vector<uint64_t> Addresses(std::string_view name) const;

    std::optional<SimFixture> sim_;
    RecordingSleeper sleeper_;
    std::unique_ptr<RecordingDialog> dialog_;
    CFlashInfo_USB target_;
};

// An image of `size` bytes with code-like content and a signed record block at `recordAt`.
std::vector<uint8_t> MakeFlashImage(size_t size, size_t recordAt, uint8_t seed);

}  // namespace trelvik::testing
