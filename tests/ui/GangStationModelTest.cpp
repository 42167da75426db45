// The gang station's model against the simulated card reader, with real children: copies of the
// program, one per unit, each `--json --at <location> -P`, and a `--list` child for every poll.
// Four controllers at four locations, attached and detached at the test's moments.
#include "ui/GangStationModel.h"

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <set>
#include <thread>

#include "core/Configuration.h"
#include "platform/Paths.h"
#include "platform/Text.h"
#include "production/ProductionLog.h"
#include "tests/support/ProgramFolder.h"
#include "tests/support/SimFixture.h"
#include "ui/GangTexts.h"
#include "ui/UnitEvents.h"

namespace trelvik::testing {
namespace {

using namespace std::chrono_literals;

// The first write of the code loses its controller (it comes back at the next open), by
// whichever entry the flow writes with: the first unit programmed fails, later ones do not.
// Controller 4 sits at a location that is no slot.
constexpr const char* kBench =
    "controller usb-stor location=1-1\n"
    "controller usb-stor location=1-2\n"
    "controller usb-stor location=1-3.1\n"
    "controller usb-stor location=1-3.2\n"
    "controller usb-stor location=1-9 present=no back=never\n"
    "latency VSDmWriteFlashWithRetry ms=15\n"
    "latency VSWriteFlash2 ms=15\n";
constexpr const char* kFirstWriteFails =
    "fault VSDmWriteFlashWithRetry call=1 lose\n"
    "fault VSWriteFlash2 call=1 lose\n";
const std::vector<std::wstring> kLocations = {L"1-1", L"1-2", L"1-3.1", L"1-3.2"};

class RecordingGangView : public GangView {
  public:
    void ShowGang(const GangScreen& screen) override { last = screen; }
    void PlaySound(GangSound sound) override { sounds.push_back(sound); }
    GangScreen last;
    std::vector<GangSound> sounds;
};

class GangStationFixture : public ::testing::Test {
  protected:
    void Prepare(const std::string& scenario) {
        sim_.WriteScenario(scenario);
        ASSERT_EQ(folder_.Run(sim_, {"--list"}).status, 0);
        std::vector<uint8_t> image = sim_.Memory(0, "flash");
        ASSERT_EQ(image.size(), 0x10000u);
        image[0x0100] ^= 0x5A;
        folder_.Write("image.bin", std::string(image.begin(), image.end()));
        folder_.Write("config.ini",
                      "[Trelvik Production]\r\nSerial Prefix=GG\r\nSerial Digits=4\r\nNext "
                      "Serial=21\r\n");
        settings_.program = platform::NativeToWide(folder_.Program());
        settings_.imagePath = folder_.WidePath("image.bin");
        settings_.pollInterval = 50ms;
    }
    std::unique_ptr<GangStationModel> Open() {
        auto model = std::make_unique<GangStationModel>(view_, settings_);
        model->OnOpen();
        return model;
    }
    // Runs the model's timer until `condition` holds, at most `limit`.
    bool PumpUntil(GangStationModel& model, const std::function<bool()>& condition,
                   std::chrono::milliseconds limit = 60s) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        for (;;) {
            model.OnTimer();
            if (condition()) {
                return true;
            }
            if (std::chrono::steady_clock::now() >= deadline) {
                return false;
            }
            std::this_thread::sleep_for(5ms);
        }
    }
    SlotState State(size_t slot) const { return view_.last.slots.at(slot).state; }
    std::vector<ProductionRecord> Records() const {
        return ProductionLog(folder_.WidePath("production.csv")).NewestRecords(100);
    }

