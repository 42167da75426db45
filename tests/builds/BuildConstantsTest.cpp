// What follows from the build-target constants, checked in every build: the target class, the
// default image and the command grammar.
#include <gtest/gtest.h>

#include <string>
#include <typeinfo>

#include "app/CommandLine.h"
#include "core/BuildTarget.h"
#include "platform/Paths.h"
#include "targets/Targets.h"
#include "tests/builds/BuildProgram.h"

namespace trelvik::testing {
namespace {

class BuildConstantsFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        expected_ = ExpectationOfThisBuild();
        ASSERT_NE(expected_, nullptr)
            << kBuildProgramName << " is not in the table of builds: " << g_nStorageKind << "/"
            << g_nBusType << "/" << g_nChipFamily << "/" << g_nToolVariant;
    }
    const BuildExpectation* expected_ = nullptr;
};

TEST_F(BuildConstantsFixture, TheProgramHasTheConstantsOfItsName) {
    // The default build follows the cache variables, so any row may be its own.
    if (std::string(kBuildProgramName) != "trelvik") {
        EXPECT_STREQ(expected_->program, kBuildProgramName);
    }
    EXPECT_EQ(BuildTargetCode(), expected_->targetCode);
}

TEST_F(BuildConstantsFixture, TheFactoryMakesTheTargetClass) {
    CreateDevTypeInfo();
    ASSERT_NE(g_pDevTypeInfo, nullptr);
    const CDevTypeInfo& made = *g_pDevTypeInfo;
    EXPECT_EQ(typeid(made), expected_->targetClass);
    EXPECT_EQ(made.Bus(), expected_->bus);
    ReleaseDevTypeInfo();
    EXPECT_EQ(g_pDevTypeInfo, nullptr);
}

TEST_F(BuildConstantsFixture, TheDefaultImageOfTheChipFamily) {
    EXPECT_EQ(GetDefaultImageId(), expected_->defaultImageId);
    std::unique_ptr<CDevTypeInfo> target = MakeDevTypeInfo(BuildTargetCode());
    ASSERT_NE(target, nullptr);

    PrepareDefaultImage(*target);

    EXPECT_EQ(target->ImageSize(), expected_->defaultImageSize);
    if (expected_->defaultImageSize != 0) {
        EXPECT_TRUE(target->CheckImage(target->ImageData)) << "a default image is valid";
        EXPECT_NE(target->GetVid(target->ImageData), 0xFFFF);
    }
    // Without a default image an image already there is filled with 0xFF instead.
    if (expected_->defaultImageId == 0) {
        target->ImageData.assign(24, 0x12);
        PrepareDefaultImage(*target);
        EXPECT_EQ(target->ImageData, std::vector<uint8_t>(24, 0xFF));
    }
}

TEST_F(BuildConstantsFixture, TheCommandGrammarOfTheVariant) {
    const std::wstring program = platform::ExecutablePath();
    const bool lun = expected_->variant == 2;
    struct Case {
        std::wstring arguments;
        int found;
        uint8_t letter;
        std::wstring argument;
    };
    const Case cases[] = {
        {L" -R out.bin", 1, lun ? kNoCommand : uint8_t{'R'}, lun ? L"" : L"out.bin"},
        {L" /w in.bin", 1, lun ? kNoCommand : uint8_t{'W'}, lun ? L"" : L"in.bin"},
        {L" -LUN 3", lun ? 1 : 0, lun ? uint8_t{'L'} : kNoCommand, lun ? L"3" : L""},
        // Without any option the LUN variant still runs its command line, never the window.
        {L"", lun ? 1 : 0, kNoCommand, L""},
    };
    for (const Case& c : cases) {
        CParseArg parser;
        EXPECT_EQ(parser.Parse_Arg(program + c.arguments), c.found) << "'" << c.arguments << "'";
        EXPECT_EQ(parser.CommandLetter(), c.letter) << "'" << c.arguments << "'";
        EXPECT_EQ(parser.CommandArgument(), c.argument) << "'" << c.arguments << "'";
    }
}

}  // namespace
}  // namespace trelvik::testing
