// The command line of every build, run as the program itself against the simulated card
// reader: -R, -W and -I, or -LUN in tool variant 2.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "platform/Library.h"
#include "platform/Process.h"
#include "tests/builds/BuildProgram.h"
#include "tests/support/ProgramFolder.h"
#include "tests/support/SimFixture.h"
#include "tests/support/TempFolder.h"
#include "vscrlib/VsCRLib.h"

namespace trelvik::testing {
namespace {

namespace fs = std::filesystem;

// Exit statuses of string identifiers on this host.
const int kNotSupport = platform::ExitStatusFor(41500);
const int kEfuseDataInvalid = platform::ExitStatusFor(41602);

std::string Text(const std::vector<uint8_t>& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

// The build's program in a folder of its own with the library beside it, so that its
// config.ini and trace log stay apart from every other test's.
class BuildCommandLineFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        expected_ = ExpectationOfThisBuild();
        ASSERT_NE(expected_, nullptr) << kBuildProgramName << " is not in the table of builds";
        sim_.emplace(expected_->scenario);
        program_ = CopyProgram(folder_.path(), kBuildProgramName);
    }

    ProgramResult Run(const std::string& option, const fs::path& argument) const {
        return sim_->Run({program_.string(), option, argument.string()});
    }
    // The controller's memory as the scenario makes it, before the program touches it. The
    // bench makes its memories at the first library call, so one call is made here and taken
    // out of the journal again.
    std::vector<uint8_t> MemoryBefore() const {
        std::unique_ptr<platform::DynamicLibrary> library = SimFixture::LoadLibrary();
        auto open =
            reinterpret_cast<decltype(&::VSOpenKxPcieStor)>(library->Symbol("VSOpenKxPcieStor"));
        auto close = reinterpret_cast<decltype(&::VSClose)>(library->Symbol("VSClose"));
        uint32_t index = 0;
        if (VsCRHandle handle = open(&index); handle != 0) {
            close(handle);
        }
        sim_->ClearJournal();
        return sim_->Memory(0, expected_->memory);
    }

