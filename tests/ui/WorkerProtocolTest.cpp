// The worker thread and its messages, without a window: a recording stand-in is the main
// dialog, and the simulated card reader is the device.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <thread>

#include "core/Messages.h"
#include "core/StringTable.h"
#include "operations/KxThread.h"
#include "platform/Paths.h"
#include "platform/Seams.h"
#include "targets/Targets.h"
#include "tests/support/RecordingDialog.h"
#include "tests/support/RecordingSleeper.h"
#include "tests/support/SimFixture.h"
#include "tests/support/TempFolder.h"

namespace trelvik::testing {
namespace {

namespace fs = std::filesystem;
using Messages = std::vector<PostedMessage>;

class WorkerProtocolFixture : public ::testing::Test {
  protected:
    void TearDown() override {
        // The worker goes first, while the target and the dialog it uses still exist. The folder
        // override is dropped after that, so the next test does not inherit it.
        worker_.reset();
        platform::SetExecutableFolderForTesting(std::nullopt);
    }

    // The simulator with this scenario; `library` is the folder the program takes the library
    // from (the build's output folder unless a test names another).
    void Start(std::string_view scenario, std::optional<fs::path> library = std::nullopt) {
        sim_.emplace(scenario);
        const fs::path folder = library.value_or(SimFixture::BinFolder());
        platform::SetExecutableFolderForTesting(folder.wstring() + platform::PathSeparator());
        worker_ = std::make_unique<CKxThread>(target_, *dialog_);
        worker_->Start();
    }

