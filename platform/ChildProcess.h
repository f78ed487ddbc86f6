#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <string>
#include <sys/types.h>
#include <vector>

namespace korvalin::platform {

/// What to start: the program and its words, never a command line for a shell.
struct ChildProcessSpec {
    /// A path (with a slash) is run as it is; a bare name is searched in PATH.
    std::string program;
    /// argv[0] followed by the arguments, each passed as one word.
    std::vector<std::string> argv;
    /// Folder the child starts in; empty keeps the parent's.
    std::string workingDirectory;
    /// "NAME=value" entries added to (or replacing in) the parent's environment.
    std::vector<std::string> environment;
};

/// @brief A child process whose standard input and output are pipes held by the parent.
///
/// Only the two pipe ends (and standard error) reach the child: every other descriptor is
/// closed in it. The parent's write end does not block (see `WritePipeFully`). Stopping closes
/// both pipe ends, gives the child a grace period to end, kills it after that and always reaps
/// it, so no zombie stays behind.
class ChildProcess {
public:
    ChildProcess() = default;
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    /// Starts the child; false with `error` set (the system's text) when it cannot be started.
    bool Start(const ChildProcessSpec& spec, std::string& error);

    /// The parent's end of the child's standard input (write) and output (read); -1 when closed.
    int InputFd() const { return input_; }
    int OutputFd() const { return output_; }
    pid_t Pid() const { return pid_; }
    bool IsStarted() const { return pid_ > 0; }
    /// True once the child has ended (reaps it when it has).
    bool HasExited();
    /// Waits up to `timeout` for the child to end; true when it has.
    bool WaitForExit(std::chrono::milliseconds timeout);

    /// Closes the child's input, waits up to `grace` for it to end, then kills it; reaps it.
    /// The output stays open, so a reader still on it sees the end instead of a closed
    /// descriptor; it is closed by Stop.
    void Terminate(std::chrono::milliseconds grace);
    /// Terminates the child as above and closes both pipes.
    void Stop(std::chrono::milliseconds grace);

private:
    void ClosePipes();

    pid_t pid_ = -1;
    int input_ = -1;
    int output_ = -1;
    bool reaped_ = false;
};

/// Outcome of a pipe transfer.
enum class PipeResult { Ok, Failed, TimedOut, Stopped };

/// Writes all bytes to a pipe, waiting up to `timeout` in all for room; never raises SIGPIPE
/// (a pipe whose reader has gone is a failure).
PipeResult WritePipeFully(int fd, const void* data, std::size_t length, std::chrono::milliseconds timeout);

/// Waits until the pipe has data or its writer has gone; false on time-out.
bool WaitReadable(int fd, std::chrono::milliseconds timeout);

/// Reads up to `length` bytes, polling every 100 ms so that `stop` is noticed; returns the
/// count read (0 at end of input) or -1 on failure, or -2 when `stop` was set first.
long ReadPipe(int fd, void* data, std::size_t length, const std::atomic<bool>* stop);

}  // namespace korvalin::platform
