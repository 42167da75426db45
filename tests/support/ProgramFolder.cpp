/*
 * Gives a test its own copy of the program. The constructor copies the executable and, on request,
 * the card-reader library into the temporary folder; Run then starts that copy through a
 * SimFixture, which supplies the bench.
 */
#include "tests/support/ProgramFolder.h"

namespace trelvik::testing {

std::filesystem::path CopyProgram(const std::filesystem::path& folder, std::string_view program,
                                  const std::optional<std::filesystem::path>& library) {
    const std::string file = SimFixture::ProgramFileName(program);
    // copy_file throws when the target already exists, so a folder takes each program only once.
    std::filesystem::copy_file(SimFixture::BinFolder() / file, folder / file);
    if (library) {
        // A copy, not a link: a link needs rights of its own on Windows.
        std::filesystem::copy_file(*library, folder / SimFixture::LibraryFileName());
    }
    return folder / file;
}

// path() can be used here because the TempFolder base is constructed before program_.
ProgramFolder::ProgramFolder(bool withLibrary)
    : program_(CopyProgram(path(), "trelvik",
                           withLibrary ? std::optional(SimFixture::LibraryPath()) : std::nullopt)) {
}

std::string ProgramFolder::PathOf(const std::string& name) const {
    return (path() / NamePath(name).make_preferred()).string();
}

ProgramResult ProgramFolder::Run(const SimFixture& sim, const std::vector<std::string>& arguments,
                                 std::chrono::milliseconds limit) const {
    std::vector<std::string> argv{Program()};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return sim.Run(argv, limit);
}

}  // namespace trelvik::testing
