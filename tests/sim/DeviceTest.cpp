// The emulated controller as a host sees it through the library: status records, identities,
// memories, registers and the checks on every request.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <regex>
#include <span>
#include <sstream>
#include <string>
#include <vector>

#include "sim/EntryPoints.h"
#include "tests/sim/SimBinding.h"
#include "tests/sim/SimTesting.h"

namespace trelvik::testing {
namespace {

TEST(SimRegistryTest, EveryEntryPointIsExported) {
    auto library = SimFixture::LoadLibrary();
    ASSERT_NE(library, nullptr);
    for (const sim::EntryPoint& entry : sim::kEntryPoints) {
        EXPECT_NE(library->Symbol(std::string(entry.name).c_str()), nullptr) << entry.name;
    }
}

// The names on the header's list, as the preprocessor expands it.
std::vector<std::string> ListedNames() {
    // The macro turns each list entry into its quoted name and a comma, so the expanded list
    // becomes the initializer of the returned vector.
    return {
#define TRELVIK_LISTED_NAME(result, name, parameters, presence) #name,
        VSCRLIB_ENTRY_POINTS(TRELVIK_LISTED_NAME)
#undef TRELVIK_LISTED_NAME
    };
}

// A file that cannot be opened records a failure and gives empty text. EXPECT is used because
// gtest's ASSERT macros return without a value and so cannot stand in a function that returns one.
std::string SourceText(const char* file) {
    std::ifstream in(std::filesystem::path(TRELVIK_SOURCE_DIR) / file, std::ios::binary);
    EXPECT_TRUE(in) << file;
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Collects the first word of each non-blank line after the EXPORTS line, so an ordinal or
// attribute behind a name is ignored. Any other directive placed after EXPORTS would be taken for
// a name.
std::vector<std::string> DefinitionFileExports(const std::string& text) {
    std::istringstream lines(text);
    std::vector<std::string> names;
    bool inExports = false;
    for (std::string line; std::getline(lines, line);) {
        // Cuts the line at a comment. Without a semicolon, find gives npos and substr keeps the
        // whole line.
        std::istringstream words(line.substr(0, line.find(';')));
        std::string word;
        if (!(words >> word)) {
            continue;
        }
        if (inExports) {
            names.push_back(word);
        }
        // Set only after the push above, so the EXPORTS keyword itself is not collected as a name.
        inExports = inExports || word == "EXPORTS";
    }
    return names;
}

// Only a Windows build reads the .def file, so nothing else here would notice it going stale.
TEST(SimExportListTest, TheDefFileExportsExactlyTheListedNames) {
    std::vector<std::string> exported = DefinitionFileExports(SourceText("sim/VsCRLib.def"));
    std::vector<std::string> listed = ListedNames();
    // Order does not matter, so both lists are sorted first. They stay vectors rather than sets,
    // so a name exported twice still shows as a difference.
    std::ranges::sort(exported);
    std::ranges::sort(listed);
    EXPECT_EQ(exported, listed);
}

// A declaration written out beside the list would reach neither the binding nor the simulator's
// table nor the check above.
TEST(SimExportListTest, TheHeaderDeclaresEveryExportThroughItsList) {
    // Matches the calling-convention macro, white space, an identifier and an opening parenthesis.
    // The identifier is captured so that a failure prints the names of the stray declarations.
    static const std::regex kWrittenOut(R"(VSCRLIB_CALL\s+(\w+)\s*\()");
    const std::string header = SourceText("vscrlib/VsCRLib.h");
    std::vector<std::string> writtenOut;
    for (std::sregex_iterator it(header.begin(), header.end(), kWrittenOut), end; it != end; ++it) {
        writtenOut.push_back((*it)[1]);
    }
    EXPECT_THAT(writtenOut, ::testing::IsEmpty());
}

// The expected bytes are written as they look after the test's masks: byte14 is 0 or 1, byte15 is
// 0 or 0x80, ext21 is 0 or 0x40, and ext29 keeps only the bits of 0x42. A byte7 of 0 does not mean
// the value 0 but none of the three special codes.
struct StatusCase {
    const char* name;
    const char* scenario;
    uint8_t byte7;
    uint8_t byte14;
    uint8_t byte15;
    uint8_t ext21;  // checked only when byte 15 bit 7 is set
    uint8_t ext29;
};

// gtest finds this overload by argument-dependent lookup and shows the case name in place of a
// dump of the struct's bytes.
void PrintTo(const StatusCase& c, std::ostream* out) {
    *out << c.name;
}

class SimStatusTest : public ::testing::TestWithParam<StatusCase> {};

TEST_P(SimStatusTest, RecordsCarryWhatTheHostReads) {
    const StatusCase& c = GetParam();
    SimFixture sim(c.scenario);
    SimBinding lib = SimBinding::Load();
    auto handle = lib.OpenStor();
    ASSERT_NE(handle, 0u);
    auto status = lib.Status(handle);
    EXPECT_EQ(status[2], 0x0C);
    EXPECT_EQ(status[3], 0x31);
    if (c.byte7 == 0) {
        EXPECT_TRUE(status[7] != 0x51 && status[7] != 0x81 && status[7] != 0x84) << +status[7];
    } else {
        EXPECT_EQ(status[7], c.byte7);
    }
    EXPECT_EQ(status[14] & 0x01, c.byte14);
    EXPECT_EQ(status[15] & 0x80, c.byte15);
    std::array<uint8_t, 32> extended{};
    // The extended record exists only when bit 7 of byte 15 is set. Otherwise the call must answer
    // 0, and the two extended columns of the case are not looked at.
    const uint32_t read = lib.VSPpStatus(handle, extended.data(), 32);
    if (c.byte15 == 0) {
        EXPECT_EQ(read, 0u);
        return;
    }
    ASSERT_NE(read, 0u);
    EXPECT_EQ(extended[21] & 0x40, c.ext21);
    EXPECT_EQ(extended[29] & 0x42, c.ext29);
}

// The mode shows in two places: mode 1 sets bit 0 of byte 14, and with a reset request its
// extended byte 29 gives 0x40 where the default gives 0x42. RawOverride sets single bytes over the
// derived ones, so byte 7 reads 0x51 while byte 14 stays 0, unlike in Code52KMode1.
INSTANTIATE_TEST_SUITE_P(
    Scenarios, SimStatusTest,
    ::testing::Values(
        StatusCase{"Default64KMode2", "controller usb-stor pid=0x0C31", 0, 0, 0x80, 0, 0x42},
        StatusCase{"Code52KMode1", "controller usb-stor pid=0x0C31 flash=52K mode=1", 0x51, 1, 0, 0,
                   0},
        StatusCase{"Code60KMode0", "controller usb-stor pid=0x0C31 flash=60K mode=0", 0x81, 0, 0, 0,
                   0},
        StatusCase{"EfuseRegisterPath", "controller usb-stor pid=0x0C31 efuse-path=registers", 0x84,
                   0, 0x80, 0, 0x42},
        StatusCase{"Mode2AsksReset", "controller usb-stor pid=0x0C31 reset-at-open=yes", 0, 0, 0x80,
                   0x40, 0x42},
        StatusCase{"Mode1AsksReset", "controller usb-stor pid=0x0C31 mode=1 reset-at-open=yes", 0,
                   1, 0x80, 0x40, 0x40},
        StatusCase{"RawOverride", "controller usb-stor pid=0x0C31 status[7]=0x51 ext[29]=0x02",
                   0x51, 0, 0x80, 0, 0x02}),
    [](const auto& info) { return std::string(info.param.name); });

// The first controller appears as a storage-class device and as a disk, the second only as a disk.
// The index counts within one appearance, so storage has index 0 only, and disks have 0 and 1.
TEST(SimDeviceTest, OpensByAppearanceWithInstancesAndParents) {
    SimFixture sim("controller usb-stor+usb-disk\ncontroller usb-disk status[4]=1\n");
    SimBinding lib = SimBinding::Load();
    uint32_t index = 0;
    const auto stor = lib.VSOpenKxUsbStor(&index);
    index = 1;
    EXPECT_EQ(lib.VSOpenKxUsbStor(&index), 0u);
    index = 0;
    const auto disk0 = lib.VSOpenKxUsbDisk(&index);
    index = 1;
    const auto disk1 = lib.VSOpenKxUsbDisk(&index);
    index = 2;
    EXPECT_EQ(lib.VSOpenKxUsbDisk(&index), 0u);
    index = 0;
    // An appearance that no controller has, and a null index pointer, both give the handle 0 and
    // not a crash.
    EXPECT_EQ(lib.VSOpenKxUsbCdrom(&index), 0u);
    EXPECT_EQ(lib.VSOpenKxPcieStor(&index), 0u);
    EXPECT_EQ(lib.VSOpenKxUsbStor(nullptr), 0u);
    ASSERT_NE(stor, 0u);
    ASSERT_NE(disk0, 0u);
    ASSERT_NE(disk1, 0u);

    const uint32_t storInstance = lib.VSGetHandleInst(stor);
    const uint32_t disk0Instance = lib.VSGetHandleInst(disk0);
    const uint32_t disk1Instance = lib.VSGetHandleInst(disk1);
    EXPECT_NE(storInstance, 0u);
    EXPECT_NE(disk0Instance, storInstance);
    EXPECT_NE(disk1Instance, disk0Instance);
    // The scenario sets status byte 4 on the second controller only, which proves that disk index
    // 1 reached that controller and not the first one again.
    EXPECT_EQ(lib.Status(disk1)[4], 1);
    EXPECT_EQ(lib.Status(disk0)[4], 0);

    // The first controller's disk hangs below its storage-class device; the lone disk does not.
    uint32_t parent = 0;
    ASSERT_EQ(lib.VSGetParentInst(disk0Instance, &parent), 1u);
    EXPECT_EQ(parent, storInstance);
    uint32_t hub = 0;
    // The resulting tree is disk 0 under the storage device, and the storage device and disk 1
    // side by side under the hub, which has no parent.
    ASSERT_EQ(lib.VSGetParentInst(storInstance, &hub), 1u);
    EXPECT_NE(hub, storInstance);
    ASSERT_EQ(lib.VSGetParentInst(disk1Instance, &parent), 1u);
    EXPECT_EQ(parent, hub);
    EXPECT_EQ(lib.VSGetParentInst(hub, &parent), 0u);  // the tree's root
    EXPECT_EQ(lib.VSGetParentInst(disk0Instance, nullptr), 0u);

    // Closing makes the handle dead for later calls: both the instance look-up and the status read
    // answer 0.
    lib.VSClose(disk0);
    EXPECT_EQ(lib.VSGetHandleInst(disk0), 0u);
    uint8_t status[16];
    EXPECT_EQ(lib.VSReadStatus(disk0, status, 16), 0u);
}

TEST(SimDeviceTest, FlashReadsAndWritesAnyRangeInsideTheCode) {
    SimFixture sim("controller usb-stor flash=60K mode=1\n");
    SimBinding lib = SimBinding::Load();
    const auto h = lib.OpenStor();
    // Erasing first sets the surroundings to 0xFF, so the bytes next to the written range have a
    // known value.
    ASSERT_EQ(lib.VSEraseFlash(h, 1), 1u);
    std::vector<uint8_t> data = Pattern(300, 5);
    ASSERT_NE(lib.VSWriteFlash(h, 0x1234, 300, data.data(), 300), 0u);
    std::vector<uint8_t> back(302);
    // The write covers 0x1234 to 0x135F. Reading 302 bytes from 0x1233 adds one neighbour on each
    // side, and both must still be erased; the data therefore starts at index 1 of the buffer.
    ASSERT_EQ(lib.VSReadFlash(h, 0x1233, 302, back.data(), 302), 1u);
    EXPECT_EQ(back.front(), 0xFF);
    EXPECT_EQ(back.back(), 0xFF);
    EXPECT_TRUE(std::equal(data.begin(), data.end(), back.begin() + 1));
    // Programming without an erase only clears bits, as real flash does.
    std::vector<uint8_t> ones(300, 0x0F);
    ASSERT_NE(lib.VSWriteFlash(h, 0x1234, 300, ones.data(), 300), 0u);
    ASSERT_EQ(lib.VSReadFlash(h, 0x1234, 1, back.data(), 1), 1u);
    // The stored byte is the AND of the old and new values: 0x5A programmed with 0x0F would become
    // 0x0A.
    EXPECT_EQ(back[0], data[0] & 0x0F);
    // The last byte of a 60 KiB code is reachable, the next one is not.
    EXPECT_EQ(lib.VSReadFlash2(h, 0xEFFF, 1, back.data(), 1), 1u);
    // 60 KiB is 0xF000 bytes. A two-byte read at 0xEFFF starts inside but ends outside, and it is
    // refused as a whole rather than shortened.
    EXPECT_EQ(lib.VSReadFlash2(h, 0xEFFF, 2, back.data(), 2), 0u);
    EXPECT_EQ(lib.VSWriteFlash2(h, 0xF000, 1, back.data(), 1), 0u);
    EXPECT_EQ(sim.Memory(0, "flash").size(), 0xF000u);
}

// The call is a plain function pointer, so the lambdas in the list must not capture; they get the
// binding, the handle and the buffer as arguments.
struct BadRequest {
    const char* name;
    uint32_t (*call)(const SimBinding&, SimBinding::Handle, uint8_t* buffer);
};

void PrintTo(const BadRequest& c, std::ostream* out) {
    *out << c.name;
}

class SimBadRequestTest : public ::testing::TestWithParam<BadRequest> {};

TEST_P(SimBadRequestTest, FailsWithoutTouchingMemoryOrBuffer) {
    SimFixture sim("controller usb-stor\n");
    SimBinding lib = SimBinding::Load();
    const auto h = lib.OpenStor();
    ASSERT_NE(h, 0u);
    // Taken after the open, so that only the request under test lies between these copies and the
    // comparison.
    const std::vector<uint8_t> flashBefore = sim.Memory(0, "flash");
    const std::vector<uint8_t> efuseBefore = sim.Memory(0, "efuse");
    // Guard bytes around a 4,096-byte window show any write past what the call was given.
    std::vector<uint8_t> buffer(kBlock + 64, 0xA5);
    // The call gets the window behind the first 32 guard bytes. The 0xA5 fill also serves as the
    // non-zero content that ResetWithDirtyBuffer needs.
    EXPECT_EQ(GetParam().call(lib, h, buffer.data() + 32), 0u);
    EXPECT_TRUE(std::all_of(buffer.begin(), buffer.end(), [](uint8_t b) { return b == 0xA5; }));
    EXPECT_EQ(sim.Memory(0, "flash"), flashBefore);
    EXPECT_EQ(sim.Memory(0, "efuse"), efuseBefore);
}

INSTANTIATE_TEST_SUITE_P(
    Requests, SimBadRequestTest,
    ::testing::Values(
        BadRequest{"ReadLengthMismatch",
                   [](const SimBinding& l, SimBinding::Handle h, uint8_t* b) {
                       // If the longer length were used, 4,128 bytes from offset 32 would end
                       // exactly at the buffer's 4,160 bytes. The overrun would hit the rear guard
                       // and be seen, without leaving the vector.
                       return l.VSReadFlash2(h, 0, kBlock + 32, b, kBlock);
                   }},
        BadRequest{"WriteLengthMismatch",
                   [](const SimBinding& l, SimBinding::Handle h, uint8_t* b) {
                       return l.VSWriteFlash2(h, 0, kBlock, b, kBlock - 1);
                   }},
        BadRequest{"ReadPastCode",
                   [](const SimBinding& l, SimBinding::Handle h, uint8_t* b) {
                       // 0xF001 + 0x1000 is 0x10001, one byte past a 64 KiB code, so this catches
                       // a limit that is off by one.
                       return l.VSReadFlash(h, 0xF001, kBlock, b, kBlock);
                   }},
        BadRequest{"ReadNullBuffer",
                   [](const SimBinding& l, SimBinding::Handle h, uint8_t*) {
                       return l.VSReadFlash2(h, 0, kBlock, nullptr, kBlock);
                   }},
        BadRequest{"StatusWrongLength", [](const SimBinding& l, SimBinding::Handle h,
                                           uint8_t* b) { return l.VSReadStatus(h, b, 32); }},
        BadRequest{"ExtendedStatusWrongLength", [](const SimBinding& l, SimBinding::Handle h,
                                                   uint8_t* b) { return l.VSPpStatus(h, b, 16); }},
        BadRequest{"EepromLengthsDiffer",
                   [](const SimBinding& l, SimBinding::Handle h, uint8_t* b) {
                       return l.VSReadEeprom(h, 128, b, 127);
                   }},
        BadRequest{"EepromPastItsSize", [](const SimBinding& l, SimBinding::Handle h,
                                           uint8_t* b) { return l.VSReadEeprom(h, 129, b, 129); }},
        BadRequest{"EfuseNonZeroFirstArgument",
                   [](const SimBinding& l, SimBinding::Handle h, uint8_t* b) {
                       // The length of 16 is within the EFUSE, so only the first argument can
                       // cause the refusal.
                       return l.VSReadEfuse(h, 1, 16, b);
                   }},
        BadRequest{"EfusePastItsSize", [](const SimBinding& l, SimBinding::Handle h,
                                          uint8_t* b) { return l.VSReadEfuse(h, 0, 17, b); }},
        BadRequest{"RegisterCountNotOne",
                   [](const SimBinding& l, SimBinding::Handle h, uint8_t* b) {
                       return l.VSReadMem(h, 0xFE3A, 2, b, 1);
                   }},
        BadRequest{"EraseWrongArgument", [](const SimBinding& l, SimBinding::Handle h,
                                            uint8_t*) { return l.VSEraseFlash2(h, 1, 1); }},
        BadRequest{"ResetWithDirtyBuffer", [](const SimBinding& l, SimBinding::Handle h,
                                              uint8_t* b) { return l.VSResetRom(h, b, 16); }},
        BadRequest{"UnknownHandle",
                   [](const SimBinding& l, SimBinding::Handle h,
                      uint8_t* b) { return l.VSReadFlash2(h + 1, 0, kBlock, b, kBlock); }}),
    [](const auto& info) { return std::string(info.param.name); });

// Builds a download packet: the sequence number in byte 0 and the data from byte 1 on. The length
// passed to the library counts both, so one data byte makes a packet of 2.
std::vector<uint8_t> MakePacket(uint8_t sequence, std::span<const uint8_t> data) {
    // Sized up front: growing a one-byte vector trips a false -Warray-bounds in GCC 12 at -O2.
    std::vector<uint8_t> packet(data.size() + 1);
    packet[0] = sequence;
    std::copy(data.begin(), data.end(), packet.begin() + 1);
    return packet;
}

TEST(SimDeviceTest, DownloadPacketsFollowTheirSequenceAndVerifyAgainstFlash) {
    SimFixture sim("controller usb-stor mode=0\n");
    SimBinding lib = SimBinding::Load();
    const auto h = lib.OpenStor();
    ASSERT_EQ(lib.VSDmEraseFlash(h), 1u);
    // 300 one-byte packets make the sequence byte wrap past 255.
    const std::vector<uint8_t> image = Pattern(300, 9);
    // Sends the image one byte per packet and returns the index of the first refused packet, or
    // the image size when none was. A failed assertion thus shows where the transfer stopped.
    auto pass = [&](auto send) {
        for (size_t i = 0; i < image.size(); ++i) {
            // The cast keeps the low 8 bits of the index: packet 255 carries 255, packet 256
            // carries 0 and the last one, 299, carries 43.
            auto packet = MakePacket(static_cast<uint8_t>(i), std::span(image).subspan(i, 1));
            if (send(packet.data(), static_cast<uint32_t>(packet.size())) == 0) {
                return i;
            }
        }
        return image.size();
    };
    ASSERT_EQ(pass([&](uint8_t* p, uint32_t n) { return lib.VSDmWriteFlashWithRetry(h, p, n); }),
              image.size());
    // The verify pass starts again at sequence 0 although the write pass ended at 43, so writing
    // does not move the number that verifying expects.
    ASSERT_EQ(pass([&](uint8_t* p, uint32_t n) { return lib.VSDmVerifyFlashWithRetry(h, p, n); }),
              image.size());
    std::vector<uint8_t> flash = sim.Memory(0, "flash");
    EXPECT_TRUE(std::equal(image.begin(), image.end(), flash.begin()));
    EXPECT_EQ(flash[image.size()], 0xFF);

    // A packet out of sequence is refused.
    ASSERT_EQ(lib.VSDmEraseFlash(h), 1u);
    const uint8_t byte = 0x12;
    auto first = MakePacket(1, std::span(&byte, 1));
    EXPECT_EQ(lib.VSDmWriteFlashWithRetry(h, first.data(), 2), 0u);
    // The refused packet did not use up its turn: the same data with sequence 0 is accepted right
    // after it.
    first[0] = 0;
    EXPECT_EQ(lib.VSDmWriteFlashWithRetry(h, first.data(), 2), 1u);
    // A verify packet whose data differs from the flash fails.
    auto wrong = MakePacket(0, std::span(&byte, 1));
    wrong[1] = 0x13;
    // A failed verify does not advance the sequence either, which is why the correct packet below
    // can use 0 again.
    EXPECT_EQ(lib.VSDmVerifyFlashWithRetry(h, wrong.data(), 2), 0u);
    EXPECT_EQ(lib.VSDmVerifyFlashWithRetry(h, first.data(), 2), 1u);
    // No data behind the sequence byte, or more than 4,096 bytes, is not a packet.
    std::vector<uint8_t> big(kBlock + 2, 0x00);
    // One packet has been written since the erase, so 1 is the number expected next. Both refusals
    // below then come from the length alone: no data in the first, 4,097 data bytes in the second.
    big[0] = 1;
    EXPECT_EQ(lib.VSDmWriteFlashWithRetry(h, big.data(), 1), 0u);
    EXPECT_EQ(lib.VSDmWriteFlashWithRetry(h, big.data(), kBlock + 2), 0u);
}

TEST(SimDeviceTest, EepromKeepsItsSizeAndRecord) {
    SimFixture sim("controller usb-stor eeprom=128\n");
    SimBinding lib = SimBinding::Load();
    const auto h = lib.OpenStor();
    std::vector<uint8_t> eeprom(128);
    ASSERT_EQ(lib.VSReadEeprom(h, 128, eeprom.data(), 128), 1u);
    EXPECT_EQ(eeprom[0], 0x10);
    EXPECT_EQ(eeprom[1], 0x0A);
    EXPECT_EQ(eeprom[8], 115);
    // The host's erase step writes 511 bytes; a 128-byte part keeps what fits.
    std::vector<uint8_t> block(512, 0x00);
    // The pattern is longer than the part's 128 bytes. If the write wrapped round instead of
    // dropping the excess, later bytes of the block would land at the start and the comparison
    // would fail.
    std::vector<uint8_t> data = Pattern(200, 3);
    std::copy(data.begin(), data.end(), block.begin());
    // An overlong write succeeds, unlike a read past the size, which is refused.
    ASSERT_EQ(lib.VSWriteEeprom(h, 511, block.data(), 511), 1u);
    ASSERT_EQ(lib.VSReadEeprom(h, 128, eeprom.data(), 128), 1u);
    EXPECT_TRUE(std::equal(eeprom.begin(), eeprom.end(), data.begin()));
}

TEST(SimDeviceTest, DownloadIdentityAndRegisters) {
    SimFixture sim("controller usb-stor mode=0 dm-pid=0x0105 reg[0xFE3A]=0x05\n");
    SimBinding lib = SimBinding::Load();
    const auto h = lib.OpenStor();
    // The upper half is filled beforehand to show that the call keeps it: 0xABCD0000 with the
    // identifier 0x0105 gives 0xABCD0105, both in the variable and as the result.
    uint32_t value = 0xABCD0000;
    EXPECT_EQ(lib.VSDmGetPID(h, &value), 0xABCD0105u);
    EXPECT_EQ(value, 0xABCD0105u);  // only the low 16 bits receive the identifier
    EXPECT_EQ(lib.ReadRegister(h, 0xFE3A), 0x05);
    ASSERT_EQ(lib.WriteRegister(h, 0xFE3A, 0x04), 1u);
    EXPECT_EQ(lib.ReadRegister(h, 0xFE3A), 0x04);
    // A register that neither the scenario nor a write has set reads as 0xFF here.
    EXPECT_EQ(lib.ReadRegister(h, 0xFD7A), 0xFF);
    // The indirect write takes effect on the strobe, which the journal and state then show.
    for (auto [reg, v] : {std::pair<uint16_t, uint8_t>{0xFE41, 0xB8},
                          {0xFE40, 0x02},
                          {0xFE42, 0},
                          {0xFE42, 0},
                          {0xFE42, 1}}) {
        // The value 0xB8 goes to 0xFE41 and the address 0x02 to 0xFE40. Writing 0 to 0xFE42 twice
        // and then 1 gives the strobe, so the state line below holds address 0x2 and value 0xB8.
        ASSERT_EQ(lib.WriteRegister(h, reg, v), 1u);
    }
    // The state is read while the handle is still open, so the write must reach the file without
    // waiting for a close.
    std::ifstream state(sim.StateFolder() / "state.txt");
    std::string text((std::istreambuf_iterator<char>(state)), std::istreambuf_iterator<char>());
    EXPECT_THAT(text, ::testing::HasSubstr("indirect 0 0x2 0xB8"));
}

}  // namespace
}  // namespace trelvik::testing
