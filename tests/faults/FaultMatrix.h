// The fault matrix: one device operation run against the simulated card reader, first
// undisturbed, then once for every fault of every library call it made. Each case must end in
// one of two ways: a success with the device holding exactly the intended content (a retry, or a
// call whose answer the flow does not need, absorbed the fault), or exactly one failure report
// with the identifier of the step that failed and no success. The device ends closed either way.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace trelvik::testing {

enum class Operation { Read, Erase, Update, Download };
// "Read", "Erase", "Update" or "Download".
const char* NameOf(Operation operation);
void PrintTo(Operation operation, std::ostream* out);

// What a case must end in.
struct Expect {
    enum class Kind { Absorbs, Succeeds, Fails, Unverified };
    Kind kind = Kind::Absorbs;
    uint32_t id = 0;  // Fails: the one failure identifier
};
// The fault changes nothing: the case ends as the undisturbed run does.
inline constexpr Expect Absorbs() {
    return {Expect::Kind::Absorbs, 0};
}
inline constexpr Expect Succeeds() {
    return {Expect::Kind::Succeeds, 0};
}
inline constexpr Expect Fails(uint32_t id) {
    return {Expect::Kind::Fails, id};
}
// A success whose write the flow never reads back: the device may hold something else.
inline constexpr Expect Unverified() {
    return {Expect::Kind::Unverified, 0};
}

// One step of an operation: its calls in the journal of the undisturbed run, in order, and
// what a fault in any one of them must end in.
struct Step {
    std::string name;
    std::vector<std::string> calls;
    // One call fails: it answers 0, or 2 where the flow retries until it sees 1.
    Expect once = Absorbs();
    // How often the flow tries each call before it gives up (1: no retry), and what the call
    // failing from then on ends in.
    int attempts = 1;
    Expect lasting = Absorbs();
    // A content write that answers success but stored one damaged byte, and a content write or
    // erase that answers success but did nothing.
    Expect damaged = Absorbs();
    Expect skipped = Absorbs();
};

// Builders for the step tables.
std::vector<std::string> Repeat(const std::vector<std::string>& calls, int times);
Step Absorbed(std::string name, std::vector<std::string> calls);

struct OperationRow {
    std::string name;  // row of the summary table
    uint32_t targetCode;
    Operation operation;
    std::string scenario;
    std::string memory;             // "flash", "eeprom" or "efuse"
    std::vector<uint8_t> start;     // the memory before the operation
    std::vector<uint8_t> image;     // the image the operation writes; for Read the one it replaces
    std::vector<uint8_t> intended;  // the memory after a success
    std::vector<uint8_t> shownAfterFailedRead;  // the device image the operator then sees
    uint32_t successId;
    std::vector<Step> steps;
    // How the operation ends without a fault (FLASH reads in download mode are refused).
    Expect undisturbed = Succeeds();
};

// Runs the row undisturbed (its journal must be the steps' calls), then every fault case, checks
// each, and records the row of the summary table. Failures go to GoogleTest.
void RunFaultMatrix(const OperationRow& row);

// The bytes of a default image as the repository keeps it (resources/images/<id>.bin).
std::vector<uint8_t> DefaultImageFile(uint32_t id);

}  // namespace trelvik::testing
