// Compiled once per build: names the program whose constants the executable links.
#include "tests/builds/BuildProgram.h"

namespace trelvik::testing {

const char* const kBuildProgramName = TRELVIK_PROGRAM_NAME;

}  // namespace trelvik::testing
