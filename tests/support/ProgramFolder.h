// The program as a production script runs it: copied into a folder of its own with the
// card-reader library beside it, where it keeps its config.ini, log and files apart from every
// other test's.
#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/SimFixture.h"
#include "tests/support/TempFolder.h"

namespace trelvik::testing {

// Copies one of the build's programs into `folder` and, given one, a card-reader library beside
// it under the name the program looks for; returns the program's path there.
std::filesystem::path CopyProgram(
    const std::filesystem::path& folder, std::string_view program = "trelvik",
    const std::optional<std::filesystem::path>& library = SimFixture::LibraryPath());

// A fresh folder holding "trelvik" and, unless withLibrary is false, the simulated library.
class ProgramFolder : public TempFolder {
  public:
    explicit ProgramFolder(bool withLibrary = true);

    std::string Program() const { return program_.string(); }
    // A path below the folder in the host's form ("images/out.bin" with backslashes on Windows).
    std::string PathOf(const std::string& name) const;
    // Runs the program with these arguments against the bench.
    ProgramResult Run(const SimFixture& sim, const std::vector<std::string>& arguments,
                      std::chrono::milliseconds limit = std::chrono::seconds(60)) const;

  private:
    std::filesystem::path program_;
};

}  // namespace trelvik::testing
