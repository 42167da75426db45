// The register-level EFUSE path: the indirect write, the busy wait, byte reads and burns, and
// the programming state around a burn.
#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/Seams.h"
#include "targets/Targets.h"
#include "tests/targets/eeprom_efuse/DeviceFixture.h"
#include "tests/targets/eeprom_efuse/RegisterJournal.h"

namespace trelvik::testing {
namespace {

using Waits = std::vector<long long>;
using Fixture = DeviceFixture<CEfuseInfo_USB>;

// busyPolls is how many polls still find the busy bit set, so 0 means it is clear at the first.
// The extra text follows the newline and must therefore be made of whole lines.
std::string RegisterScenario(int busyPolls, const std::string& extra = "") {
    return "controller usb-stor efuse-path=registers busy-polls=" + std::to_string(busyPolls) +
           "\n" + extra;
}

// The fold over the comma operator runs from left to right, so the parts are joined in the order
// they are given. The journal comparisons depend on that order.
template <class... Parts>
std::vector<std::string> Concat(const Parts&... parts) {
    std::vector<std::string> all;
    (all.insert(all.end(), parts.begin(), parts.end()), ...);
    return all;
}

// ---- Indirect write -----------------------------------------------------------------------

struct IndirectCase {
    const char* name;
    int failingWrite;  // 1-based; 0 = none fails
    uint32_t result;
    // Counts the refused write as well, because the journal records the attempt: a refusal of
    // write 6 leaves six entries.
    size_t writes;
    // The 4 ms pause follows only a complete sequence; a refused write ends it with no wait at
    // all.
    Waits waits;
};

void PrintTo(const IndirectCase& c, std::ostream* out) {
    *out << c.name;
}

class IndirectWriteTest : public ::testing::TestWithParam<IndirectCase> {};

TEST_P(IndirectWriteTest, NineWritesThenASettlingPause) {
    const IndirectCase& c = GetParam();
    Fixture fixture(
        RegisterScenario(1, c.failingWrite == 0 ? "" : FailCalls("VSWriteMem", {c.failingWrite})));
    ASSERT_TRUE(fixture.bound);
    // The register functions are called directly here, below the operations that open the device
    // on their own, so each test has to open it first.
    ASSERT_EQ(trelvik::DeviceChainOf(fixture.target).OpenDevice(), 1U);

    EXPECT_EQ(trelvik::DeviceChainOf(fixture.target).IndirectRegWrite(0xB8), c.result);

    // A failing run must match the beginning of the full sequence and stop there: nothing is
    // retried and nothing follows the refused write.
    const std::vector<std::string> all = IndirectWrites(0xB8);
    EXPECT_EQ(RegisterCalls(fixture.sim.Journal()),
              std::vector<std::string>(all.begin(), all.begin() + static_cast<long>(c.writes)));
    EXPECT_EQ(fixture.sleeper.Waits(), c.waits);
}

INSTANTIATE_TEST_SUITE_P(Writes, IndirectWriteTest,
                         ::testing::Values(IndirectCase{"AllWritesTake", 0, 1, 9, {4}},
                                           IndirectCase{"ValueRefused", 1, 0, 1, {}},
                                           IndirectCase{"CommitRefused", 6, 0, 6, {}},
                                           IndirectCase{"LastStrobeRefused", 9, 0, 9, {}}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Busy wait ----------------------------------------------------------------------------

class BusyWaitTest : public ::testing::TestWithParam<int> {};

// Each poll waits 128 ms first; the bit clear on the 8th poll still counts, set after it fails.
TEST_P(BusyWaitTest, ReadByteWaitsForTheBusyBit) {
    const int busyPolls = GetParam();
    // The wait gives up after eight polls. With 7 busy polls the eighth finds the bit clear and
    // the read succeeds; with 8 the eighth still finds it set and the read fails.
    const bool done = busyPolls < 8;
    Fixture fixture(RegisterScenario(busyPolls));
    ASSERT_TRUE(fixture.bound);
    ASSERT_EQ(trelvik::DeviceChainOf(fixture.target).OpenDevice(), 1U);
    const std::vector<uint8_t> fuses = fixture.sim.Memory(0, "efuse");

    uint8_t value = 0;
    EXPECT_EQ(trelvik::DeviceChainOf(fixture.target).EfuseRegReadByte(0x11, value), done ? 1U : 0U);

    // One poll more than the busy ones sees the bit clear, so 0 gives one poll and 7 gives eight.
    // The failing case also stops at eight.
    const size_t polls = done ? static_cast<size_t>(busyPolls) + 1 : 8;
    // The command is 0x80 combined with the low four bits of the index, so index 0x11 is sent as
    // 0x81.
    std::vector<std::string> expected = {Write(kEfuseCommand, 0x81)};
    expected.insert(expected.end(), polls, Read(kEfuseCommand));
    if (done) {
        // The data register is read only once the bit is clear; after a timeout the journal must
        // end with the polls.
        expected.push_back(Read(kEfuseData));
        EXPECT_EQ(value, fuses[1]) << "index 0x11 reaches fuse byte 1";
    }
    EXPECT_EQ(RegisterCalls(fixture.sim.Journal()), expected);
    // Parentheses are needed here: Waits(polls, 128) is that many entries of 128, while braces
    // would make a list of two numbers.
    EXPECT_EQ(fixture.sleeper.Waits(), Waits(polls, 128));
}

INSTANTIATE_TEST_SUITE_P(Polls, BusyWaitTest, ::testing::Values(0, 1, 7, 8));

TEST(BusyWaitFailureTest, AFailedPollEndsTheWait) {
    // The bit would clear after three busy polls, but the very first poll is refused, and this
    // must end the wait at once rather than count as still busy.
    Fixture fixture(RegisterScenario(3, FailCalls("VSReadMem", {1})));
    ASSERT_TRUE(fixture.bound);
    ASSERT_EQ(trelvik::DeviceChainOf(fixture.target).OpenDevice(), 1U);
    // A marker value: a failed read has to leave the caller's variable untouched.
    uint8_t value = 0x5A;
    EXPECT_EQ(trelvik::DeviceChainOf(fixture.target).EfuseRegReadByte(2, value), 0U);
    EXPECT_EQ(value, 0x5A);
    EXPECT_EQ(RegisterCalls(fixture.sim.Journal()),
              (std::vector<std::string>{Write(kEfuseCommand, 0x82), Read(kEfuseCommand)}));
    EXPECT_EQ(fixture.sleeper.Waits(), Waits{128});
}

// The burn command is 0xA0 combined with the low four bits of the index, so 0x13 is sent as 0xA3
// and burns fuse byte 3. Two busy polls and one clear one make three reads of the command
// register, each after its own 128 ms wait. The data must go first because the command starts the
// burn.
TEST(EfuseRegWriteByteTest, DataThenBurnCommandThenWait) {
    Fixture fixture("controller usb-stor efuse-path=registers busy-polls=2 efuse-content=blank\n");
    ASSERT_TRUE(fixture.bound);
    ASSERT_EQ(trelvik::DeviceChainOf(fixture.target).OpenDevice(), 1U);
    EXPECT_EQ(trelvik::DeviceChainOf(fixture.target).EfuseRegWriteByte(0x13, 0x3C), 1U);
    EXPECT_EQ(
        RegisterCalls(fixture.sim.Journal()),
        (std::vector<std::string>{Write(kEfuseData, 0x3C), Write(kEfuseCommand, 0xA3),
                                  Read(kEfuseCommand), Read(kEfuseCommand), Read(kEfuseCommand)}));
    EXPECT_EQ(fixture.sim.Memory(0, "efuse")[3], 0x3C);
    EXPECT_EQ(fixture.sleeper.Waits(), Waits(3, 128));
}

// ---- Reading all fuses --------------------------------------------------------------------

TEST(EfuseRegReadTest, ReadsEveryByteWithProgress) {
    Fixture fixture(RegisterScenario(0));
    ASSERT_TRUE(fixture.bound);
    ASSERT_EQ(trelvik::DeviceChainOf(fixture.target).OpenDevice(), 1U);
    std::vector<uint8_t> fuses(16, 0x00);
    ASSERT_EQ(trelvik::DeviceChainOf(fixture.target).EfuseRegRead(fuses, true), 1U);
    EXPECT_EQ(fuses, fixture.sim.Memory(0, "efuse"));
    // Progress rises by 5 for each byte read, from 25 after the first to 100 after the sixteenth.
    EXPECT_EQ(fixture.Progress(), (std::vector<uint32_t>{25, 30, 35, 40, 45, 50, 55, 60, 65, 70, 75,
                                                         80, 85, 90, 95, 100}));

    // A shorter buffer is accepted and limits how many bytes are read.
    std::vector<uint8_t> few(3, 0x00);
    ASSERT_EQ(trelvik::DeviceChainOf(fixture.target).EfuseRegRead(few, false), 1U);
    EXPECT_EQ(fixture.Progress().size(), 16U) << "no progress when none is asked";

    // The earlier reads filled the journal; without clearing it the check for no device access
    // below could not hold.
    fixture.sim.ClearJournal();
    EXPECT_EQ(trelvik::DeviceChainOf(fixture.target).EfuseRegRead({}, true), 0U)
        << "nothing to read is a failure";
    EXPECT_TRUE(fixture.sim.Journal().empty());
}

// Blank fuses read 0xFF, so whatever value the test burns can be read back unchanged.
const std::string kBlankRegisters =
    "controller usb-stor efuse-path=registers busy-polls=0 efuse-content=blank\n";

// ---- Programming --------------------------------------------------------------------------

const std::vector<std::string> kEnter =
    Concat(IndirectWrites(0xB8), std::vector<std::string>{Write(kProgramming, 0xFC)});
// Mirrors kEnter in reverse: the programming register is restored first and the indirect write
// comes last, with 0x38 being 0xB8 without its top bit.
const std::vector<std::string> kLeave =
    Concat(std::vector<std::string>{Write(kProgramming, 0xFF)}, IndirectWrites(0x38));

// One burn and its read-back with the busy bit clear at the first poll.
std::vector<std::string> BurnAndCheck(uint8_t index, uint8_t value) {
    // Six calls per byte: data, burn command, poll, read command, poll, data read back. For index
    // 9 the commands are 0xA9 and 0x89. The index must stay below 16, or it would change the
    // command bits.
    return {Write(kEfuseData, value), Write(kEfuseCommand, static_cast<uint8_t>(0xA0 | index)),
            Read(kEfuseCommand),      Write(kEfuseCommand, static_cast<uint8_t>(0x80 | index)),
            Read(kEfuseCommand),      Read(kEfuseData)};
}

TEST(EfuseRegProgramTest, BurnsAndVerifiesEveryByteThatIsNotFF) {
    Fixture fixture(kBlankRegisters);
    ASSERT_TRUE(fixture.bound);
    ASSERT_EQ(trelvik::DeviceChainOf(fixture.target).OpenDevice(), 1U);
    std::vector<uint8_t> image(16, 0xFF);
    image[0] = 0x34;
    // Zero is a real value to burn; only 0xFF means that a byte is left alone.
    image[9] = 0x00;

    EXPECT_EQ(trelvik::DeviceChainOf(fixture.target).EfuseRegProgram(image), 1U);

    EXPECT_EQ(fixture.sim.Memory(0, "efuse"), image);
    EXPECT_EQ(RegisterCalls(fixture.sim.Journal()),
              Concat(kEnter, BurnAndCheck(0, 0x34), BurnAndCheck(9, 0x00), kLeave));
    // The first 4 and 128 belong to entering the programming state, the next four waits are the
    // burn and read-back polls of the two bytes, and the last 4 and 128 belong to leaving it.
    EXPECT_EQ(fixture.sleeper.Waits(), (Waits{4, 128, 128, 128, 128, 128, 4, 128}));
}

// An image with nothing to burn succeeds and still enters and leaves the programming state. The
// fuses here are not set to blank, so the comparison with their earlier content shows that they
// were left alone.
TEST(EfuseRegProgramTest, AllFFBurnsNothing) {
    Fixture fixture(RegisterScenario(0));
    ASSERT_TRUE(fixture.bound);
    ASSERT_EQ(trelvik::DeviceChainOf(fixture.target).OpenDevice(), 1U);
    const std::vector<uint8_t> before = fixture.sim.Memory(0, "efuse");

    EXPECT_EQ(
        trelvik::DeviceChainOf(fixture.target).EfuseRegProgram(std::vector<uint8_t>(16, 0xFF)), 1U);

    EXPECT_EQ(fixture.sim.Memory(0, "efuse"), before);
    EXPECT_EQ(RegisterCalls(fixture.sim.Journal()), Concat(kEnter, kLeave));
}

// Stops the run at one of its waits, as the operator's Cancel would.
class StopAtWait final : public platform::Sleeper {
  public:
    // Takes the place of the fixture's recording sleeper, so the waits of such a run are counted
    // here and no longer recorded there. The dialog is held by reference and must outlive this
    // object.
    StopAtWait(RecordingDialog& dialog, size_t stopAt) : dialog_(dialog), stopAt_(stopAt) {
        platform::SetSleeper(this);
    }
    // Clears the registration so that no pointer to a destroyed object remains.
    ~StopAtWait() override { platform::SetSleeper(nullptr); }
    // The seam holds this object's address, so a copy would unregister the sleeper when it is
    // destroyed while the first is still in use.
    StopAtWait(const StopAtWait&) = delete;
    StopAtWait& operator=(const StopAtWait&) = delete;
    void Sleep(std::chrono::milliseconds) override {
        // Waits are counted from 1 and the flag is set during the matching one. The call returns
        // without pausing, and the code under test notices the stop when it next looks.
        if (++waits_ == stopAt_) {
            dialog_.SetStop(true);
        }
    }

  private:
    RecordingDialog& dialog_;
    size_t stopAt_;
    size_t waits_ = 0;
};

struct ProgramFailureCase {
    const char* name;
    int busyPolls;
    std::vector<uint8_t> before;  // the fuses before
    size_t stopAtWait;            // 0 = no stop
    std::vector<uint8_t> after;
};

void PrintTo(const ProgramFailureCase& c, std::ostream* out) {
    *out << c.name;
}

class ProgramFailureTest : public ::testing::TestWithParam<ProgramFailureCase> {};

// Bytes 2, 3 and 5 are asked for, in that order.
const std::vector<uint8_t> kRequest = [] {
    // Bytes left at 0xFF are not requested, so just three indexes take part.
    std::vector<uint8_t> image(16, 0xFF);
    image[2] = 0x0F;
    image[3] = 0xF0;
    image[5] = 0x55;
    return image;
}();

// Takes index and value pairs over an otherwise unburnt set of 16, so a row lists only the bytes
// that differ from 0xFF.
std::vector<uint8_t> Blank(std::initializer_list<std::pair<size_t, uint8_t>> burnt) {
    std::vector<uint8_t> fuses(16, 0xFF);
    for (auto [index, value] : burnt) {
        fuses[index] = value;
    }
    return fuses;
}

// Whatever ends the run, what was burnt stays and the leaving sequence still closes the journal. A
// differing read-back at byte 3 means byte 5 is not tried. A stop at wait 4 falls into byte 2's
// read-back, so that byte is complete and the other two stay blank; a stop at wait 2 falls into
// the entry pause, before any burn.
TEST_P(ProgramFailureTest, LeavesTheProgrammingStateAndKeepsWhatWasBurnt) {
    const ProgramFailureCase& c = GetParam();
    Fixture fixture(RegisterScenario(c.busyPolls));
    fixture.sim.SetMemory(0, "efuse", c.before);
    ASSERT_TRUE(fixture.bound);
    ASSERT_EQ(trelvik::DeviceChainOf(fixture.target).OpenDevice(), 1U);
    // Declared after the fixture and therefore destroyed before it, while the dialog it refers to
    // still exists. Rows without a stop leave it empty and keep the recording sleeper.
    std::optional<StopAtWait> stop;
    if (c.stopAtWait != 0) {
        stop.emplace(fixture.dialog, c.stopAtWait);
    }

    EXPECT_EQ(trelvik::DeviceChainOf(fixture.target).EfuseRegProgram(kRequest), 0U);

    EXPECT_EQ(fixture.sim.Memory(0, "efuse"), c.after);
    const std::vector<std::string> calls = RegisterCalls(fixture.sim.Journal());
    // Guards the iterator arithmetic below and makes sure that the opening and closing sequences
    // cannot overlap. The calls between them vary by row and are not compared.
    ASSERT_GE(calls.size(), kEnter.size() + kLeave.size());
    EXPECT_EQ(std::vector<std::string>(calls.begin(), calls.begin() + kEnter.size()), kEnter);
    EXPECT_EQ(std::vector<std::string>(calls.end() - static_cast<long>(kLeave.size()), calls.end()),
              kLeave);
}

INSTANTIATE_TEST_SUITE_P(
    Failures, ProgramFailureTest,
    ::testing::Values(
        // Byte 3 already reads 0x0F: 0xF0 needs bits back at 1, so the read-back differs.
        ProgramFailureCase{"ReadBackDiffers", 0, Blank({{3, 0x0F}}), 0,
                           Blank({{2, 0x0F}, {3, 0x0F}})},
        ProgramFailureCase{"BusyForever", 8, Blank({}), 0, Blank({})},
        // Waits: indirect 4, entry 128, byte 2's two polls; the stop comes with the second.
        ProgramFailureCase{"StopAfterTheFirstByte", 0, Blank({}), 4, Blank({{2, 0x0F}})},
        ProgramFailureCase{"StopBeforeTheFirstByte", 0, Blank({}), 2, Blank({})}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace trelvik::testing
