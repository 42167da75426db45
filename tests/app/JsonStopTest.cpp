// A --json run stopped by the program that started it, through its standard input: a line
// "stop", or the end of the pipe, ends the unit stopped, read back and recorded as stopped, as
// the window's Stop does; the station's children rely on it.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "platform/ChildProcess.h"
#include "platform/Text.h"
#include "production/ProductionLog.h"
#include "tests/support/ProgramFixture.h"

namespace trelvik::testing {
namespace {

using namespace std::chrono_literals;

// Slow enough that the stop comes while the code is written.
constexpr const char* kSlowUnit =
    "controller usb-stor location=1-4\n"
    "latency VSWriteFlash2 ms=40\n"
    "latency VSDmWriteFlashWithRetry ms=40\n";

class JsonStopFixture : public ProgramFixture {
  protected:
    JsonStopFixture() { sim_.WriteScenario(kSlowUnit); }

    void SetUp() override {
        ASSERT_EQ(Run({"--list"}).status, 0);
        std::vector<uint8_t> image = sim_.Memory(0, "flash");
        ASSERT_EQ(image.size(), 0x10000u);
        image[0x0100] ^= 0x5A;
        folder_.Write("image.bin", std::string(image.begin(), image.end()));
        folder_.Write("config.ini",
                      "[Trelvik Production]\r\nSerial Prefix=ST\r\nSerial Digits=4\r\nNext "
                      "Serial=1\r\n");
    }

    std::unique_ptr<platform::ChildProcess> StartUnit() const {
        return platform::StartChild({platform::NativeToWide(folder_.Program()), L"--json", L"--at",
                                     L"1-4", L"-P", platform::NativeToWide(Path("image.bin"))},
                                    {.errorIntoOutput = true});
    }
};

TEST_F(JsonStopFixture, AStopLineOrTheEndOfThePipeStopsTheUnit) {
    const std::vector<std::string> ways = {"stop line", "end of input"};
    for (const std::string& way : ways) {
        SCOPED_TRACE(way);
        std::unique_ptr<platform::ChildProcess> child = StartUnit();
        ASSERT_NE(child, nullptr);
        std::vector<std::string> lines;
        // Once it writes, the unit is under way and has its serial.
        bool stopped = false;
        while (std::optional<std::string> line = child->ReadLine()) {
            lines.push_back(*line);
            if (!stopped && line->find(R"("percent":)") != std::string::npos &&
                line->find(R"("percent":0})") == std::string::npos) {
                stopped = true;
                if (way == "stop line") {
                    EXPECT_TRUE(child->WriteLine("stop"));
                } else {
                    child->CloseInput();
                }
            }
        }
        ASSERT_TRUE(stopped) << ::testing::PrintToString(lines);
        EXPECT_NE(child->Wait(30s), 0);
        // One result event; the failure's line on standard error follows it.
        std::string result;
        for (const std::string& line : lines) {
            if (line.starts_with(R"({"event":"result")")) {
                EXPECT_EQ(result, "") << "a second result";
                result = line;
            }
        }
        EXPECT_NE(result.find(R"("passed":false,"outcome":"stopped")"), std::string::npos)
            << result;
        // The controller was read back, and the line says what it holds now.
        bool readBack = false;
        for (const std::string& line : lines) {
            readBack = readBack || line.starts_with("trelvik: the controller") ||
                       line.starts_with("trelvik: not the image");
        }
        EXPECT_TRUE(readBack) << ::testing::PrintToString(lines);
        const std::vector<ProductionRecord> records =
            ProductionLog(folder_.WidePath("production.csv")).NewestRecords(1);
        ASSERT_EQ(records.size(), 1u);
        EXPECT_EQ(records[0].outcome, outcome::kStopped);
        EXPECT_EQ(records[0].location, L"1-4");
    }
}

TEST_F(JsonStopFixture, AnotherLineOrNoStopLetsTheUnitFinish) {
    std::unique_ptr<platform::ChildProcess> child = StartUnit();
    ASSERT_NE(child, nullptr);
    EXPECT_TRUE(child->WriteLine("status?"));
    std::string last;
    while (std::optional<std::string> line = child->ReadLine()) {
        last = *line;
    }
    EXPECT_EQ(child->Wait(30s), 0);
    EXPECT_NE(last.find(R"("passed":true,"outcome":"passed","serial":"ST0001")"), std::string::npos)
        << last;
}

}  // namespace
}  // namespace trelvik::testing
