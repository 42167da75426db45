// A program started as a child with pipes: its standard output read line by line, its standard
// input written, and an end that can be waited for, asked for or forced. The gang station runs
// one per controller, so that a crash in the card-reader library costs one slot only.
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace trelvik::platform {

class ChildProcess {
  public:
    virtual ~ChildProcess() = default;

    // The next line of the child's standard output, without its line end (a CR before the LF
    // included, as a Windows child writes in text mode); waits for it. nullopt once the output
    // has ended (the child exited or closed it) and every line was taken. One reader at a time.
    virtual std::optional<std::string> ReadLine() = 0;
    // Writes `line` and a line end to the child's standard input. False when the child no longer
    // reads it (it ended, or closed it).
    virtual bool WriteLine(std::string_view line) = 0;
    // Closes the child's standard input: it reads the end of its input.
    virtual void CloseInput() = 0;
    // Ends the child at once, without asking (SIGKILL, TerminateProcess).
    virtual void Kill() = 0;
    // Waits for the child's end, at most `limit`: its exit status (POSIX: 128 + the signal number
    // when a signal ended it), or nullopt while it still runs. Once known, the status stays.
    virtual std::optional<int> Wait(std::chrono::milliseconds limit) = 0;
};

struct ChildOptions {
    // The child's standard error goes into the same pipe as its output, so that its lines are read
    // in the order written; otherwise it is discarded.
    bool errorIntoOutput = false;
};

// Starts argv[0] (a path) without a shell. nullptr when it could not be started. The object's
// destructor kills a child that still runs and waits for it, so no child outlives its owner.
std::unique_ptr<ChildProcess> StartChild(const std::vector<std::wstring>& argv,
                                         ChildOptions options = {});

// The child's side: true when this process's standard input is a pipe, so that its end means
// the parent that holds the other end went away (a file or the null device ends at once, and
// says nothing).
bool StandardInputIsPipe();

}  // namespace trelvik::platform
