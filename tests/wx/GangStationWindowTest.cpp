// The gang station window with real input through the X server: Learn slots, Start, four units
// attached at the test's moments (one failing by a simulator fault, one pulled out during its
// unit), and Escape to stop. Each unit is a real child: a copy of build/bin/trelvik beside the
// window's config.ini, run with --json --at <location> -P.
#include <map>
#include <set>

#include "platform/Text.h"
#include "tests/support/ProgramFolder.h"
#include "tests/wx/StationWindowFixture.h"
#include "ui/GangControlIds.h"
#include "wx/GangStationDlg.h"

namespace trelvik::testing {
namespace {

// The first write loses its controller (it comes back at the next open): the first unit fails.
constexpr std::string_view kFourPositions =
    "controller usb-stor location=1-1\n"
    "controller usb-stor location=1-2\n"
    "controller usb-stor location=1-3.1\n"
    "controller usb-stor location=1-3.2\n"
    "latency VSDmWriteFlashWithRetry ms=15\n"
    "latency VSWriteFlash2 ms=15\n"
    "fault VSDmWriteFlashWithRetry call=1 lose\n"
    "fault VSWriteFlash2 call=1 lose\n";

class GangWindowFixture : public StationWindowFixture {
  protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(PrepareFixture());
        // The children read the settings from the config.ini beside them.
        ASSERT_TRUE(g_pIniFile->Save());
        const std::filesystem::path program =
            CopyProgram(programFolder_.path(), "trelvik", std::nullopt);
        GangStationDlg::SetProgramForTesting(platform::NativeToWide(program.string()));
        sim_->SwapControllers(kFourPositions);
        dialog_->ShowGangStation();
        ASSERT_TRUE(PumpUntil([&] { return dialog_->GangStationDialog() != nullptr; }));
        gang_ = dialog_->GangStationDialog();
    }
    void TearDown() override { GangStationDlg::SetProgramForTesting({}); }

    std::wstring GangLabel(int id) const {
        wxWindow* control = gang_ ? gang_->FindWindow(id) : nullptr;
        return control ? control->GetLabel().ToStdWstring() : L"";
    }
    std::wstring Headline(int slot) const {
        return GangLabel(control::GangSlotId(slot, control::kGangSlotHeadline));
    }
    std::wstring Detail(int slot) const {
        return GangLabel(control::GangSlotId(slot, control::kGangSlotDetail));
    }
    wxWindow* GangControl(int id) const { return gang_->FindWindow(id); }

    wxWeakRef<GangStationDlg> gang_;
};

TEST_F(GangWindowFixture, LearnsTheSlotsAndProgramsFourUnitsAsTheyComeEachOnItsOwn) {
    EXPECT_FALSE(GangControl(control::kGangStart)->IsEnabled()) << "no slots yet";
    ASSERT_TRUE(RealClick(GangControl(control::kGangLearn)));
    ASSERT_TRUE(PumpUntil([&] { return GangControl(control::GangSlotId(3)) != nullptr; }));
    EXPECT_EQ(GangLabel(control::GangSlotId(0, control::kGangSlotTitle)), L"Slot 1   1-1");
    EXPECT_EQ(GangLabel(control::GangSlotId(3, control::kGangSlotTitle)), L"Slot 4   1-3.2");
    EXPECT_EQ(g_pIniFile->GetEntry("Trelvik Station", "Slots", ""), "1-1,1-2,1-3.1,1-3.2");

    for (size_t i = 0; i < 4; ++i) {
        sim_->Plug(i, false);
    }
    ASSERT_TRUE(PumpUntil([&] { return GangControl(control::kGangStart)->IsEnabled(); }));
    ASSERT_TRUE(RealClick(GangControl(control::kGangStart)));
    ASSERT_TRUE(PumpUntil([&] { return GangControl(control::kGangStop)->IsEnabled(); }));

    sim_->Plug(0, true);
    ASSERT_TRUE(PumpUntil([&] { return Headline(0) == L"FAIL"; }, std::chrono::seconds(60)))
        << wxString(Headline(0));
    EXPECT_NE(Detail(0).find(L"VT000100"), std::wstring::npos) << wxString(Detail(0));
    sim_->Plug(1, true);
    sim_->Plug(2, true);
    ASSERT_TRUE(PumpUntil(
        [&] { return Headline(2).starts_with(L"PROGRAMMING") && Headline(2) != L"PROGRAMMING 0%"; },
        std::chrono::seconds(60)));
    sim_->Plug(2, false);
    ASSERT_TRUE(PumpUntil([&] { return Headline(2) == L"FAIL"; }, std::chrono::seconds(60)));
    sim_->Plug(3, true);
    ASSERT_TRUE(PumpUntil([&] { return Headline(1) == L"PASS" && Headline(3) == L"PASS"; },
                          std::chrono::seconds(60)));
    EXPECT_EQ(GangLabel(control::kGangCounts), L"Passed: 2    Failed: 2");
    // Four consecutive serials, each reserved once, at its own location (the pulled-out unit's
    // slot is empty again, so the log says which it had).
    std::map<std::wstring, std::wstring> serialAt;
    for (const ProductionRecord& record : ProductionLog(logPath_).NewestRecords(100)) {
        if (record.outcome == outcome::kStarted) {
            EXPECT_TRUE(serialAt.emplace(record.location, record.serial).second);
        }
    }
    std::set<std::wstring> serials;
    for (const auto& [location, serial] : serialAt) {
        serials.insert(serial);
    }
    EXPECT_EQ(serials,
              (std::set<std::wstring>{L"VT000100", L"VT000101", L"VT000102", L"VT000103"}));
    EXPECT_EQ(serialAt.size(), 4u);
    EXPECT_EQ(serialAt[L"1-1"], L"VT000100");
    EXPECT_TRUE(Detail(1).starts_with(serialAt[L"1-2"])) << wxString(Detail(1));
    EXPECT_TRUE(Detail(3).starts_with(serialAt[L"1-3.2"])) << wxString(Detail(3));
    EXPECT_TRUE(FlashHolds(1, Detail(1).substr(0, 8)));
    EXPECT_TRUE(FlashHolds(3, Detail(3).substr(0, 8)));
    const std::vector<GangSound>& sounds = gang_->SoundsPlayed();
    EXPECT_EQ(std::count(sounds.begin(), sounds.end(), GangSound::Pass), 2);
    EXPECT_EQ(std::count(sounds.begin(), sounds.end(), GangSound::Fail), 2);

    // Escape stops the station; a click on a slot's panel gives the window the keyboard first.
    ASSERT_TRUE(RealClick(GangControl(control::GangSlotId(0))));
    RealKey(WXK_ESCAPE);
    ASSERT_TRUE(PumpUntil([&] { return GangControl(control::kGangStart)->IsEnabled(); }));
    EXPECT_FALSE(GangControl(control::kGangStop)->IsEnabled());
}

}  // namespace
}  // namespace trelvik::testing
