// The main dialog's model against the simulated card reader, over a queue instead of a window:
// the helpers its tests share.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <set>
#include <thread>

#include "core/BuildTarget.h"
#include "core/Configuration.h"
#include "core/StringTable.h"
#include "platform/Files.h"
#include "platform/Library.h"
#include "platform/Seams.h"
#include "platform/Text.h"
#include "production/ProductionLog.h"
#include "tests/support/ForeignLibrary.h"
#include "tests/support/LockWait.h"
#include "tests/support/TraceLogTesting.h"
#include "tests/ui/ModelFixture.h"
#include "ui/ControlIds.h"

namespace trelvik::testing {

using Messages = std::vector<PostedMessage>;

// Slow enough that the operator can act while the flash is read (16 blocks).
inline constexpr const char* kSlowController = "controller usb-stor\nlatency VSReadFlash2 ms=15\n";

inline const IdentityTexts kSimulatorIdentity{L"Vostrel", L"Vostrel Card Reader", L"VR2024000001",
                                              L"F7E1", L"0C31"};

// The messages other than progress, each as its number and parameter.
inline Messages Results(const Messages& messages) {
    Messages results;
    std::copy_if(messages.begin(), messages.end(), std::back_inserter(results),
                 [](const PostedMessage& m) { return m.message != WM_PROGRESS; });
    return results;
}

inline std::set<int> EnabledControls(const std::vector<ControlSetting>& state) {
    std::set<int> enabled;
    for (const ControlSetting& setting : state) {
        if (setting.enabled) {
            enabled.insert(setting.id);
        }
    }
    return enabled;
}

class MainDialogModelFixture : public ModelFixture {
  protected:
    // Runs a device operation from its button to its last message and returns what was taken.
    Messages RunDevice(int button) {
        const size_t from = taken_.size();
        Click(button);
        EXPECT_TRUE(PumpUntilMessage(WM_DEVICE_IMAGE_CHANGED));
        return TakenSince(from);
    }
    // Clicks and takes messages until the result box was closed.
    Messages RunUntilResult(int button) {
        const size_t from = taken_.size();
        const size_t boxes = boxes_.size();
        Click(button);
        EXPECT_TRUE(PumpUntil([&] { return ResultBoxShownSince(boxes) && view_.progress_ == 0; }));
        return TakenSince(from);
    }
    // Chooses a download file with "..." and takes messages until it is loaded or refused.
    void ChooseFile(const std::filesystem::path& path) { ChooseFile(path.wstring()); }
    void ChooseFile(const std::wstring& path) {
        chosenFile_ = path;
        Click(control::kBrowse);
        EXPECT_TRUE(PumpUntil([&] { return !model_->RequestInFlight(); }));
    }
    // A download file that holds the simulated controller's whole flash.
    std::filesystem::path ImageFile(const char* name) {
        const std::vector<uint8_t> flash = sim_->Memory(0, "flash");
        return programFolder_.Write(name, std::string(flash.begin(), flash.end()));
    }
    const ShownBox& LastBox() const {
        static const ShownBox kNone{};
        if (boxes_.empty()) {
            ADD_FAILURE() << "no box was shown";
            return kNone;
        }
        return boxes_.back();
    }
    std::vector<std::string> WriteCalls() const {
        std::vector<std::string> names;
        for (const JournalRecord& record : sim_->Journal()) {
            if (record.name.find("Write") != std::string::npos ||
                record.name.find("Erase") != std::string::npos) {
                names.push_back(record.name);
            }
        }
        return names;
    }
};

}  // namespace trelvik::testing
