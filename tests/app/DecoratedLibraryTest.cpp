// A card-reader library built for the standard calling convention exports decorated names
// (VSOpenKxUsbStor@4). This program calls the C way: it must refuse the library with a word that
// says so, and never call into it, since a call of the wrong convention corrupts the stack.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/Process.h"
#include "tests/support/ProgramFolder.h"
#include "tests/support/SimFixture.h"
#include "tests/support/TempFolder.h"

namespace trelvik::testing {
namespace {

namespace fs = std::filesystem;

TEST(DecoratedLibrary, IsRefusedWithTheConventionNamedAndNeverCalled) {
    SimFixture sim;
    TempFolder folder;
    const fs::path program = CopyProgram(folder.path(), "trelvik", fs::path(DECORATED_LIBRARY));

    const ProgramResult run =
        sim.Run({program.string(), "-R", (folder.path() / "out.bin").string()});
    EXPECT_EQ(run.status, platform::ExitStatusFor(41502));
    EXPECT_EQ(run.standardError,
              "trelvik: VsCRLib.dll uses the standard calling convention (it exports "
              "VSOpenKxUsbStor@4); this Trelvik calls with the C convention: use a Trelvik built "
              "for the standard convention\n41502 Load KX Fun Fail!\n");
    EXPECT_TRUE(sim.Journal().empty()) << "the library was called";
    EXPECT_FALSE(fs::exists(folder.path() / "out.bin"));
}

}  // namespace
}  // namespace trelvik::testing
