// Helpers shared by the simulator's tests.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/Paths.h"
#include "tests/support/SimFixture.h"

namespace trelvik::testing {

// Provides the block size, repeatable test data and the paths of helper programs for the
// simulator's tests.
inline constexpr uint32_t kBlock = 4096;

inline std::vector<uint8_t> Pattern(size_t size, unsigned seed) {
    std::vector<uint8_t> bytes(size);
    for (size_t i = 0; i < size; ++i) {
        // The i >> 8 term makes neighbouring 256-byte blocks differ; i * 7 cut to a byte would
        // repeat every 256 bytes.
        bytes[i] = static_cast<uint8_t>((i * 7u + seed * 13u) ^ (i >> 8));
    }
    return bytes;
}

// Helper programs built next to the test executables.
inline std::filesystem::path TestProgram(const std::string& name) {
    return std::filesystem::path(platform::ExecutablePath()).parent_path() /
           SimFixture::ProgramFileName(name);
}

inline std::filesystem::path DriverTool(const char* form = "32bitrelease") {
    return SimFixture::BinFolder() / form / SimFixture::ProgramFileName("zelbind");
}

}  // namespace trelvik::testing