    SimFixture sim_;
    ProgramFolder folder_;
    GangSettings settings_;
    RecordingGangView view_;
};

TEST_F(GangStationFixture,
       LearnsSlotsAndProgramsEachUnitAsItComesAFailureAndARemovalTouchingNoOther) {
    ASSERT_NO_FATAL_FAILURE(Prepare(std::string(kBench) + kFirstWriteFails));
    CIniFile* const saved = g_pIniFile.get();
    g_pIniFile = std::make_unique<CIniFile>(folder_.WidePath("station.ini"));
    auto model = Open();
    EXPECT_EQ(view_.last.notice, NoSlotsText());
    EXPECT_FALSE(view_.last.startEnabled);

    model->OnLearnSlots();
    ASSERT_TRUE(PumpUntil(*model, [&] { return view_.last.slots.size() == 4; }));
    EXPECT_EQ(model->Slots(), kLocations);
    EXPECT_EQ(g_pIniFile->GetEntry("Trelvik Station", "Slots", ""), "1-1,1-2,1-3.1,1-3.2");
    g_pIniFile.reset(saved);

    // Every unit removed; the station waits for them.
    for (size_t i = 0; i < 4; ++i) {
        sim_.Plug(i, false);
    }
    model->OnStart();
    ASSERT_TRUE(view_.last.stopEnabled);
    sim_.Plug(4, true);  // at no slot: said, never programmed
    ASSERT_TRUE(
        PumpUntil(*model, [&] { return view_.last.notice.find(L"1-9") != std::wstring::npos; }));
    EXPECT_EQ(view_.last.notice, IgnoredText({L"1-9"}));

    // The first unit hits the write fault alone.
    sim_.Plug(0, true);
    ASSERT_TRUE(PumpUntil(*model, [&] { return State(0) == SlotState::Fail; }))
        << view_.last.slots[0].headline << ": "
        << platform::WideToNative(view_.last.slots[0].detail);
    EXPECT_EQ(view_.last.failed, 1);
    // Two at once; one is pulled out during its unit.
    sim_.Plug(1, true);
    sim_.Plug(2, true);
    ASSERT_TRUE(PumpUntil(*model, [&] {
        return State(2) == SlotState::Programming && view_.last.slots[2].percent > 10;
    }));
    sim_.Plug(2, false);
    ASSERT_TRUE(PumpUntil(*model, [&] { return State(2) == SlotState::Fail; }));
    // The last one once the pulled one has ended (arriving while that one was away, it could be
    // the same unit moved, and would be held).
    sim_.Plug(3, true);
    ASSERT_TRUE(PumpUntil(
        *model, [&] { return State(1) == SlotState::Pass && State(3) == SlotState::Pass; }));
    EXPECT_EQ(view_.last.passed, 2);
    EXPECT_EQ(view_.last.failed, 2);
    // The failed unit stays FAIL while attached, and its slot is free once it is removed.
    EXPECT_EQ(State(0), SlotState::Fail);
    sim_.Plug(0, false);
    ASSERT_TRUE(PumpUntil(*model, [&] { return State(0) == SlotState::Empty; }));

    // Four consecutive serials, each reserved once and at its own location; the two that passed
    // hold their serial in their own controller's record.
    std::map<std::wstring, std::wstring> serialAt;
    std::set<std::wstring> passedSerials;
    for (const ProductionRecord& record : Records()) {
        if (record.outcome == outcome::kStarted) {
            EXPECT_TRUE(serialAt.emplace(record.location, record.serial).second) << record.location;
        } else if (record.outcome == outcome::kPassed) {
            passedSerials.insert(record.serial);
            EXPECT_EQ(serialAt[record.location], record.serial);
        }
    }
    std::set<std::wstring> serials;
    for (const auto& [location, serial] : serialAt) {
        serials.insert(serial);
    }
    EXPECT_EQ(serials, (std::set<std::wstring>{L"GG0021", L"GG0022", L"GG0023", L"GG0024"}));
    EXPECT_EQ(serialAt.size(), 4u);
    EXPECT_FALSE(serialAt.contains(L"1-9"));
    EXPECT_EQ(serialAt[L"1-1"], L"GG0021");  // the first one, alone
    EXPECT_EQ(passedSerials, (std::set<std::wstring>{serialAt[L"1-2"], serialAt[L"1-3.2"]}));
    EXPECT_NE(view_.last.slots[1].detail.find(serialAt[L"1-2"]), std::wstring::npos);
    EXPECT_NE(view_.last.slots[3].detail.find(serialAt[L"1-3.2"]), std::wstring::npos);
    for (size_t controller : {1u, 3u}) {
        const std::vector<uint8_t> flash = sim_.Memory(controller, "flash");
        const std::wstring serial = serialAt[kLocations[controller]];
        const std::string ascii = platform::WideToNative(serial);
        std::string wide;
        for (char c : ascii) {
            wide += c;
            wide += '\0';
        }
        const std::string bytes(flash.begin(), flash.end());
        EXPECT_TRUE(bytes.find(ascii) != std::string::npos || bytes.find(wide) != std::string::npos)
            << "controller " << controller << " lacks " << ascii;
    }
    // One sound each, by its outcome, in the order the units ended.
    EXPECT_EQ(std::count(view_.sounds.begin(), view_.sounds.end(), GangSound::Pass), 2);
    EXPECT_EQ(std::count(view_.sounds.begin(), view_.sounds.end(), GangSound::Fail), 2);
    EXPECT_EQ(view_.sounds.front(), GangSound::Fail);
}

TEST_F(GangStationFixture, StopStopsEveryUnitWithItsReadBackAndCountsNone) {
    ASSERT_NO_FATAL_FAILURE(Prepare(std::string(kBench) + "latency VSDmWriteFlashWithRetry ms=60\n"
                                                          "latency VSWriteFlash2 ms=60\n"));
    settings_.slots = kLocations;
    settings_.sounds = false;
    auto model = Open();
    model->OnStart();
    ASSERT_TRUE(PumpUntil(*model, [&] {
        return std::all_of(view_.last.slots.begin(), view_.last.slots.end(),
                           [](const SlotScreen& slot) { return slot.percent > 5; });
    }));
    model->OnStop();
    EXPECT_FALSE(view_.last.startEnabled);
    ASSERT_TRUE(PumpUntil(*model, [&] { return !model->Busy() || view_.last.startEnabled; }));
    for (const SlotScreen& slot : view_.last.slots) {
        EXPECT_EQ(slot.state, SlotState::Remove) << slot.number;
        EXPECT_TRUE(slot.detail.starts_with(L"Stopped (GG00")) << slot.detail;
        EXPECT_NE(slot.detail.find(L"the controller"), std::wstring::npos) << slot.detail;
    }
    EXPECT_EQ(view_.last.passed, 0);
    EXPECT_EQ(view_.last.failed, 0);
    EXPECT_TRUE(view_.sounds.empty());  // Sounds=0
    int stopped = 0;
    for (const ProductionRecord& record : Records()) {
        stopped += record.outcome == outcome::kStopped;
    }
    EXPECT_EQ(stopped, 4);
    // Still attached, they are not programmed again at the next Start.
    model->OnStart();
    // Several polls go by.
    PumpUntil(
        *model, [] { return false; }, 400ms);
    for (const SlotScreen& slot : view_.last.slots) {
        EXPECT_EQ(slot.state, SlotState::Remove) << slot.number;
    }
}

TEST_F(GangStationFixture, AUnitMovedToAnotherSlotDuringItsUnitIsReportedAndNeverPasses) {
    ASSERT_NO_FATAL_FAILURE(Prepare(std::string(kBench) + "latency VSDmWriteFlashWithRetry ms=40\n"
                                                          "latency VSWriteFlash2 ms=40\n"));
    settings_.slots = kLocations;
    sim_.Plug(1, false);
    sim_.Plug(2, false);
    sim_.Plug(3, false);
    auto model = Open();
    model->OnStart();
    ASSERT_TRUE(PumpUntil(*model, [&] { return view_.last.slots[0].percent > 10; }));
    // Pulled from slot 1 and plugged into slot 2: to the host, one controller goes and another
    // comes.
    sim_.Plug(0, false);
    sim_.Plug(1, true);
    ASSERT_TRUE(PumpUntil(*model, [&] { return State(0) == SlotState::Fail; }));
    EXPECT_NE(view_.last.slots[0].detail.find(L"left this slot during its unit"),
              std::wstring::npos)
        << view_.last.slots[0].detail;
    EXPECT_EQ(State(1), SlotState::Remove);
    EXPECT_EQ(view_.last.slots[1].detail, MovedHereText(1, L"1-1"));
    EXPECT_EQ(view_.last.passed, 0);
    EXPECT_EQ(view_.last.failed, 1);
    // Removed and attached again, it is programmed as a unit of its own.
    sim_.Plug(1, false);
    ASSERT_TRUE(PumpUntil(*model, [&] { return State(1) == SlotState::Empty; }));
    sim_.Plug(1, true);
    ASSERT_TRUE(PumpUntil(*model, [&] { return State(1) == SlotState::Pass; }));
}

TEST_F(GangStationFixture, AUnitWhoseProgramDiesWithoutAResultFailsThatSlotOnly) {
    settings_.program = platform::ExecutableFolder() +
                        platform::NativeToWide(SimFixture::ProgramFileName("child_echo"));
    settings_.imagePath = L"unused.bin";
    settings_.slots = {L"1-1", L"1-5"};
    settings_.pollInterval = 50ms;
    auto model = Open();
    model->OnStart();
    ASSERT_TRUE(PumpUntil(*model, [&] { return State(0) == SlotState::Fail; }));
    EXPECT_TRUE(
        view_.last.slots[0].detail.starts_with(L"The unit's program ended without a result"))
        << view_.last.slots[0].detail;
    EXPECT_EQ(State(1), SlotState::Empty);  // nothing there, nothing touched
    EXPECT_EQ(view_.last.notice, IgnoredText({L"1-2"}));
    EXPECT_EQ(view_.last.failed, 1);
}

// A controller listed at its slot but gone before its unit could open it: no serial was used and
// nothing touched, so there was no unit to count; the slot waits again.
TEST_F(GangStationFixture, AControllerGoneBeforeItsUnitOpenedItCountsAsNoUnit) {
    settings_.program = platform::ExecutableFolder() +
                        platform::NativeToWide(SimFixture::ProgramFileName("child_echo"));
    settings_.imagePath = L"unused.bin";
    settings_.slots = {L"1-2"};
    settings_.pollInterval = 50ms;
    auto model = Open();
    model->OnStart();
    ASSERT_TRUE(PumpUntil(*model, [&] { return State(0) == SlotState::Programming; }));
    ASSERT_TRUE(PumpUntil(*model, [&] { return State(0) != SlotState::Programming; }));
    EXPECT_EQ(State(0), SlotState::Empty) << platform::WideToNative(view_.last.slots[0].detail);
    EXPECT_EQ(view_.last.failed, 0);
    EXPECT_EQ(std::count(view_.sounds.begin(), view_.sounds.end(), GangSound::Fail), 0);
}

TEST(GangSlots, SlotsTextIsLocationsSeparatedByCommas) {
    EXPECT_EQ(ParseSlots(L" 1-1, 1-2 ,,1-3.1 "),
              (std::vector<std::wstring>{L"1-1", L"1-2", L"1-3.1"}));
    EXPECT_EQ(ParseSlots(L""), std::vector<std::wstring>{});
    EXPECT_EQ(JoinSlots({L"1-1", L"2-4.1"}), L"1-1,2-4.1");
}

TEST(UnitLines, EventsAndRemarksOfAUnitsChild) {
    const UnitLine result = ReadUnitLine(
        R"({"event":"result","id":41706,"text":"Update Flash Data Fail!","passed":false,)"
        R"("outcome":"failed","serial":"GG\u00e90001","location":"1-2","duration_ms":5,"record_id":null})");
    const auto* outcome = std::get_if<UnitOutcome>(&result);
    ASSERT_NE(outcome, nullptr);
    EXPECT_FALSE(outcome->passed);
    EXPECT_EQ(outcome->id, 41706u);
    EXPECT_EQ(outcome->serial, L"GG\u00e90001");
    EXPECT_EQ(outcome->outcome, L"failed");
    const UnitLine progress = ReadUnitLine(R"({"event":"progress","percent":46})");
    ASSERT_NE(std::get_if<UnitProgress>(&progress), nullptr);
    EXPECT_EQ(std::get<UnitProgress>(progress).percent, 46);
    const UnitLine remark = ReadUnitLine("trelvik: the controller is unchanged");
    ASSERT_NE(std::get_if<UnitRemark>(&remark), nullptr);
    EXPECT_EQ(std::get<UnitRemark>(remark).text, L"the controller is unchanged");
    for (std::string_view other :
         {R"({"event":"start","operation":"program"})", "41706 Update Flash Data Fail!",
          R"({"event":"result",)", R"({"event":"progress","percent":"x"})"}) {
        EXPECT_TRUE(std::holds_alternative<std::monostate>(ReadUnitLine(other))) << other;
    }
    EXPECT_EQ(ReadControllerList({"1-1\t0C31", "-\t0C32", "1-3.1\t-"}).size(), 2u);
}

TEST(GangSounds, EachSoundIsAPlayableWaveOfItsOwn) {
    const std::vector<uint8_t> pass = WaveFile(TonesOf(GangSound::Pass));
    const std::vector<uint8_t> fail = WaveFile(TonesOf(GangSound::Fail));
    EXPECT_NE(pass, fail);
    for (const std::vector<uint8_t>& wave : {pass, fail}) {
        ASSERT_GT(wave.size(), 44u);
        EXPECT_EQ(std::string(wave.begin(), wave.begin() + 4), "RIFF");
        EXPECT_EQ(std::string(wave.begin() + 8, wave.begin() + 16), "WAVEfmt ");
        const uint32_t riff = wave[4] | wave[5] << 8 | wave[6] << 16 | uint32_t(wave[7]) << 24;
        EXPECT_EQ(riff, wave.size() - 8);
        const uint32_t data = wave[40] | wave[41] << 8 | wave[42] << 16 | uint32_t(wave[43]) << 24;
        EXPECT_EQ(data, wave.size() - 44);
    }
    // Short: the next unit is under way before it ends.
    EXPECT_LT(pass.size() - 44, size_t(kSoundSampleRate) * 2 / 2);
}

}  // namespace
}  // namespace trelvik::testing
