// POSIX children with pipes: posix_spawn with the pipes' ends as the child's standard streams.
#include "platform/ChildProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <thread>

#include "platform/Text.h"

extern char** environ;

namespace trelvik::platform {

namespace {

// One file descriptor, closed with its owner.
class Descriptor {
  public:
    Descriptor() = default;
    explicit Descriptor(int fd) : fd_(fd) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor() { Close(); }
    int get() const { return fd_; }
    // Hands the descriptor to a new owner.
    int Release() {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }
    void Reset(int fd) {
        Close();
        fd_ = fd;
    }
    void Close() {
        if (fd_ >= 0) {
            close(fd_);
            fd_ = -1;
        }
    }

  private:
    int fd_ = -1;
};

// The parent's ends are close-on-exec, so that a child started later never holds another
// child's input open (that child would then never read the end of its input).
bool MakePipe(Descriptor& readEnd, Descriptor& writeEnd) {
    int fds[2] = {-1, -1};
    if (pipe2(fds, O_CLOEXEC) != 0) {
        return false;
    }
    readEnd.Reset(fds[0]);
    writeEnd.Reset(fds[1]);
    return true;
}

// A child that stopped reading its input must cost a failed write, never this process: a
// SIGPIPE would end the whole station.
void IgnoreBrokenPipes() {
    static std::once_flag once;
    std::call_once(once, [] { signal(SIGPIPE, SIG_IGN); });
}

class PosixChild final : public ChildProcess {
  public:
    PosixChild(pid_t pid, int output, int input) : pid_(pid), output_(output), input_(input) {}
    ~PosixChild() override {
        input_.Close();
        std::lock_guard lock(mutex_);
        if (!status_) {
            kill(pid_, SIGKILL);
            int status = 0;
            while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
            }
        }
    }

    std::optional<std::string> ReadLine() override {
        for (;;) {
            if (const size_t end = buffered_.find('\n'); end != std::string::npos) {
                std::string line = buffered_.substr(0, end);
                buffered_.erase(0, end + 1);
                if (line.ends_with('\r')) {
                    line.pop_back();
                }
                return line;
            }
            char chunk[4096];
            const ssize_t got = read(output_.get(), chunk, sizeof chunk);
            if (got < 0 && errno == EINTR) {
                continue;
            }
            if (got <= 0) {
                if (buffered_.empty()) {
                    return std::nullopt;
                }
                // A last line without its line end is still a line.
                std::string line;
                std::swap(line, buffered_);
                return line;
            }
            buffered_.append(chunk, static_cast<size_t>(got));
        }
    }

    bool WriteLine(std::string_view line) override {
        std::lock_guard lock(inputMutex_);
        if (input_.get() < 0) {
            return false;
        }
        std::string text(line);
        text.push_back('\n');
        size_t written = 0;
        while (written < text.size()) {
            const ssize_t done = write(input_.get(), text.data() + written, text.size() - written);
            if (done < 0 && errno == EINTR) {
                continue;
            }
            if (done <= 0) {
                return false;
            }
            written += static_cast<size_t>(done);
        }
        return true;
    }

    void CloseInput() override {
        std::lock_guard lock(inputMutex_);
        input_.Close();
    }

    void Kill() override {
        std::lock_guard lock(mutex_);
        // Once reaped, the number may belong to another process.
        if (!status_) {
            kill(pid_, SIGKILL);
        }
    }

    std::optional<int> Wait(std::chrono::milliseconds limit) override {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        for (;;) {
            {
                std::lock_guard lock(mutex_);
                if (status_) {
                    return status_;
                }
                int status = 0;
                const pid_t done = waitpid(pid_, &status, WNOHANG);
                if (done == pid_) {
                    status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
                    return status_;
                }
            }
            if (std::chrono::steady_clock::now() >= deadline) {
                return std::nullopt;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }

  private:
    const pid_t pid_;
    Descriptor output_;
    std::mutex inputMutex_;
    Descriptor input_;
    std::mutex mutex_;
    std::optional<int> status_;
    std::string buffered_;
};

}  // namespace

std::unique_ptr<ChildProcess> StartChild(const std::vector<std::wstring>& argv,
                                         ChildOptions options) {
    if (argv.empty()) {
        return nullptr;
    }
    IgnoreBrokenPipes();
    std::vector<std::string> storage;
    for (const std::wstring& arg : argv) {
        storage.push_back(WideToNative(arg));
    }
    std::vector<char*> args;
    for (std::string& arg : storage) {
        args.push_back(arg.data());
    }
    args.push_back(nullptr);

    Descriptor outputRead, outputWrite, inputRead, inputWrite;
    if (!MakePipe(outputRead, outputWrite) || !MakePipe(inputRead, inputWrite)) {
        return nullptr;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, inputRead.get(), STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, outputWrite.get(), STDOUT_FILENO);
    if (options.errorIntoOutput) {
        posix_spawn_file_actions_adddup2(&actions, outputWrite.get(), STDERR_FILENO);
    } else {
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    }
    // The child gets the default for SIGPIPE back: this process ignores it for its own sake.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
    pid_t pid = 0;
    const int failed = posix_spawn(&pid, args[0], &actions, &attributes, args.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    if (failed != 0) {
        return nullptr;
    }
    // Only the child holds these ends now: its exit is the end of the output.
    outputWrite.Close();
    inputRead.Close();
    return std::make_unique<PosixChild>(pid, outputRead.Release(), inputWrite.Release());
}

bool StandardInputIsPipe() {
    struct stat input {};
    return fstat(STDIN_FILENO, &input) == 0 && S_ISFIFO(input.st_mode);
}

}  // namespace trelvik::platform
