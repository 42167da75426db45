// The fixture of the tests that run the program one command at a time, as a production script
// does: a fresh simulated bench and the program in a folder of its own.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "tests/support/ProgramFolder.h"
#include "tests/support/SimFixture.h"

namespace trelvik::testing {

class ProgramFixture : public ::testing::Test {
  protected:
    ProgramResult Run(const std::vector<std::string>& arguments,
                      std::chrono::milliseconds limit = std::chrono::seconds(60)) const {
        return folder_.Run(sim_, arguments, limit);
    }
    std::string Path(const std::string& name) const { return folder_.PathOf(name); }
    // The controller's content as -R saves it into the file `name`; empty (and a failure) when
    // the read failed.
    std::string ReadController(const std::string& name) const {
        const ProgramResult run = Run({"-R", Path(name)});
        EXPECT_EQ(run.status, 0) << run.standardError;
        return run.status == 0 ? folder_.Read(name) : std::string();
    }

    SimFixture sim_;
    ProgramFolder folder_;
};

}  // namespace trelvik::testing