    const BuildExpectation* expected_ = nullptr;
    TempFolder folder_;
    std::optional<SimFixture> sim_;
    fs::path program_;
};

// What a build's command line is checked for; each build runs the cases its target has.
enum class Check { RoundTrip, BurntBitRefused, ReadAndWriteNotSupported, Information, Lun };

struct CommandCase {
    const char* name;
    Check check;
};

void PrintTo(const CommandCase& c, std::ostream* out) {
    *out << c.name;
}

std::vector<CommandCase> CasesOfThisBuild() {
    const BuildExpectation* build = ExpectationOfThisBuild();
    std::vector<CommandCase> cases = {{"InformationIsNotSupported", Check::Information}};
    if (build == nullptr) {
        return cases;  // the fixture fails on the missing row
    }
    if (build->memory == nullptr) {
        cases.push_back({"ReadAndWriteAreNotSupported", Check::ReadAndWriteNotSupported});
    } else {
        cases.push_back({"WriteThenReadRoundTrips", Check::RoundTrip});
    }
    if (build->memory != nullptr && std::string(build->memory) == "efuse") {
        cases.push_back({"BurntBitIsRefused", Check::BurntBitRefused});
    }
    if (build->variant == 2) {
        cases.push_back({"LunOnlyBindsTheLibrary", Check::Lun});
    }
    return cases;
}

class CommandLineCheck : public BuildCommandLineFixture,
                         public ::testing::WithParamInterface<CommandCase> {
  protected:
    void RoundTrip();
    void BurntBitRefused();
    void ReadAndWriteNotSupported();
    void Information();
    void Lun();
};

TEST_P(CommandLineCheck, OfThisBuild) {
    switch (GetParam().check) {
        case Check::RoundTrip:
            return RoundTrip();
        case Check::BurntBitRefused:
            return BurntBitRefused();
        case Check::ReadAndWriteNotSupported:
            return ReadAndWriteNotSupported();
        case Check::Information:
            return Information();
        case Check::Lun:
            return Lun();
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, CommandLineCheck, ::testing::ValuesIn(CasesOfThisBuild()),
                         [](const auto& info) { return std::string(info.param.name); });

// -R reads the memory, -W writes a changed image, -R reads the change back.
void CommandLineCheck::RoundTrip() {
    const std::vector<uint8_t> before = MemoryBefore();
    ASSERT_FALSE(before.empty());

    ProgramResult read = Run("-R", folder_.path() / "read/first.bin");
    ASSERT_EQ(read.status, 0) << read.standardError;
    EXPECT_EQ(folder_.Read("read/first.bin"), Text(before));

    // A change every kind accepts, away from any header or identifier: on fuses one bit of an
    // unburnt configuration byte burnt, elsewhere one bit flipped.
    std::vector<uint8_t> changed = before;
    if (std::string(expected_->memory) == "efuse") {
        const size_t at = changed.size() == 16 ? 6 : 5;
        ASSERT_EQ(changed[at], 0xFF);
        changed[at] = 0x7F;
    } else {
        changed[40] ^= 0x01;
    }
    ProgramResult write = Run("-W", folder_.Write("changed.bin", Text(changed)));
    ASSERT_EQ(write.status, 0) << write.standardError;
    EXPECT_EQ(sim_->Memory(0, expected_->memory), changed);

    ProgramResult again = Run("-R", folder_.path() / "again.bin");
    ASSERT_EQ(again.status, 0) << again.standardError;
    EXPECT_EQ(folder_.Read("again.bin"), Text(changed));
}

// A file asking a burnt bit back to 1 is refused whole, and no fuse changes.
void CommandLineCheck::BurntBitRefused() {
    const std::vector<uint8_t> fuses = MemoryBefore();
    std::vector<uint8_t> image = fuses;
    const auto burnt =
        std::find_if(image.begin(), image.end(), [](uint8_t b) { return b != 0xFF; });
    const auto unburnt = std::find(image.begin(), image.end(), uint8_t{0xFF});
    ASSERT_TRUE(burnt != image.end() && unburnt != image.end()) << "the bench burns some fuses";
    *burnt = 0xFF;
    *unburnt = 0x00;  // a legal change beside it is refused with it

    ProgramResult write = Run("-W", folder_.Write("burnt.bin", Text(image)));

    EXPECT_EQ(write.status, kEfuseDataInvalid);
    EXPECT_NE(write.standardError.find("41602 EFUSE Data is invalid!"), std::string::npos)
        << write.standardError;
    EXPECT_EQ(sim_->Memory(0, "efuse"), fuses);
    EXPECT_TRUE(sim_->Journal("VSWriteEfuse").empty());

    // A file the fuses cannot take at all is refused before any device call, and the script
    // is told why in one line before the identifier.
    const fs::path shortFile = folder_.Write("short.bin", Text(fuses).substr(1));
    ProgramResult refused = Run("-W", shortFile);
    EXPECT_EQ(refused.status, platform::ExitStatusFor(41601));
    EXPECT_EQ(refused.standardError.rfind("trelvik: " + shortFile.string() + ": ", 0), 0U)
        << refused.standardError;
    EXPECT_NE(refused.standardError.find("\n41601 "), std::string::npos) << refused.standardError;
    EXPECT_EQ(sim_->Memory(0, "efuse"), fuses);
}

void CommandLineCheck::ReadAndWriteNotSupported() {
    const fs::path out = folder_.path() / "out.bin";
    EXPECT_EQ(Run("-R", out).status, kNotSupport);
    EXPECT_FALSE(fs::exists(out));
    EXPECT_EQ(Run("-W", folder_.Write("in.bin", std::string(128, '\0'))).status, kNotSupport);
    EXPECT_TRUE(sim_->Journal().empty()) << "no device call";
}

void CommandLineCheck::Information() {
    ProgramResult info = Run("-I", "anything");
    EXPECT_EQ(info.status, kNotSupport) << info.standardError;
    EXPECT_TRUE(sim_->Journal().empty()) << "no device call";
}

// The LUN variant binds and unbinds the library, nothing more.
void CommandLineCheck::Lun() {
    ProgramResult lun = Run("-LUN", "3");
    EXPECT_EQ(lun.status, 0) << lun.standardError;
    EXPECT_TRUE(sim_->Journal().empty()) << "no device call";
    // A library that cannot be bound is the one failure it can have.
    fs::remove(folder_.path() / SimFixture::LibraryFileName());
    EXPECT_EQ(Run("-LUN", "3").status, platform::ExitStatusFor(41501));
}

}  // namespace
}  // namespace trelvik::testing
