// Children with pipes (platform/ChildProcess.h) against a small echoing child: lines both ways,
// the end of the input, a kill, the exit status, and pipes that no other child holds open.
#include "platform/ChildProcess.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "platform/Paths.h"
#include "platform/Text.h"
#include "tests/support/SimFixture.h"

namespace trelvik::platform {
namespace {

using namespace std::chrono_literals;

std::wstring EchoProgram() {
    return ExecutableFolder() + NativeToWide(testing::SimFixture::ProgramFileName("child_echo"));
}

std::vector<std::string> RemainingLines(ChildProcess& child) {
    std::vector<std::string> lines;
    while (std::optional<std::string> line = child.ReadLine()) {
        lines.push_back(*line);
    }
    return lines;
}

TEST(ChildProcess, LinesGoBothWaysAndTheEndOfInputEndsTheChild) {
    struct Case {
        bool errorIntoOutput;
        std::vector<std::string> expected;
    };
    for (const Case& c :
         {Case{false, {"got one", "got two words", "end of input"}},
          Case{true, {"child started", "got one", "got two words", "end of input"}}}) {
        SCOPED_TRACE(c.errorIntoOutput);
        auto child = StartChild({EchoProgram()}, {.errorIntoOutput = c.errorIntoOutput});
        ASSERT_NE(child, nullptr);
        EXPECT_TRUE(child->WriteLine("one"));
        EXPECT_TRUE(child->WriteLine("two words"));
        child->CloseInput();
        EXPECT_FALSE(child->WriteLine("after the end"));
        EXPECT_EQ(RemainingLines(*child), c.expected);
        EXPECT_EQ(child->Wait(10s), 0);
    }
}

TEST(ChildProcess, ExitStatusAndWritesToAChildThatEnded) {
    auto child = StartChild({EchoProgram()});
    ASSERT_NE(child, nullptr);
    ASSERT_TRUE(child->WriteLine("exit 7"));
    EXPECT_EQ(RemainingLines(*child), std::vector<std::string>{});
    EXPECT_EQ(child->Wait(10s), 7);
    // Asked again, the status stays; a write to it fails instead of ending this process.
    EXPECT_EQ(child->Wait(0ms), 7);
    EXPECT_FALSE(child->WriteLine("anyone there?"));
}

TEST(ChildProcess, KillEndsAChildThatNoLongerListens) {
    auto child = StartChild({EchoProgram()});
    ASSERT_NE(child, nullptr);
    ASSERT_TRUE(child->WriteLine("hang"));
    EXPECT_EQ(child->ReadLine(), "hanging");
    EXPECT_EQ(child->Wait(200ms), std::nullopt);
    child->Kill();
    const std::optional<int> status = child->Wait(10s);
    ASSERT_TRUE(status.has_value());
    EXPECT_NE(*status, 0);
    EXPECT_EQ(child->ReadLine(), std::nullopt);
}

TEST(ChildProcess, AChildStartedLaterDoesNotHoldAnEarlierOnesInput) {
    auto first = StartChild({EchoProgram()});
    auto second = StartChild({EchoProgram()});
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    // The first reads the end of its input while the second still runs.
    first->CloseInput();
    EXPECT_EQ(RemainingLines(*first), std::vector<std::string>{"end of input"});
    EXPECT_EQ(first->Wait(10s), 0);
    EXPECT_EQ(second->Wait(0ms), std::nullopt);
    EXPECT_TRUE(second->WriteLine("still here"));
    EXPECT_EQ(second->ReadLine(), "got still here");
}

TEST(ChildProcess, AProgramThatDoesNotExistIsNotStarted) {
    EXPECT_EQ(StartChild({ExecutableFolder() + L"no-such-program"}), nullptr);
    EXPECT_EQ(StartChild({}), nullptr);
}

}  // namespace
}  // namespace trelvik::platform
