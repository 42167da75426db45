// Counting the controllers, opening the one device, and the reset it may ask for.
#include <algorithm>

#include "core/StringTable.h"
#include "core/TraceLog.h"
#include "platform/Process.h"
#include "platform/Text.h"
#include "tests/support/TraceLogTesting.h"
#include "tests/targets/flash/FlashFixture.h"

namespace trelvik::testing {
namespace {

std::vector<std::string> Names(const std::vector<JournalRecord>& records) {
    std::vector<std::string> names;
    for (const JournalRecord& record : records) {
        names.push_back(record.name);
    }
    return names;
}

TEST_F(FlashBenchFixture, TwoControllersAreRefusedBeforeAnythingIsOpened) {
    Start("controller usb-stor\ncontroller usb-stor\n");
    for (auto operation : {&CFlashInfo_USB::Read, &CFlashInfo_USB::Erase, &CFlashInfo_USB::Update,
                           &CFlashInfo_USB::Download}) {
        target_.ReplaceFileImage(MakeFlashImage(0x10000, 0xFF00, 1));
        sim_->ClearJournal();
        EXPECT_EQ((target_.*operation)(), 0U);
        // Only the count's own opens and closes: no status read, no transfer.
        for (const std::string& name : Names(sim_->Journal())) {
            EXPECT_TRUE(name == "VSOpenKxUsbStor" || name == "VSOpenKxUsbDisk" ||
                        name == "VSGetHandleInst" || name == "VSClose")
                << name;
        }
    }
    EXPECT_EQ(Failures(), std::vector<uint32_t>(4, ids::kMoreThanOneDevice));
}

TEST_F(FlashBenchFixture, EraseTracesEvenWhenItIsRefused) {
    TempFolder logFolder;
    Start("controller usb-stor\ncontroller usb-stor\n");
    std::vector<std::u16string> lines;
    {
        ScopedTraceLog log(logFolder, kTraceDevice);
        // The log's folder replaced the program's folder; the library is already bound.
        EXPECT_EQ(target_.Erase(), 0U);
        lines = log.Lines();
    }
    ASSERT_EQ(lines.size(), 2U);
    const std::string id = std::to_string(platform::CurrentThreadId());
    const std::u16string prefix = u"(" + std::u16string(id.begin(), id.end()) + u"):";
    EXPECT_EQ(lines[0], prefix + u"CFlashInfo::FFU_Erase:> START --->>>\r\n");
    EXPECT_EQ(lines[1], prefix + u"CFlashInfo::FFU_Erase:> EXIT <<<---\r\n");
}

TEST_F(FlashBenchFixture, ControllerSeenAsStorageAndDiskCountsOnce) {
    Start("controller usb-stor+usb-disk\n");
    EXPECT_EQ(target_.CountUsbDevices(), 1);
    EXPECT_EQ(target_.Read(), 1U);
}

TEST_F(FlashBenchFixture, DiskWithNonZeroStatusByte4IsNotCounted) {
    Start("controller usb-stor\ncontroller usb-disk status[4]=1\n");
    EXPECT_EQ(target_.CountUsbDevices(), 1);
}

TEST_F(FlashBenchFixture, DiskOnlyControllerOpensThroughTheDiskFallback) {
    Start("controller usb-disk\n");
    ASSERT_EQ(target_.Read(), 1U);
    auto stor = Calls("VSOpenKxUsbStor");
    auto disk = Calls("VSOpenKxUsbDisk");
    ASSERT_FALSE(stor.empty());
    EXPECT_EQ(stor.back().ResultNumber(), 0U);
    ASSERT_FALSE(disk.empty());
    EXPECT_NE(disk.back().ResultNumber(), 0U);
    EXPECT_TRUE(Calls("VSOpenKxUsbCdrom").empty());
}

TEST_F(FlashBenchFixture, StatusReadFailureEndsTheDiskPassButKeepsTheCount) {
    // Without the failure the second controller would make two. The bench's own first count
    // made status read 1.
    Start("controller usb-stor\ncontroller usb-disk\nfault VSReadStatus call=2\n");
    EXPECT_EQ(target_.CountUsbDevices(), 1);
    auto disks = Calls("VSOpenKxUsbDisk");
    EXPECT_EQ(disks.size(), 1U) << "the pass ends at the failed read";
}

struct ResetCase {
    const char* name;
    const char* scenario;
    bool reset;
};

void PrintTo(const ResetCase& c, std::ostream* out) {
    *out << c.name;
}

class ResetDecision : public FlashBenchFixture, public ::testing::WithParamInterface<ResetCase> {};

TEST_P(ResetDecision, DeviceAsksForAResetBeforeTheFlow) {
    Start(GetParam().scenario);
    ASSERT_EQ(target_.Erase(), 1U);
    auto resets = Calls("VSResetRom");
    EXPECT_EQ(resets.size(), GetParam().reset ? 1U : 0U);
    if (GetParam().reset) {
        // The reset comes before the flow's erase.
        auto all = sim_->Journal();
        auto reset = std::find_if(all.begin(), all.end(),
                                  [](const JournalRecord& r) { return r.name == "VSResetRom"; });
        auto erase = std::find_if(all.begin(), all.end(), [](const JournalRecord& r) {
            return r.name.find("Erase") != std::string::npos;
        });
        EXPECT_LT(reset, erase);
        EXPECT_EQ(Progress().front(), 10U);
    }
}

INSTANTIATE_TEST_SUITE_P(
    ByStatus, ResetDecision,
    ::testing::Values(
        ResetCase{"extended_status_asks", "controller usb-stor reset-at-open=once\n", true},
        ResetCase{"extended_status_does_not_ask", "controller usb-stor\n", false},
        ResetCase{"download_pid_asked_when_byte14_clear",
                  "controller usb-stor mode=0 dm-pid=0x0105\n", true},
        ResetCase{"other_download_pid", "controller usb-stor mode=0 dm-pid=0x0106\n", false},
        ResetCase{"status_pid_decides_when_byte14_set",
                  "controller usb-stor mode=1 pid=0x0105 dm-pid=0x0C31\n", true},
        ResetCase{"status_pid_not_download", "controller usb-stor mode=1 dm-pid=0x0105\n", false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FlashBenchFixture, DeviceThatNeverReturnsCostsTwentyReopensAndFourDriverRuns) {
    Start("controller usb-stor reset-at-open=yes back=never\n");
    EXPECT_EQ(target_.Read(), 0U);
    EXPECT_EQ(Failures(), std::vector<uint32_t>{ids::kResetDeviceFail});
    std::vector<long long> expected;
    for (int attempt = 0; attempt < 20; ++attempt) {
        expected.insert(expected.end(), {1024, 128, 128, 128});
    }
    EXPECT_EQ(sleeper_.Waits(), expected);
    auto runs = sim_->DriverRuns();
    ASSERT_EQ(runs.size(), 4U);
    const std::string bin = platform::WideToNative(SimFixture::WideBinFolder());
#ifdef _WIN32
    // The tool's own path unquoted; the package path quoted with one blank before its closing
    // quote, which the tool's argument splitter keeps. A 32-bit build on 64-bit Windows takes
    // the 64-bit tool, since it is the 64-bit driver stack that binds the device.
    const std::string form = SimFixture::DriverToolForm();
    const std::string line = bin + form + "\\zelbind.exe update \"" + bin + form +
                             "\\KxUStor.inf \" USB\\VID_F7E1&PID_0105";
    EXPECT_EQ(sim_->DriverCommandLines(), std::vector<std::string>(4, line));
    EXPECT_EQ(runs[0], (std::vector<std::string>{"update", bin + form + "\\KxUStor.inf ",
                                                 "USB\\VID_F7E1&PID_0105"}));
#else
    EXPECT_EQ(runs[0], (std::vector<std::string>{"update", bin + "32bitrelease/KxUStor.inf",
                                                 "USB\\VID_F7E1&PID_0105"}));
#endif
    // The tool runs after the 5th, 9th, 13th and 17th failed reopen: 4, 4, 4 and 4 reopens
    // (each of three opens) apart.
    auto journal = sim_->Journal();
    std::vector<size_t> storOpensBeforeRun;
    size_t storOpens = 0;
    for (const JournalRecord& record : journal) {
        if (record.name == "VSOpenKxUsbStor") {
            ++storOpens;
        } else if (record.name == "zelbind") {
            storOpensBeforeRun.push_back(storOpens);
        }
    }
    // Two opens by the count and one by the first open before the reset, then 3 per reopen.
    EXPECT_EQ(storOpensBeforeRun, (std::vector<size_t>{3 + 15, 3 + 27, 3 + 39, 3 + 51}));
}

TEST_F(FlashBenchFixture, DeviceBackOnTheFifthReopenNeedsNoDriverTool) {
    // Four reopens of three opens each fail; the fifth finds it.
    Start("controller usb-stor reset-at-open=once back=opens:12\n");
    ASSERT_EQ(target_.Read(), 1U);
    EXPECT_TRUE(sim_->DriverRuns().empty());
    std::vector<long long> expected;
    for (int attempt = 0; attempt < 4; ++attempt) {
        expected.insert(expected.end(), {1024, 128, 128, 128});
    }
    expected.push_back(1024);
    EXPECT_EQ(sleeper_.Waits(), expected);
}

TEST_F(FlashBenchFixture, DriverToolBringsBackADeviceThatWaitsForIt) {
    Start("controller usb-stor reset-at-open=once back=driver\n");
    ASSERT_EQ(target_.Read(), 1U);
    EXPECT_EQ(sim_->DriverRuns().size(), 1U);
}

}  // namespace
}  // namespace trelvik::testing
