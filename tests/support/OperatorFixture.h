// What the tests of the operator window stand on, whether they drive the window itself
// (tests/wx) or its model over a queue (tests/ui): the simulated card reader, a program folder
// the program takes as its own, the build target's object, and the operator played by the test:
// every box is recorded and answered at once, every file dialog with the file the test chose.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/BuildTarget.h"
#include "core/Configuration.h"
#include "core/Reports.h"
#include "operations/KxThread.h"
#include "platform/Seams.h"
#include "targets/DevTypeInfo.h"
#include "tests/support/RecordingSleeper.h"
#include "tests/support/SimFixture.h"
#include "tests/support/TempFolder.h"
#include "ui/OperatorPrompts.h"
#include "ui/WindowLayout.h"

namespace trelvik::testing {

inline constexpr const char* kOneController = "controller usb-stor\n";
inline constexpr BuildTargetInfo kFlashUsb{1, 0, 4, 0};
inline constexpr BuildTargetInfo kEfuseUsb{0, 0, 2, 0};

// One message box the window showed.
struct ShownBox {
    std::wstring text;
    std::wstring caption;
    BoxIcon icon;
    BoxButtons buttons;
};

class OperatorFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        SetMessageBoxHandler([this](const MessageBoxRequest& request) {
            boxes_.push_back({request.text, request.caption, request.icon, request.buttons});
            return request.buttons == BoxButtons::YesNo ? questionAnswer_ : BoxAnswer::Ok;
        });
        SetOpenFileHandler([this](const OpenFileRequest& request) {
            openRequests_.push_back(request);
            return chosenFile_;
        });
        SetSaveFileHandler([this](const SaveFileRequest& request) {
            saveRequests_.push_back(request);
            return chosenFile_;
        });
        SetLastFileFolder({});
        g_dwErrorCode = 0;
    }
    // Called by the fixtures once their window or model is gone.
    void TearDown() override {
        // Nothing that went may still be where the target reports.
        if (g_pDevTypeInfo) {
            EXPECT_EQ(&g_pDevTypeInfo->Reporter(), &CommandLineRule())
                << "the target still reports to a window or worker that was left behind";
        }
        g_pDevTypeInfo.reset();
        g_pIniFile.reset();
        SetMessageBoxHandler(nullptr);
        SetOpenFileHandler(nullptr);
        SetSaveFileHandler(nullptr);
        SetLastFileFolder({});
        platform::SetExecutableFolderForTesting(std::nullopt);
        g_dwErrorCode = 0;
    }

    // A fresh simulator with this scenario and the target object of the code; the library
    // beside the "program" unless withLibrary is false.
    void StartFixture(std::string_view scenario, uint32_t targetCode, bool withLibrary = true) {
        sim_.emplace(scenario);
        if (withLibrary) {
            // A copy: a link needs rights of its own on Windows.
            std::filesystem::copy_file(SimFixture::LibraryPath(),
                                       programFolder_.path() / SimFixture::LibraryFileName());
        }
        platform::SetExecutableFolderForTesting(programFolder_.WideFolder());
        g_pDevTypeInfo = MakeDevTypeInfo(targetCode);
        ASSERT_NE(g_pDevTypeInfo, nullptr);
    }

    // True once a result box (OK only) was shown after the first `from` boxes.
    bool ResultBoxShownSince(size_t from) const {
        for (size_t i = from; i < boxes_.size(); ++i) {
            if (boxes_[i].buttons == BoxButtons::Ok) {
                return true;
            }
        }
        return false;
    }

    std::optional<SimFixture> sim_;
    TempFolder programFolder_;
    RecordingSleeper sleeper_;
    std::vector<ShownBox> boxes_;
    // The answer to the next Yes/No box.
    BoxAnswer questionAnswer_ = BoxAnswer::No;
    // The answer of the next file dialog; nothing: cancelled.
    std::optional<std::wstring> chosenFile_;
    // What each file dialog was asked to show, in order.
    std::vector<OpenFileRequest> openRequests_;
    std::vector<SaveFileRequest> saveRequests_;
};

}  // namespace trelvik::testing
