/*
 * Proves how one operation behaves when calls into the simulated card-reader library fail.
 * RunFaultMatrix first runs the row undisturbed and requires its journal to match the calls of the
 * row's steps, because that journal is the plan for everything after it. Planned cases then pair a
 * fault on a journalled call with the outcome its step declares. Each case runs the whole
 * operation again on a fresh simulation and is judged from the reports, the device memory, the
 * images and the open handles. The labels are counted by kind of fault and written as one table
 * row.
 */
#include "tests/faults/FaultMatrix.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <set>
#include <sstream>

#include "core/Reports.h"
#include "platform/Seams.h"
#include "targets/Targets.h"
#include "tests/support/RecordingDialog.h"
#include "tests/support/RecordingSleeper.h"
#include "tests/support/SimFixture.h"

namespace trelvik::testing {

namespace {

// ---- The kinds of fault -------------------------------------------------------------------

enum class Fault { OnceZero, OnceTwo, UntilLastAttempt, Lasting, Damaged, Skipped };
// The order here is the order of the cells in each summary row, so a new kind of fault also adds a
// cell.
constexpr Fault kFaults[] = {Fault::OnceZero, Fault::OnceTwo, Fault::UntilLastAttempt,
                             Fault::Lasting,  Fault::Damaged, Fault::Skipped};

const char* ColumnOf(Fault fault) {
    switch (fault) {
        case Fault::OnceZero:
            return "fails once (0)";
        case Fault::OnceTwo:
            return "fails once (2)";
        case Fault::UntilLastAttempt:
            return "fails until the last attempt";
        case Fault::Lasting:
            return "fails from then on";
        case Fault::Damaged:
            return "write stores a damaged byte";
        case Fault::Skipped:
            return "write or erase does nothing";
    }
    return "";
}

// Calls whose retry loop ends only on the answer 1, so that 2 is retried like 0.
bool RetriedUntilOne(const std::string& entry) {
    static const std::set<std::string> kRetried = {
        "VSReadFlash",   "VSReadFlash2",    "VSWriteFlash", "VSWriteFlash2",  "VSResetRom",
        "VSSwReset",     "VSRst2FlashCode", "VSDmResetRom", "VSDmResetFlash", "VSReadEeprom",
        "VSWriteEeprom", "VSReadEfuse",     "VSWriteEfuse"};
    return kRetried.contains(entry);
}

// Calls that store content: the memories, and the EFUSE data and burn-command registers.
bool StoresContent(const JournalRecord& call) {
    static const std::set<std::string> kWrites = {"VSWriteFlash", "VSWriteFlash2",
                                                  "VSDmWriteFlashWithRetry", "VSWriteEeprom",
                                                  "VSWriteEfuse"};
    if (kWrites.contains(call.name)) {
        return true;
    }
    if (call.name != "VSWriteMem") {
        return false;
    }
    // A register write counts when it goes to 0xFE7E with any value, or to 0xFE7D with a high
    // nibble of A. There 0xA3 counts (0xA3 & 0xF0 = 0xA0) and 0x93 does not, so other commands are
    // not planned as damaged or skipped writes.
    const uint64_t reg = call.Number("reg");
    return reg == 0xFE7E || (reg == 0xFE7D && (call.Number("value") & 0xF0) == 0xA0);
}

// Erases store no bytes that could be damaged, so PlanCases gives them the skipped case but not
// the damaged one.
bool Erases(const JournalRecord& call) {
    return call.name == "VSEraseFlash" || call.name == "VSEraseFlash2" ||
           call.name == "VSDmEraseFlash";
}

// ---- One run ------------------------------------------------------------------------------

struct RunResult {
    uint32_t result = 0;
    std::vector<uint32_t> failures;
    std::vector<uint32_t> successes;
    std::vector<JournalRecord> journal;
    std::vector<uint8_t> memory;
    std::vector<uint8_t> image;  // the device image after the operation
    std::vector<uint8_t> shown;  // after a failed Read: the device image the operator sees
    bool leftOpen = false;
};

// Handles that an open answered and no close took back.
bool HandleLeftOpen(const std::vector<JournalRecord>& journal) {
    // Handles are compared as journal text. An open that answered 0 gave no handle and is left
    // out, and closing a handle that is not in the set changes nothing.
    std::set<std::string> open;
    for (const JournalRecord& call : journal) {
        if (call.name.starts_with("VSOpenKx") && call.ResultNumber() != 0) {
            open.insert(call.result);
        } else if (call.name == "VSClose") {
            open.erase(call.arguments.at("handle"));
        }
    }
    return !open.empty();
}

// Fault lines are appended directly to the scenario, so row.scenario must end with a newline or
// its last line would merge with the first fault.
RunResult RunOperation(const OperationRow& row, const std::string& faults) {
    RunResult run;
    SimFixture sim(row.scenario + faults);
    sim.SetMemory(0, row.memory, row.start);
    // The override outlives this function unless it is cleared, so both ways out set it back to
    // nullopt.
    platform::SetExecutableFolderForTesting(SimFixture::BinFolder().wstring() + L"/");
    RecordingSleeper sleeper;
    RecordingDialog dialog;
    // The error code is a global; without this reset a case could see what the case before it left
    // behind.
    g_dwErrorCode = 0;
    std::unique_ptr<CDevTypeInfo> target = MakeDevTypeInfo(row.targetCode);
    if (target) {
        dialog.Watch(*target);
    }
    // Not binding is reported without stopping the test, and the default result goes back to the
    // caller. In the undisturbed run the empty journal then fails the comparison with the expected
    // calls.
    if (!target || !target->LoadKxLib() || !target->LoadKxFun()) {
        ADD_FAILURE() << row.name << ": the simulated library does not bind";
        dialog.Unwatch();
        platform::SetExecutableFolderForTesting(std::nullopt);
        return run;
    }
    switch (row.operation) {
        // The image is loaded before a read as well. When row.image differs from the device's
        // content, a read that reports success without filling the image is caught in Judge.
        case Operation::Read:
            target->ReplaceImage(row.image);
            run.result = target->Read();
            break;
        case Operation::Erase:
            target->ReplaceImage(row.image);
            run.result = target->Erase();
            break;
        case Operation::Update:
            target->ReplaceImage(row.image);
            run.result = target->Update();
            break;
        case Operation::Download:
            // Download takes its bytes from the file image, while the other operations start from
            // the device image.
            target->ReplaceFileImage(row.image);
            run.result = target->Download();
            break;
    }
    // Taken right after the operation, so that nothing FreeKxLib does can hide a device the
    // operation itself left open.
    run.leftOpen = trelvik::DeviceChainOf(*target).DeviceHandle() != 0;
    // Copied before PrepareDefaultImage runs, so that image holds what the operation produced and
    // shown holds what follows a failed read.
    run.image = target->ImageData;
    if (row.operation == Operation::Read && run.result != 1) {
        // What the worker does after a failed read, before the window shows the image.
        PrepareDefaultImage(*target);
        run.shown = target->ImageData;
    }
    target->FreeKxLib();
    dialog.Unwatch();
    platform::SetExecutableFolderForTesting(std::nullopt);
    run.failures = dialog.ValuesOf(WM_OP_FAILED);
    run.successes = dialog.ValuesOf(WM_OP_SUCCEEDED);
    run.journal = sim.Journal();
    // Two independent signs are joined: the handle the target still holds, and an open in the
    // journal without its close. The second also catches a handle the target has lost track of.
    run.leftOpen = run.leftOpen || HandleLeftOpen(run.journal);
    run.memory = sim.Memory(0, row.memory);
    return run;
}

// ---- Which calls to fault -----------------------------------------------------------------

// What makes two calls the same step of a loop: the entry and, for registers, the register and
// the kind of EFUSE command.
std::string Signature(const JournalRecord& call) {
    std::string signature = call.name;
    if (call.name == "VSWriteMem" || call.name == "VSReadMem") {
        signature += " " + call.arguments.at("reg");
        if (call.name == "VSWriteMem" && call.Number("reg") == 0xFE7D) {
            // Only the high nibble is kept, so commands 0xA3 and 0xA4 both add 160 and count as
            // the same step, although the low nibble changes from pass to pass.
            signature += " " + std::to_string(call.Number("value") & 0xF0);
        }
    }
    return signature;
}

// A loop that makes the same calls pass after pass (blocks, packets, fuse bytes) behaves in its
// middle passes as in its second: the first, second and last passes are faulted.
// TRELVIK_FAULT_MATRIX=full faults every call; =first-pass only the first pass of each loop, for
// a quicker look under the sanitizers, where every call costs ten times as much.
std::vector<bool> CallsToFault(const std::vector<JournalRecord>& journal) {
    // Every call starts out chosen, and loops only take calls away. A call outside any recognised
    // loop is therefore faulted in every mode.
    std::vector<bool> fault(journal.size(), true);
    const char* variable = std::getenv("TRELVIK_FAULT_MATRIX");
    // The environment variable wins over the built-in default. Any text other than "full" and
    // "first-pass" gives the sampling of first, second and last pass.
    const std::string mode = variable != nullptr ? variable : TRELVIK_FAULT_MATRIX_DEFAULT;
    if (mode == "full") {
        return fault;
    }
    const bool firstPassOnly = mode == "first-pass";
    std::vector<std::string> signatures;
    for (const JournalRecord& call : journal) {
        signatures.push_back(Signature(call));
    }
    // A pass of more than ten calls is not recognised by its own length, so its calls stay chosen.
    // Four passes is the smallest loop from which sampling leaves one out: with three, the first,
    // second and last are all of them.
    constexpr size_t kLongestPass = 10;
    constexpr size_t kFewestPasses = 4;
    size_t i = 0;
    while (i < signatures.size()) {
        size_t bestPass = 0;
        size_t bestPasses = 0;
        for (size_t pass = 1; pass <= kLongestPass; ++pass) {
            size_t passes = 1;
            // Each further pass is compared with the first one, and the bound makes sure it lies
            // wholly inside the journal before std::equal reads it.
            while (i + (passes + 1) * pass <= signatures.size() &&
                   std::equal(signatures.begin() + i, signatures.begin() + i + pass,
                              signatures.begin() + i + passes * pass)) {
                ++passes;
            }
            // The pattern that covers most calls wins, and the strict comparison keeps the shorter
            // pass on a tie. Eight equal calls are taken as 8 passes of 1, not 4 passes of 2, so
            // the first, second and last single calls are kept.
            if (passes >= kFewestPasses && pass * passes > bestPass * bestPasses) {
                bestPass = pass;
                bestPasses = passes;
            }
        }
        if (bestPass == 0) {
            ++i;
            continue;
        }
        // Pass 0 is not visited and so stays chosen. With 16 passes of 4 calls, passes 0, 1 and 15
        // stay and the other 13 passes, 52 calls, are dropped; in first-pass mode only the first 4
        // calls stay.
        for (size_t p = 1; p < bestPasses; ++p) {
            const bool kept = !firstPassOnly && (p == 1 || p + 1 == bestPasses);
            if (!kept) {
                std::fill_n(fault.begin() + i + p * bestPass, bestPass, false);
            }
        }
        // The search resumes behind the whole loop. An incomplete pass at its end is looked at
        // afresh from there.
        i += bestPass * bestPasses;
    }
    return fault;
}

// One rerun of the operation. The step pointer refers into the row's own steps, so the row must
// outlive its cases.
struct FaultCase {
    Fault fault;
    size_t call;  // index into the undisturbed journal
    const Step* step;
    std::string lines;  // the scenario's fault lines
    Expect expect;
};

// Builds one complete scenario line with its newline, such as "fault VSClose call=2 result=0", so
// that several can be joined.
std::string FaultLine(const std::string& entry, const std::string& when,
                      const std::string& effect) {
    return "fault " + entry + " " + when + " " + effect + "\n";
}

// Both vectors run in parallel, one step per journal entry; RunFaultMatrix has checked this before
// it calls.
std::vector<FaultCase> PlanCases(const std::vector<JournalRecord>& journal,
                                 const std::vector<const Step*>& stepOfCall) {
    std::vector<FaultCase> cases;
    const std::vector<bool> chosen = CallsToFault(journal);
    std::map<std::string, int> ordinal;
    for (size_t k = 0; k < journal.size(); ++k) {
        const JournalRecord& call = journal[k];
        // Counted per entry name and before the skip below, so that calls left out still advance
        // the number. In the USB counting step the second VSOpenKxUsbStor is the fourth call of
        // the journal, but its fault line says call=2.
        const int n = ++ordinal[call.name];
        if (!chosen[k]) {
            continue;
        }
        const Step& step = *stepOfCall[k];
        const std::string at = "call=" + std::to_string(n);
        cases.push_back(
            {Fault::OnceZero, k, &step, FaultLine(call.name, at, "result=0"), step.once});
        if (RetriedUntilOne(call.name)) {
            cases.push_back(
                {Fault::OnceTwo, k, &step, FaultLine(call.name, at, "result=2"), step.once});
        }
        if (step.attempts > 1) {
            std::string lines;
            // One line fewer than there are attempts, on consecutive calls of the same entry. With
            // 3 attempts starting at call 2, calls 2 and 3 fail and call 4 gets through, so the
            // operation must end as if undisturbed.
            for (int i = 0; i + 1 < step.attempts; ++i) {
                lines += FaultLine(call.name, "call=" + std::to_string(n + i), "result=0");
            }
            cases.push_back({Fault::UntilLastAttempt, k, &step, lines, Absorbs()});
            // The fault stays on for later calls of this entry too, also in later steps; the
            // outcome expected is still the one of the step where it begins.
            cases.push_back({Fault::Lasting, k, &step,
                             FaultLine(call.name, "from=" + std::to_string(n), "result=0"),
                             step.lasting});
        }
        if (StoresContent(call)) {
            cases.push_back(
                {Fault::Damaged, k, &step, FaultLine(call.name, at, "corrupt"), step.damaged});
        }
        if (StoresContent(call) || Erases(call)) {
            // The call answers 1, the value for success, without doing its work, so only a later
            // check by the operation can notice it.
            cases.push_back(
                {Fault::Skipped, k, &step, FaultLine(call.name, at, "result=1"), step.skipped});
        }
    }
    return cases;
}

// ---- Checking one case --------------------------------------------------------------------

std::string Describe(const JournalRecord& call) {
    std::string text = call.name;
    for (const auto& [key, value] : call.arguments) {
        // Data and handles are left out to keep failure messages and the call listing readable.
        if (key != "data" && key != "handle") {
            text += " " + key + "=" + value;
        }
    }
    return text;
}

std::string Ids(const std::vector<uint32_t>& ids) {
    std::string text;
    for (uint32_t id : ids) {
        text += (text.empty() ? "" : ",") + std::to_string(id);
    }
    return text.empty() ? "none" : text;
}

// The summary label of one case, and what is wrong with it (empty: it ended as it must).
struct Verdict {
    std::string label;
    std::vector<std::string> problems;
};

// Compares one run with its expectation. The expectation is passed by value because an absorbed
// fault is replaced by the row's undisturbed outcome, which need not be success: for an
// unsupported erase it is a failure with its identifier.
Verdict Judge(const OperationRow& row, Expect expect, const FaultCase& c, const RunResult& run) {
    Verdict verdict;
    if (expect.kind == Expect::Kind::Absorbs) {
        expect = row.undisturbed;
    }
    // The result and the reports must agree. Result 1 with a failure report, two failure reports
    // or no report at all fit neither success nor a single failure and end in the last branch
    // below.
    const bool succeeded = run.result == 1 && run.failures.empty() &&
                           run.successes == std::vector<uint32_t>{row.successId};
    const bool failedOnce = run.result != 1 && run.failures.size() == 1 && run.successes.empty();
    const bool intended = run.memory == row.intended;
    if (succeeded) {
        // A success that leaves other bytes on the device is labelled with the faulted step.
        // Whether it is also a problem depends on the expectation below.
        verdict.label = intended ? "ok" : "unverified: " + c.step->name;
    } else if (failedOnce) {
        verdict.label = std::to_string(run.failures.front());
    } else {
        verdict.label = "reports " + Ids(run.failures) + " / success " + Ids(run.successes);
        verdict.problems.push_back("result " + std::to_string(run.result) + " with failures " +
                                   Ids(run.failures) + " and successes " + Ids(run.successes) +
                                   ": not exactly one outcome");
    }
    switch (expect.kind) {
        case Expect::Kind::Absorbs:
        case Expect::Kind::Succeeds:
            // A run with no clear outcome already has its problem recorded above, so the switch
            // only judges clean successes and single failures.
            if (failedOnce) {
                verdict.problems.push_back("failed with " + verdict.label +
                                           " where the fault is absorbed");
            } else if (succeeded && !intended) {
                verdict.problems.push_back("success reported, but the device differs");
            }
            break;
        // Success is accepted here whether or not the device holds the intended bytes; only a
        // failure report contradicts the expectation.
        case Expect::Kind::Unverified:
            if (failedOnce) {
                verdict.problems.push_back("failed with " + verdict.label +
                                           " where the flow does not look");
            }
            break;
        case Expect::Kind::Fails:
            if (succeeded) {
                verdict.problems.push_back(std::string("success reported after a fault") +
                                           (intended ? "" : ", and the device differs"));
            } else if (failedOnce && run.failures.front() != expect.id) {
                verdict.problems.push_back("wrong identifier " + verdict.label + ", expected " +
                                           std::to_string(expect.id));
            }
            break;
    }
    if (run.leftOpen) {
        verdict.problems.push_back("device left open");
    }
    // These checks come on top of the expected outcome, because a read can end with the right
    // report and still have changed the device or left the wrong image.
    if (row.operation == Operation::Read) {
        if (run.memory != row.start) {
            verdict.problems.push_back("a read changed the device");
        }
        if (succeeded && run.image != row.intended) {
            verdict.problems.push_back("the device image is not what the device holds");
        }
        if (!succeeded && run.shown != row.shownAfterFailedRead) {
            verdict.problems.push_back("after the failed read the operator sees another image");
        }
    }
    return verdict;
}

// ---- The summary --------------------------------------------------------------------------

// Sorted by target code, then operation, so that the table groups each target's rows.
std::string FileNameOf(const OperationRow& row) {
    char key[32];
    // Zero padding makes the order of file names match the numeric order of target codes of up to
    // six digits. The longest key takes 24 characters with its terminator, which fits the buffer.
    std::snprintf(key, sizeof key, "%06u-%d-", static_cast<unsigned>(row.targetCode),
                  static_cast<int>(row.operation));
    std::string name = key;
    for (char c : row.name) {
        // Works byte by byte, so a separator dot of two UTF-8 bytes turns into two dashes. The
        // cast is needed because std::isalnum is undefined for negative char values.
        name += std::isalnum(static_cast<unsigned char>(c)) ? c : '-';
    }
    return name;
}

// "12 ok · 3×41705 · 1 unverified: erase block"
std::string Cell(const std::map<std::string, int>& labels) {
    if (labels.empty()) {
        return "–";
    }
    std::string cell;
    for (const auto& [label, count] : labels) {
        if (!cell.empty()) {
            cell += " · ";
        }
        // Failure labels are bare identifiers and start with a digit. They get a multiplication
        // sign, since "3 41705" would read as two numbers.
        const bool identifier =
            !label.empty() && std::isdigit(static_cast<unsigned char>(label[0]));
        cell +=
            identifier ? std::to_string(count) + "×" + label : std::to_string(count) + " " + label;
    }
    return cell;
}

void RecordSummaryRow(const OperationRow& row, size_t calls, size_t faulted,
                      const std::map<Fault, std::map<std::string, int>>& outcomes) {
    std::string line =
        "| " + row.name + " | " + std::to_string(calls) + " (" + std::to_string(faulted) + ") |";
    for (Fault fault : kFaults) {
        auto found = outcomes.find(fault);
        // A kind of fault that was not planned for any call has no entry in the map and shows as a
        // dash.
        line += " " + Cell(found == outcomes.end() ? std::map<std::string, int>{} : found->second) +
                " |";
    }
    std::cout << "fault matrix row: " << line << "\n";
    const std::filesystem::path folder = TRELVIK_FAULT_MATRIX_DIR;
    std::filesystem::create_directories(folder);
    // Each row has its own file, and a rerun replaces it instead of adding a second line.
    std::ofstream(folder / (FileNameOf(row) + ".row"), std::ios::trunc) << line << "\n";
}

}  // namespace

const char* NameOf(Operation operation) {
    switch (operation) {
        case Operation::Read:
            return "Read";
        case Operation::Erase:
            return "Erase";
        case Operation::Update:
            return "Update";
        case Operation::Download:
            return "Download";
    }
    return "";
}

// GoogleTest finds this overload through the namespace of Operation and uses it to print test
// parameters by name.
void PrintTo(Operation operation, std::ostream* out) {
    *out << NameOf(operation);
}

// The whole group is repeated in order: two calls A and B taken twice give A, B, A, B. A count of
// zero or less gives an empty list.
std::vector<std::string> Repeat(const std::vector<std::string>& calls, int times) {
    std::vector<std::string> all;
    for (int i = 0; i < times; ++i) {
        all.insert(all.end(), calls.begin(), calls.end());
    }
    return all;
}

// Sets only the name and the calls; callers then adjust the attempts and outcomes in which their
// step differs.
Step Absorbed(std::string name, std::vector<std::string> calls) {
    return Step{std::move(name), std::move(calls)};
}

// A file that cannot be opened gives an empty vector, not an error, so a missing image shows up
// only when something is compared with it.
std::vector<uint8_t> DefaultImageFile(uint32_t id) {
    std::ifstream in(std::filesystem::path(TRELVIK_SOURCE_DIR) / "resources" / "images" /
                         (std::to_string(id) + ".bin"),
                     std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void RunFaultMatrix(const OperationRow& row) {
    // The undisturbed run: the journal must be the steps' calls, and the operation succeeds.
    const RunResult baseline = RunOperation(row, "");
    std::vector<std::string> expectedCalls;
    std::vector<const Step*> stepOfCall;
    for (const Step& step : row.steps) {
        expectedCalls.insert(expectedCalls.end(), step.calls.begin(), step.calls.end());
        // Stores the address of the row's own step once for each of its calls. The loop variable
        // has to stay a reference, or these pointers would dangle.
        stepOfCall.insert(stepOfCall.end(), step.calls.size(), &step);
    }
    std::vector<std::string> calls;
    std::string listing;
    for (const JournalRecord& call : baseline.journal) {
        calls.push_back(call.name);
        listing += "\n  " + Describe(call) + " -> " + call.result;
    }
    // A fatal assertion returns from this function, so no case is planned and no row is written.
    // Passing it also guarantees that every journal index has a step in stepOfCall.
    ASSERT_EQ(calls, expectedCalls) << row.name << ": the calls of the undisturbed run:" << listing;
    // Judge reads the step's name for its label, so the undisturbed run needs a step to point to
    // although no call was faulted.
    static const Step kNoStep;
    const FaultCase none{Fault::OnceZero, 0, &kNoStep, "", row.undisturbed};
    const Verdict clean = Judge(row, row.undisturbed, none, baseline);
    ASSERT_TRUE(clean.problems.empty())
        << row.name << ": the undisturbed run ends " << clean.label
        << (clean.problems.empty() ? "" : ": " + clean.problems.front());

    const std::vector<FaultCase> cases = PlanCases(baseline.journal, stepOfCall);
    std::map<Fault, std::map<std::string, int>> outcomes;
    std::set<size_t> faulted;
    for (const FaultCase& c : cases) {
        const RunResult run = RunOperation(row, c.lines);
        const Verdict verdict = Judge(row, c.expect, c, run);
        // Cases with problems share one label, so they stand out in the table; their details
        // appear only in the failures added below.
        ++outcomes[c.fault][verdict.problems.empty() ? verdict.label : "PROBLEM"];
        faulted.insert(c.call);
        for (const std::string& problem : verdict.problems) {
            // The position printed counts all calls of the undisturbed journal from 1, while the
            // fault lines below it count calls of one entry. The two numbers usually differ.
            ADD_FAILURE() << row.name << ", " << ColumnOf(c.fault) << ", call " << c.call + 1
                          << " (" << Describe(baseline.journal[c.call]) << ", step " << c.step->name
                          << "): " << problem << "\n  faults:\n"
                          << c.lines;
        }
    }
    // The second count is of distinct calls: a call with several kinds of fault is counted once.
    RecordSummaryRow(row, baseline.journal.size(), faulted.size(), outcomes);
}

}  // namespace trelvik::testing
