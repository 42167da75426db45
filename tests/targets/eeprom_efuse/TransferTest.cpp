// The retrying EEPROM and EFUSE transfers and the write-then-verify updates, against the
// simulated card reader: attempts, waits, what reaches the part, and the trace lines.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "targets/Targets.h"
#include "tests/targets/eeprom_efuse/DeviceFixture.h"
#include "tests/targets/eeprom_efuse/TraceLines.h"

namespace trelvik::testing {
namespace {

using Waits = std::vector<long long>;

// Distinct bytes for the images written.
std::vector<uint8_t> Pattern(size_t size, uint8_t seed) {
    // Each byte is the one before it plus 7, cut to eight bits. 7 is odd, so a value comes back
    // only after 256 bytes, and a shifted or truncated image shows in a compare. Pattern(3, 0x21)
    // gives 0x21, 0x28, 0x2F.
    std::vector<uint8_t> bytes(size);
    for (size_t i = 0; i < size; ++i) {
        bytes[i] = static_cast<uint8_t>(seed + i * 7);
    }
    return bytes;
}

enum class Transfer { ReadEeprom, WriteEeprom, WriteEepromBlock, ReadEfuse, WriteEfuse };

// The name under which a transfer's calls appear in the simulator's journal. Both EEPROM writes go
// through VSWriteEeprom, so a test tells them apart by the length of the call, 128 against 511.
const char* EntryOf(Transfer transfer) {
    switch (transfer) {
        case Transfer::ReadEeprom:
            return "VSReadEeprom";
        case Transfer::WriteEeprom:
        case Transfer::WriteEepromBlock:
            return "VSWriteEeprom";
        case Transfer::ReadEfuse:
            return "VSReadEfuse";
        case Transfer::WriteEfuse:
            return "VSWriteEfuse";
    }
    // Reached only by a value that is none of the enumerators.
    return "";
}

// Runs one transfer and hands back its raw result. The sizes of the buffers here, 128 and 16, are
// the lengths the retry cases expect to find in the journal, so they have to change together with
// the cases and the sizes in the scenario. What a read brings back is dropped, because these tests
// look at the attempts and not at the data.
uint32_t RunTransfer(CDevTypeInfo& target, Transfer transfer, const SimFixture& sim) {
    std::vector<uint8_t> eeprom(128, 0);
    std::vector<uint8_t> fuses(16, 0);
    switch (transfer) {
        case Transfer::ReadEeprom:
            return trelvik::DeviceChainOf(target).MP_ReadEeprom(eeprom);
        case Transfer::WriteEeprom:
            return trelvik::DeviceChainOf(target).MP_WriteEeprom(Pattern(128, 3));
        case Transfer::WriteEepromBlock:
            return trelvik::DeviceChainOf(target).MP_WriteEepromBlock(Pattern(128, 3));
        case Transfer::ReadEfuse:
            return trelvik::DeviceChainOf(target).MP_ReadEfuse(fuses);
        case Transfer::WriteEfuse:
            // Burning what is already burnt changes nothing and is accepted.
            return trelvik::DeviceChainOf(target).MP_WriteEfuse(sim.Memory(0, "efuse"));
    }
    return 0;
}

struct RetryCase {
    const char* name;
    Transfer transfer;
    // Added behind the scenario's newline, so it begins a line of its own. Empty means every call
    // succeeds.
    std::string faults;
    uint32_t result;
    size_t calls;
    // Expected in every attempt, retries included. It is 511 for the block write although the
    // image passed in has 128 bytes.
    uint32_t length;
    // The waits of the transfer alone, in order. An empty list means it must not wait at all.
    Waits waits;
};

// GoogleTest finds this through the parameter's namespace and prints the case name in place of the
// raw bytes of the struct.
void PrintTo(const RetryCase& c, std::ostream* out) {
    *out << c.name;
}

class RetryTest : public ::testing::TestWithParam<RetryCase> {};

// One body for all five transfers: the case supplies the faults, and the journal and the recording
// sleeper show how many attempts were made and what followed each of them.
TEST_P(RetryTest, AttemptsAndWaits) {
    const RetryCase& c = GetParam();
    DeviceFixture<CEepromInfo_USB> fixture("controller usb-stor eeprom=128 efuse=16\n" + c.faults);
    ASSERT_TRUE(fixture.bound);
    ASSERT_EQ(trelvik::DeviceChainOf(fixture.target).OpenDevice(), 1U);
    // Waits recorded up to here belong to binding and opening. Their number is kept so that the
    // compare at the end can skip them.
    const size_t waitsBefore = fixture.sleeper.Waits().size();

    EXPECT_EQ(RunTransfer(fixture.target, c.transfer, fixture.sim), c.result);

    const std::vector<JournalRecord> calls = fixture.sim.Journal(EntryOf(c.transfer));
    // Fatal, so that a wrong number of attempts is reported once and not again through the checks
    // on each call.
    ASSERT_EQ(calls.size(), c.calls);
    for (const JournalRecord& call : calls) {
        EXPECT_EQ(call.Number("length"), c.length);
        // Not every entry point journals these two arguments, so they are checked only where a
        // call has them.
        if (call.arguments.contains("length16")) {
            EXPECT_EQ(call.Number("length16"), c.length);
        }
        if (call.arguments.contains("zero")) {
            EXPECT_EQ(call.Number("zero"), 0U);
        }
    }
    const Waits waits = fixture.sleeper.Waits();
    EXPECT_EQ(Waits(waits.begin() + static_cast<long>(waitsBefore), waits.end()), c.waits);
}

// Makes every attempt return 0, so the transfer uses up all three attempts and the case expects 0
// as its result.
const std::string kNever = "always result=0";

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Transfers, RetryTest,
    ::testing::Values(
        // Reads wait only after a failed attempt.
        RetryCase{"ReadEepromFirstAttempt", Transfer::ReadEeprom, "",
                  1, 1, 128, {}},
        RetryCase{"ReadEepromThirdAttempt", Transfer::ReadEeprom, FailCalls("VSReadEeprom", {1, 2}),
                  1, 3, 128, {128, 128}},
        RetryCase{"ReadEepromNever", Transfer::ReadEeprom, "fault VSReadEeprom " + kNever,
                  0, 3, 128, {128, 128, 128}},
        // Only the value 1 ends the attempts; the last raw value is handed back.
        RetryCase{"ReadEepromRawValue", Transfer::ReadEeprom, "fault VSReadEeprom result=2",
                  2, 3, 128, {128, 128, 128}},
        // Writes wait after every attempt, the successful one included.
        RetryCase{"WriteEepromFirstAttempt", Transfer::WriteEeprom, "",
                  1, 1, 128, {128}},
        RetryCase{"WriteEepromSecondAttempt", Transfer::WriteEeprom,
                  FailCalls("VSWriteEeprom", {1}),
                  1, 2, 128, {128, 128}},
        RetryCase{"WriteEepromNever", Transfer::WriteEeprom, "fault VSWriteEeprom " + kNever,
                  0, 3, 128, {128, 128, 128}},
        RetryCase{"BlockFirstAttempt", Transfer::WriteEepromBlock, "",
                  1, 1, 511, {128}},
        RetryCase{"BlockThirdAttempt", Transfer::WriteEepromBlock,
                  FailCalls("VSWriteEeprom", {1, 2}),
                  1, 3, 511, {128, 128, 128}},
        RetryCase{"BlockNever", Transfer::WriteEepromBlock, "fault VSWriteEeprom " + kNever,
                  0, 3, 511, {128, 128, 128}},
        RetryCase{"ReadEfuseFirstAttempt", Transfer::ReadEfuse, "",
                  1, 1, 16, {}},
        RetryCase{"ReadEfuseSecondAttempt", Transfer::ReadEfuse, FailCalls("VSReadEfuse", {1}),
                  1, 2, 16, {128}},
        RetryCase{"ReadEfuseNever", Transfer::ReadEfuse, "fault VSReadEfuse " + kNever,
                  0, 3, 16, {128, 128, 128}},
        RetryCase{"WriteEfuseFirstAttempt", Transfer::WriteEfuse, "",
                  1, 1, 16, {128}},
        RetryCase{"WriteEfuseThirdAttempt", Transfer::WriteEfuse, FailCalls("VSWriteEfuse", {1, 2}),
                  1, 3, 16, {128, 128, 128}},
        RetryCase{"WriteEfuseNever", Transfer::WriteEfuse, "fault VSWriteEfuse " + kNever,
                  0, 3, 16, {128, 128, 128}}),
    [](const auto& info) { return std::string(info.param.name); });
// clang-format on

TEST(TransferStopTest, AStopBeforeTheFirstAttemptReachesNothing) {
    // The device is opened before the stop is set, so the zero results come from the stop and not
    // from a missing device.
    DeviceFixture<CEepromInfo_USB> fixture("controller usb-stor\n");
    ASSERT_TRUE(fixture.bound);
    ASSERT_EQ(trelvik::DeviceChainOf(fixture.target).OpenDevice(), 1U);
    fixture.dialog.SetStop(true);
    // The stop stays set for the whole loop, so each transfer meets it before its first attempt.
    for (Transfer transfer :
         {Transfer::ReadEeprom, Transfer::WriteEeprom, Transfer::WriteEepromBlock,
          Transfer::ReadEfuse, Transfer::WriteEfuse}) {
        EXPECT_EQ(RunTransfer(fixture.target, transfer, fixture.sim), 0U) << EntryOf(transfer);
        EXPECT_TRUE(fixture.sim.Journal(EntryOf(transfer)).empty()) << EntryOf(transfer);
    }
    // Checked after all five transfers. Even the writes, which otherwise wait after every attempt,
    // must not wait when no attempt was made.
    EXPECT_TRUE(fixture.sleeper.Waits().empty());
}

// The block is always 511 bytes: the image's first bytes, then zeros. A 512-byte part shows
// every byte of it and keeps its last byte.
TEST(EepromBlockTest, HoldsTheImageThenZeros) {
    // No image at all, one shorter than the block, one that fills it exactly, and one that is
    // longer and has to be cut.
    for (size_t imageSize : {size_t{0}, size_t{200}, size_t{511}, size_t{600}}) {
        DeviceFixture<CEepromInfo_USB> fixture("controller usb-stor eeprom=512\n");
        ASSERT_TRUE(fixture.bound);
        // The old content is a pattern so that leftovers show: byte 511 starts as 0x39, while a
        // 600-byte image has 0x8A at that place. Neither a zero fill nor an overlong write could
        // pass for the kept byte.
        const std::vector<uint8_t> before = Pattern(512, 0x40);
        fixture.sim.SetMemory(0, "eeprom", before);
        ASSERT_EQ(trelvik::DeviceChainOf(fixture.target).OpenDevice(), 1U);
        const std::vector<uint8_t> image = Pattern(imageSize, 0x91);

        ASSERT_EQ(trelvik::DeviceChainOf(fixture.target).MP_WriteEepromBlock(image), 1U);

        const std::vector<uint8_t> after = fixture.sim.Memory(0, "eeprom");
        ASSERT_EQ(after.size(), 512U);
        // The number of image bytes that fit: 200 of 200, but 511 of 600. From there up to byte
        // 510 the block must hold zeros.
        const size_t kept = std::min<size_t>(imageSize, 511);
        for (size_t i = 0; i < 511; ++i) {
            ASSERT_EQ(after[i], i < kept ? image[i] : 0) << imageSize << " byte " << i;
        }
        // The one byte beyond the block still has its old value.
        EXPECT_EQ(after[511], before[511]) << imageSize;
    }
}

// ---- The updates and their trace lines ----------------------------------------------------

struct UpdateCase {
    const char* name;
    // Chooses the update to run, and with it the read entry point whose lengths are checked.
    bool efuse;
    std::string faults;
    uint32_t result;
    // The complete log of the update, in order. An extra line fails the case just as a missing one
    // does.
    std::vector<std::string> trace;
};

void PrintTo(const UpdateCase& c, std::ostream* out) {
    *out << c.name;
}

class UpdateTest : public ::testing::TestWithParam<UpdateCase> {};

// Each update runs against a part with one kind of fault, and both its result and its whole log
// are compared. The result alone would not tell a failed write from a failed read or a mismatch,
// since all of them return 0.
TEST_P(UpdateTest, WritesReadsBackAndCompares) {
    const UpdateCase& c = GetParam();
    // The fuses start blank because this test burns a new pattern, unlike the retry cases, which
    // burn the content the part already has.
    DeviceFixture<CEepromInfo_USB> fixture(
        "controller usb-stor eeprom=128 efuse=16 efuse-content=blank\n" + c.faults);
    ASSERT_TRUE(fixture.bound);
    ASSERT_EQ(trelvik::DeviceChainOf(fixture.target).OpenDevice(), 1U);
    TempFolder logFolder;
    uint32_t result = 0;
    std::vector<std::string> trace;
    {
        // The log opens only after the device did, so nothing from opening gets into the expected
        // lines. The lines are read while the log still exists, and the log goes before its folder
        // does.
        ScopedTraceLog log(logFolder, kTraceDevice);
        // 100 bytes on a 128-byte EEPROM, so a read-back of the whole part would be noticed by the
        // length check below.
        result = c.efuse
                     ? trelvik::DeviceChainOf(fixture.target).MP_UpdateEfuse(Pattern(16, 0x21))
                     : trelvik::DeviceChainOf(fixture.target).MP_UpdateEeprom(Pattern(100, 0x21));
        trace = TraceLines(log);
    }
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(trace, c.trace);

    // The read-back covers exactly what was written.
    const char* read = c.efuse ? "VSReadEfuse" : "VSReadEeprom";
    // Every retry of the read must ask for the same length too. When no read was made, there is
    // nothing here to compare.
    for (const JournalRecord& call : fixture.sim.Journal(read)) {
        EXPECT_EQ(call.Number("length"), c.efuse ? 16U : 100U);
    }
}

// The scope that TraceLines leaves at the start of each line once the thread identifier is cut.
const std::string kEepromScope = "CMpFlow2::MP_UpdateEeprom:> ";
const std::string kEfuseScope = "CMpFlow2::MP_UpdateEfuse:> ";

// A fault marked always outlasts the retries, so the update sees the transfer fail for good. Each
// case expects START first and EXIT last, so a failing update has to run to its end as well.
INSTANTIATE_TEST_SUITE_P(
    Updates, UpdateTest,
    ::testing::Values(
        UpdateCase{"EepromVerified",
                   false,
                   "",
                   1,
                   {kEepromScope + "START --->>>", kEepromScope + "EXIT <<<---"}},
        UpdateCase{"EepromWriteFails",
                   false,
                   "fault VSWriteEeprom always\n",
                   0,
                   {kEepromScope + "START --->>>", kEepromScope + "MP_WriteEeprom Fail!",
                    kEepromScope + "EXIT <<<---"}},
        // The compare still runs over the zeroed buffer of the failed read.
        UpdateCase{"EepromReadFails",
                   false,
                   "fault VSReadEeprom always\n",
                   0,
                   {kEepromScope + "START --->>>", kEepromScope + "MP_ReadEeprom Fail!",
                    kEepromScope + "Memcmp Fail!", kEepromScope + "EXIT <<<---"}},
        UpdateCase{"EepromReadBackDiffers",
                   false,
                   "fault VSReadEeprom corrupt\n",
                   0,
                   {kEepromScope + "START --->>>", kEepromScope + "Memcmp Fail!",
                    kEepromScope + "EXIT <<<---"}},
        UpdateCase{"EfuseVerified",
                   true,
                   "",
                   1,
                   {kEfuseScope + "START --->>>", kEfuseScope + "EXIT <<<---"}},
        UpdateCase{"EfuseWriteFails",
                   true,
                   "fault VSWriteEfuse always\n",
                   0,
                   {kEfuseScope + "START --->>>", kEfuseScope + "MP_WriteEfuse Fail!",
                    kEfuseScope + "EXIT <<<---"}},
        UpdateCase{"EfuseReadFails",
                   true,
                   "fault VSReadEfuse always\n",
                   0,
                   {kEfuseScope + "START --->>>", kEfuseScope + "MP_ReadEfuse Fail!",
                    kEfuseScope + "EXIT <<<---"}},
        // A fuse read back different fails without a line of its own.
        UpdateCase{"EfuseReadBackDiffers",
                   true,
                   "fault VSReadEfuse corrupt\n",
                   0,
                   {kEfuseScope + "START --->>>", kEfuseScope + "EXIT <<<---"}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace trelvik::testing