    // Waits until `count` messages have been posted in all.
    bool WaitForMessages(size_t count) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (dialog_->Messages().size() < count) {
            if (std::chrono::steady_clock::now() > deadline) {
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }
    // Waits for the next message of this number after the first `from` messages.
    bool WaitFor(uint32_t message, size_t from = 0) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        for (;;) {
            Messages all = dialog_->Messages();
            for (size_t i = from; i < all.size(); ++i) {
                if (all[i].message == message) {
                    return true;
                }
            }
            if (std::chrono::steady_clock::now() > deadline) {
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    // Runs one request to its end (the worker's last report of it) and returns its messages.
    Messages Run(uint32_t request, uint32_t lastMessage) {
        const size_t from = dialog_->Messages().size();
        worker_->PostThreadMessage(request, dialog_);
        EXPECT_TRUE(WaitFor(lastMessage, from)) << "no message " << lastMessage;
        Messages all = dialog_->Messages();
        return Messages(all.begin() + static_cast<std::ptrdiff_t>(from), all.end());
    }
    void Quit() {
        worker_->PostQuitMessage();
        worker_->Join();
    }

    std::shared_ptr<RecordingDialog> dialog_ = std::make_shared<RecordingDialog>();
    RecordingSleeper sleeper_;
    std::optional<SimFixture> sim_;
    CFlashInfo_USB target_;
    std::unique_ptr<CKxThread> worker_;
};

// Progress steps of the flow, all below 100 and rising, then 100 and the success.
void ExpectSuccessAtEnd(const Messages& messages, uint32_t successId, size_t tail) {
    // `tail` is the number of messages expected after the success; the 2 are the progress of 100
    // and the success itself. Without this check the subtraction for `at` could wrap around on a
    // short list.
    ASSERT_GE(messages.size(), tail + 2);
    uint32_t last = 0;
    // With 6 messages and a tail of 1, i takes 0, 1 and 2 for the rising steps; then at is 3, the
    // success is at 4 and the tail at 5.
    for (size_t i = 0; i + tail + 2 < messages.size(); ++i) {
        EXPECT_EQ(messages[i].message, WM_PROGRESS) << "message " << i;
        // `last` starts at 0, so the first step must be above 0, and a repeated step fails too.
        EXPECT_GT(messages[i].wParam, last) << "message " << i;
        EXPECT_LT(messages[i].wParam, 100u) << "message " << i;
        last = messages[i].wParam;
    }
    const size_t at = messages.size() - tail - 2;
    EXPECT_EQ(messages[at], (PostedMessage{WM_PROGRESS, 100}));
    EXPECT_EQ(messages[at + 1], (PostedMessage{WM_OP_SUCCEEDED, successId}));
}

TEST_F(WorkerProtocolFixture, StartBindsTheLibraryAndEndUnbindsIt) {
    Start("controller usb-stor\n");
    ASSERT_TRUE(WaitForMessages(1));
    EXPECT_EQ(dialog_->Messages(), (Messages{{WM_WORKER_READY, 0}}));
    EXPECT_TRUE(DeviceChainOf(target_).IsLibraryLoaded());
    // No default image in this build: nothing is prepared.
    EXPECT_TRUE(target_.ImageData.empty());
    Quit();
    EXPECT_EQ(dialog_->Messages(), (Messages{{WM_WORKER_READY, 0}, {WM_WORKER_EXITED, 0}}));
    EXPECT_FALSE(DeviceChainOf(target_).IsLibraryLoaded());
}

// The worker stays alive after a fatal failure, so the window can still be closed.
TEST_F(WorkerProtocolFixture, MissingLibraryIsFatal) {
    TempFolder empty;
    Start("controller usb-stor\n", empty.path());
    ASSERT_TRUE(WaitFor(WM_OP_FATAL));
    Quit();
    EXPECT_EQ(dialog_->Messages(),
              (Messages{{WM_OP_FATAL, ids::kLoadKxLibFail}, {WM_WORKER_EXITED, 0}}));
}

TEST_F(WorkerProtocolFixture, MissingEntryPointIsFatal) {
    Start("controller usb-stor\n", fs::path(PARTIAL_LIBRARY_DIR));
    ASSERT_TRUE(WaitFor(WM_OP_FATAL));
    Quit();
    EXPECT_EQ(dialog_->Messages(),
              (Messages{{WM_OP_FATAL, ids::kLoadKxFunFail}, {WM_WORKER_EXITED, 0}}));
}

TEST_F(WorkerProtocolFixture, ReadReportsThenShowsTheImage) {
    Start("controller usb-stor\n");
    ASSERT_TRUE(WaitFor(WM_WORKER_READY));
    const Messages read = Run(WM_THREAD_READ, WM_DEVICE_IMAGE_CHANGED);
    ExpectSuccessAtEnd(read, ids::kReadFlashSucceed, 1);
    // The 1 says that the image is what the controller holds. A failed read and an erase report 0
    // although their buffer is not empty, so the flag decides, not the size.
    EXPECT_EQ(read.back(), (PostedMessage{WM_DEVICE_IMAGE_CHANGED, 1}));
    EXPECT_EQ(target_.ImageData, sim_->Memory(0, "flash"));
    EXPECT_TRUE(target_.ImageRecord.has_value()) << "the worker locates the record";
    Quit();
}

TEST_F(WorkerProtocolFixture, FailedReadLeavesNoHalfReadImage) {
    // The first read works; later block reads fail, so the second read fails half-way.
    Start("controller usb-stor\nfault VSReadFlash2 from=20\n");
    ASSERT_TRUE(WaitFor(WM_WORKER_READY));
    Run(WM_THREAD_READ, WM_DEVICE_IMAGE_CHANGED);
    // The first read must have filled the whole buffer, or the second one would have no old
    // content to replace.
    ASSERT_EQ(target_.ImageSize(), 0x10000u);

    const Messages read = Run(WM_THREAD_READ, WM_DEVICE_IMAGE_CHANGED);
    // Guards the index size() - 2 below, which would wrap around on a shorter list.
    ASSERT_GE(read.size(), 2u);
    EXPECT_EQ(read[read.size() - 2], (PostedMessage{WM_OP_FAILED, ids::kReadFlashFail}));
    EXPECT_EQ(read.back(), (PostedMessage{WM_DEVICE_IMAGE_CHANGED, 0}));
    // Without a default image the buffer the read made is filled with 0xFF.
    EXPECT_FALSE(target_.ImageData.empty());
    // All of the buffer is 0xFF, so nothing is left from the first read or from the blocks the
    // second one got before the fault.
    EXPECT_EQ(std::count(target_.ImageData.begin(), target_.ImageData.end(), 0xFF),
              static_cast<std::ptrdiff_t>(target_.ImageSize()));
    Quit();
}

TEST_F(WorkerProtocolFixture, ReadOfTwoControllersFailsWithoutAnImage) {
    Start("controller usb-stor\ncontroller usb-stor\n");
    ASSERT_TRUE(WaitFor(WM_WORKER_READY));
    // The whole list is compared, so the refusal comes before the first progress step. The image
    // message still follows, because it is what ends the request for the window.
    EXPECT_EQ(Run(WM_THREAD_READ, WM_DEVICE_IMAGE_CHANGED),
              (Messages{{WM_OP_FAILED, ids::kMoreThanOneDevice}, {WM_DEVICE_IMAGE_CHANGED, 0}}));
    Quit();
}

TEST_F(WorkerProtocolFixture, EraseAlwaysPreparesTheImageAgain) {
    Start("controller usb-stor\n");
    ASSERT_TRUE(WaitFor(WM_WORKER_READY));
    // Gives the erase an old image to replace; with an empty buffer the check for 0xFF would prove
    // less.
    Run(WM_THREAD_READ, WM_DEVICE_IMAGE_CHANGED);
    const Messages erase = Run(WM_THREAD_ERASE, WM_DEVICE_IMAGE_CHANGED);
    ExpectSuccessAtEnd(erase, ids::kEraseFlashSucceed, 1);
    EXPECT_EQ(erase.back(), (PostedMessage{WM_DEVICE_IMAGE_CHANGED, 0}));
    EXPECT_EQ(std::count(target_.ImageData.begin(), target_.ImageData.end(), 0xFF), 0x10000);
    Quit();
}

TEST_F(WorkerProtocolFixture, UpdateKeepsTheImageWrittenAndDownloadLetsItGo) {
    Start("controller usb-stor\n");
    ASSERT_TRUE(WaitFor(WM_WORKER_READY));
    Run(WM_THREAD_READ, WM_DEVICE_IMAGE_CHANGED);
    target_.SetVid(target_.ImageData, 0x1234);
    ExpectSuccessAtEnd(Run(WM_THREAD_UPDATE, WM_DEVICE_IMAGE_CHANGED), ids::kUpdateFlashSucceed, 1);
    EXPECT_EQ(dialog_->Messages().back(), (PostedMessage{WM_DEVICE_IMAGE_CHANGED, 1}));
    EXPECT_EQ(target_.GetVid(sim_->Memory(0, "flash")), 0x1234);
    EXPECT_EQ(target_.ImageData, sim_->Memory(0, "flash")) << "what was written stays shown";

    TempFolder files;
    std::vector<uint8_t> image = target_.ImageData;
    target_.SetPid(image, 0x4321);
    target_.FilePath = files.Write("d.bin", std::string(image.begin(), image.end())).wstring();
    EXPECT_EQ(Run(WM_THREAD_LOAD_FILE, WM_FILE_IMAGE_LOADED),
              (Messages{{WM_FILE_IMAGE_LOADED, 1}}));
    ExpectSuccessAtEnd(Run(WM_THREAD_DOWNLOAD, WM_DEVICE_IMAGE_CHANGED), ids::kDownloadFlashSucceed,
                       1);
    EXPECT_EQ(dialog_->Messages().back(), (PostedMessage{WM_DEVICE_IMAGE_CHANGED, 0}));
    EXPECT_EQ(sim_->Memory(0, "flash"), image);
    EXPECT_TRUE(target_.ImageData.empty()) << "the old device image is no longer the controller's";
    Quit();
}

TEST_F(WorkerProtocolFixture, FailedUpdateLetsTheImageGo) {
    Start(
        "controller usb-stor\nfault VSWriteFlash2 always\nfault VSWriteFlash always\n"
        "fault VSDmWriteFlashWithRetry always\n");
    ASSERT_TRUE(WaitFor(WM_WORKER_READY));
    Run(WM_THREAD_READ, WM_DEVICE_IMAGE_CHANGED);
    // There must be an image to let go of, or the empty buffer at the end would prove nothing.
    ASSERT_FALSE(target_.ImageData.empty());
    const Messages update = Run(WM_THREAD_UPDATE, WM_DEVICE_IMAGE_CHANGED);
    ASSERT_GE(update.size(), 2u);
    EXPECT_EQ(update[update.size() - 2].message, WM_OP_FAILED);
    EXPECT_EQ(update.back(), (PostedMessage{WM_DEVICE_IMAGE_CHANGED, 0}));
    EXPECT_TRUE(target_.ImageData.empty());
    Quit();
}

TEST_F(WorkerProtocolFixture, RefusedFileLeavesNothingArmedAndSaysWhy) {
    Start("controller usb-stor\n");
    ASSERT_TRUE(WaitFor(WM_WORKER_READY));
    Run(WM_THREAD_READ, WM_DEVICE_IMAGE_CHANGED);
    const std::vector<uint8_t> good = target_.ImageData;
    TempFolder files;
    struct Case {
        const char* name;
        std::string content;  // empty name: no file at all
        ImageFileProblem problem;
    };
    const Case cases[] = {
        {"", "", ImageFileProblem::NoFile},
        {"empty.bin", "", ImageFileProblem::Empty},
        {"huge.bin", std::string(1024 * 1024 + 1, '\xFF'), ImageFileProblem::TooLarge},
        {"noise.bin", std::string(4096, '\x11'), ImageFileProblem::NoRecord},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A good file first: the refusal must also let go of it.
        target_.FilePath = files.Write("good.bin", std::string(good.begin(), good.end())).wstring();
        ASSERT_EQ(Run(WM_THREAD_LOAD_FILE, WM_FILE_IMAGE_LOADED),
                  (Messages{{WM_FILE_IMAGE_LOADED, 1}}));
        target_.FilePath = *c.name == 0 ? (files.path() / "missing.bin").wstring()
                                        : files.Write(c.name, c.content).wstring();
        EXPECT_EQ(Run(WM_THREAD_LOAD_FILE, WM_FILE_IMAGE_LOADED),
                  (Messages{{WM_OP_FAILED, ids::kLoadFlashDataFail}, {WM_FILE_IMAGE_LOADED, 0}}));
        const WorkerReply reply = dialog_->LastReplyOf(WM_OP_FAILED);
        const auto* loaded = std::get_if<FileLoaded>(&reply);
        ASSERT_NE(loaded, nullptr) << "the failure carries why the file was refused";
        EXPECT_EQ(loaded->problem, c.problem);
        EXPECT_TRUE(target_.FileData.empty()) << "nothing is left to download";
    }
    Quit();
}

TEST_F(WorkerProtocolFixture, RequestsAfterAFatalStartAreDropped) {
    TempFolder empty;
    Start("controller usb-stor\n", empty.path());
    ASSERT_TRUE(WaitFor(WM_OP_FATAL));
    worker_->PostThreadMessage(WM_THREAD_READ, dialog_);
    worker_->PostThreadMessage(WM_THREAD_UPDATE, dialog_);
    Quit();
    EXPECT_EQ(dialog_->Messages(),
              (Messages{{WM_OP_FATAL, ids::kLoadKxLibFail}, {WM_WORKER_EXITED, 0}}));
}

TEST_F(WorkerProtocolFixture, RequestsRunInOrderAndQuitWaitsBehindThem) {
    // Slow block reads: the quit request arrives while the first read runs.
    Start("controller usb-stor\nlatency VSReadFlash2 ms=5\n");
    ASSERT_TRUE(WaitFor(WM_WORKER_READY));
    worker_->PostThreadMessage(WM_THREAD_READ, dialog_);
    worker_->PostThreadMessage(WM_THREAD_ERASE, dialog_);
    worker_->PostQuitMessage();
    worker_->PostThreadMessage(WM_THREAD_READ, dialog_);  // after the quit: dropped
    worker_->Join();

    std::vector<uint32_t> results;
    for (const PostedMessage& posted : dialog_->Messages()) {
        if (posted.message != WM_PROGRESS) {
            results.push_back(posted.message == WM_OP_SUCCEEDED ? posted.wParam : posted.message);
        }
    }
    EXPECT_EQ(results, (std::vector<uint32_t>{WM_WORKER_READY, ids::kReadFlashSucceed,
                                              WM_DEVICE_IMAGE_CHANGED, ids::kEraseFlashSucceed,
                                              WM_DEVICE_IMAGE_CHANGED, WM_WORKER_EXITED}));
}

TEST_F(WorkerProtocolFixture, StopFlagEndsARunningReadEarly) {
    Start("controller usb-stor\nlatency VSReadFlash2 ms=5\n");
    ASSERT_TRUE(WaitFor(WM_WORKER_READY));
    // Ready, then 10, 20 and two blocks: the operator closes the window.
    dialog_->StopAfterMessages(5);
    worker_->PostThreadMessage(WM_THREAD_READ, dialog_);
    worker_->PostQuitMessage();
    worker_->Join();
    EXPECT_LT(sim_->Journal("VSReadFlash2").size(), 16u);
    const Messages all = dialog_->Messages();
    ASSERT_GE(all.size(), 3u);
    EXPECT_EQ(all[all.size() - 3], (PostedMessage{WM_OP_FAILED, ids::kReadFlashFail}));
    EXPECT_EQ(all[all.size() - 2], (PostedMessage{WM_DEVICE_IMAGE_CHANGED, 0}));
    EXPECT_EQ(all.back(), (PostedMessage{WM_WORKER_EXITED, 0}));
}

}  // namespace
}  // namespace trelvik::testing
