// Faults seen from the production line: the program run from the command line against a library
// that is missing, lacks an entry point, or fails a call. Each run ends with the identifier's
// exit status and its one line on standard error, after one line on what the controller holds
// when a write had begun, and writes nothing it should not.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/Process.h"
#include "tests/support/ProgramFolder.h"
#include "tests/support/SimFixture.h"
#include "tests/support/TempFolder.h"

namespace trelvik::testing {
namespace {

namespace fs = std::filesystem;

enum class Library { None, WithoutOneExport, Simulated };

struct ProgramCase {
    const char* name;
    Library library;
    const char* scenario;
    const char* option;  // -R reads into out.bin, -W writes in.bin
    uint32_t id;         // the identifier the exit status carries in the host's form
    const char* line;
    const char* outcome = nullptr;  // what a write that had begun left, read back
};

void PrintTo(const ProgramCase& c, std::ostream* out) {
    *out << c.name;
}

// A code image the program accepts: code-like bytes and a signed block at the end.
std::string FlashFile() {
    std::string image(0x10000, '\0');
    for (size_t i = 0; i < image.size(); ++i) {
        image[i] = static_cast<char>((i * 13 + 5) ^ (i >> 8));
    }
    image[0xFF00] = '\x55';
    image[0xFF01] = '\xAA';
    return image;
}

class ProgramFaultTest : public ::testing::TestWithParam<ProgramCase> {};

TEST_P(ProgramFaultTest, OneIdentifierOneLine) {
    const ProgramCase& c = GetParam();
    SimFixture sim(c.scenario);
    TempFolder folder;
    std::optional<fs::path> library;
    if (c.library == Library::Simulated) {
        library = SimFixture::LibraryPath();
    } else if (c.library == Library::WithoutOneExport) {
        library = PARTIAL_LIBRARY_PATH;
    }
    const fs::path program = CopyProgram(folder.path(), "trelvik", library);
    folder.Write("in.bin", FlashFile());
    const std::string option = c.option;
    const fs::path file = folder.path() / (option == "-R" ? "out.bin" : "in.bin");

    ProgramResult run = sim.Run({program.string(), option, file.string()});

    EXPECT_EQ(run.status, platform::ExitStatusFor(c.id));
    const std::string before =
        c.outcome != nullptr ? "trelvik: the controller is " + std::string(c.outcome) + "\n" : "";
    EXPECT_EQ(run.standardError, before + c.line + "\n");
    if (option == "-R") {
        EXPECT_FALSE(fs::exists(file)) << "a failed read saves nothing";
    }
    std::vector<std::string> opened;
    std::vector<std::string> closed;
    for (const JournalRecord& call : sim.Journal()) {
        if (call.name.starts_with("VSOpenKx") && call.ResultNumber() != 0) {
            opened.push_back(call.result);
        } else if (call.name == "VSClose") {
            closed.push_back(call.arguments.at("handle"));
        }
    }
    EXPECT_EQ(opened, closed) << "every handle opened is closed, in order";
}

INSTANTIATE_TEST_SUITE_P(
    CommandLine, ProgramFaultTest,
    ::testing::Values(
        ProgramCase{"NoLibrary", Library::None, "controller usb-stor\n", "-R", 41501,
                    "41501 Load KX Lib Fail!"},
        ProgramCase{"LibraryWithoutOneExport", Library::WithoutOneExport, "controller usb-stor\n",
                    "-R", 41502, "41502 Load KX Fun Fail!"},
        ProgramCase{"WriteWithoutOneExport", Library::WithoutOneExport, "controller usb-stor\n",
                    "-W", 41502, "41502 Load KX Fun Fail!"},
        ProgramCase{"ReadFailingEveryAttempt", Library::Simulated,
                    "controller usb-stor\nfault VSReadFlash2 from=3\n", "-R", 41704,
                    "41704 Read Flash Fail!"},
        ProgramCase{"EraseFailing", Library::Simulated,
                    "controller usb-stor\nfault VSEraseFlash2 call=1\n", "-W", 41705,
                    "41705 Erase Flash Fail!",
                    "not the image, 0x0000 to 0xFFFF differ from it (its content before is not "
                    "known)"},
        ProgramCase{"WriteStoringADamagedByte", Library::Simulated,
                    "controller usb-stor\nfault VSWriteFlash2 call=2 corrupt\n", "-W", 41706,
                    "41706 Update Flash Data Fail!",
                    "not the image, 0x1000 to 0xFFFF differ from it (its content before is not "
                    "known)"},
        ProgramCase{"ResetFailingEveryAttempt", Library::Simulated,
                    "controller usb-stor\nfault VSRst2FlashCode from=1\n", "-W", 41512,
                    "41512 Reset Device Fail! Please Insert one Card if auto-delink function is "
                    "enable.",
                    "written and verified"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace trelvik::testing
