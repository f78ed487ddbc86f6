/*
 * Runs another program with its standard input and output joined to pipes, and moves bytes through
 * such pipes with time limits. Start creates the pipes and spawns the child, leaving the process
 * id and the parent's two pipe ends in the object; HasExited and WaitForExit collect the child
 * without blocking in the kernel, and Stop or Terminate ends it. Once the child is collected its
 * id must not be signalled again, which pid_ and reaped_ keep track of. The free functions at the
 * end work on bare descriptors and keep no state.
 */
#include "platform/ChildProcess.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace korvalin::platform {

namespace {
using Clock = std::chrono::steady_clock;

// Resetting to -1 makes a second close harmless; otherwise it could hit an unrelated descriptor
// that has since been given the same number.
void CloseFd(int& fd)
{
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

// An added entry replaces the inherited one of the same name: with "LANG=C" in `extra`, the
// parent's LANG is left out.
std::vector<std::string> MergedEnvironment(const std::vector<std::string>& extra)
{
    std::vector<std::string> result;
    for (char** entry = environ; entry && *entry; ++entry) {
        std::string text(*entry);
        std::string key = text.substr(0, text.find('='));
        bool replaced = false;
        for (const auto& added : extra)
            if (added.substr(0, added.find('=')) == key)
                replaced = true;
        if (!replaced)
            result.push_back(std::move(text));
    }
    result.insert(result.end(), extra.begin(), extra.end());
    return result;
}

// The pointers lead into `words`, which must stay alive and unchanged until the spawn call
// returns. The closing null is the end mark that argv and envp require.
std::vector<char*> Pointers(std::vector<std::string>& words)
{
    std::vector<char*> pointers;
    for (auto& word : words)
        pointers.push_back(word.data());
    pointers.push_back(nullptr);
    return pointers;
}
}  // namespace

ChildProcess::~ChildProcess()
{
    Stop(std::chrono::milliseconds(0));
}

// On failure the reason goes to `error`, both pipes are closed and the members stay as they were.
// After the spawn the parent drops its copies of the child's ends; while it held the output's
// write end, reading would never reach the end of the stream.
bool ChildProcess::Start(const ChildProcessSpec& spec, std::string& error)
{
    int toChild[2] = {-1, -1};
    int fromChild[2] = {-1, -1};
    if (::pipe2(toChild, O_CLOEXEC) != 0 || ::pipe2(fromChild, O_CLOEXEC) != 0) {
        error = std::strerror(errno);
        // If only the second pipe failed, the first is open and is closed here; -1 marks the ends
        // that were never opened.
        for (int fd : {toChild[0], toChild[1], fromChild[0], fromChild[1]})
            if (fd >= 0)
                ::close(fd);
        return false;
    }

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // dup2 clears close-on-exec on the copies, so only these two pipe ends are inherited.
    posix_spawn_file_actions_adddup2(&actions, toChild[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, fromChild[1], STDOUT_FILENO);
    if (!spec.workingDirectory.empty())
        posix_spawn_file_actions_addchdir_np(&actions, spec.workingDirectory.c_str());
    // Actions run in the order added, so this must follow the dup2 calls, which still need the
    // pipe ends. Standard error is shared with the parent.
    posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);

    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults;
    sigemptyset(&defaults);
    // Ignored signals and the signal mask survive exec. Resetting both lets the child die of
    // SIGPIPE as usual, whatever the calling thread had set.
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

    // A given argv is used whole, so its first word must be the program's name.
    std::vector<std::string> argv = spec.argv.empty() ? std::vector<std::string>{spec.program} : spec.argv;
    std::vector<std::string> env = MergedEnvironment(spec.environment);
    auto argvPointers = Pointers(argv);
    auto envPointers = Pointers(env);
    bool searchPath = spec.program.find('/') == std::string::npos;
    pid_t pid = -1;
    int result = searchPath
        ? ::posix_spawnp(&pid, spec.program.c_str(), &actions, &attributes, argvPointers.data(), envPointers.data())
        : ::posix_spawn(&pid, spec.program.c_str(), &actions, &attributes, argvPointers.data(), envPointers.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);

    // The child's ends belong to the child now.
    ::close(toChild[0]);
    ::close(fromChild[1]);
    if (result != 0) {
        // The spawn functions return the error number instead of setting errno.
        error = std::strerror(result);
        ::close(toChild[1]);
        ::close(fromChild[0]);
        return false;
    }
    pid_ = pid;
    reaped_ = false;
    // Only the writing end is made non-blocking, which lets WritePipeFully time out. The child's
    // reading end is a separate open file and stays blocking.
    input_ = toChild[1];
    output_ = fromChild[0];
    ::fcntl(input_, F_SETFL, ::fcntl(input_, F_GETFL) | O_NONBLOCK);
    return true;
}

bool ChildProcess::HasExited()
{
    if (pid_ <= 0 || reaped_)
        return true;
    int status = 0;
    pid_t result = ::waitpid(pid_, &status, WNOHANG);
    // ECHILD means the child was already collected elsewhere, so it counts as exited. The exit
    // status is not kept.
    if (result == pid_ || (result < 0 && errno == ECHILD))
        reaped_ = true;
    return reaped_;
}

bool ChildProcess::WaitForExit(std::chrono::milliseconds timeout)
{
    auto deadline = Clock::now() + timeout;
    // The child is checked before the clock, so a timeout of zero still notices one that has
    // already ended.
    while (!HasExited()) {
        if (Clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

void ChildProcess::ClosePipes()
{
    CloseFd(input_);
    CloseFd(output_);
}

void ChildProcess::Stop(std::chrono::milliseconds grace)
{
    ClosePipes();
    Terminate(grace);
}

// Closing the input first gives a child that reads to the end of its input the chance to finish
// within the grace time. The output stays open, so what the child wrote can still be read; Stop
// closes it as well.
void ChildProcess::Terminate(std::chrono::milliseconds grace)
{
    CloseFd(input_);
    // Nothing was started or it has been dealt with. Going on would be dangerous, since kill with
    // -1 signals every process it may reach.
    if (pid_ <= 0)
        return;
    if (!WaitForExit(grace)) {
        ::kill(pid_, SIGKILL);
        int status = 0;
        while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
        }
    }
    pid_ = -1;
    reaped_ = true;
}

// The timeout covers the whole block, not each write, and takes effect only on a non-blocking
// descriptor. After TimedOut or Failed part of the data may already be in the pipe, and how much
// is not reported.
PipeResult WritePipeFully(int fd, const void* data, std::size_t length, std::chrono::milliseconds timeout)
{
    if (fd < 0)
        return PipeResult::Failed;
    // Block SIGPIPE on this thread for the write; a broken pipe then shows as EPIPE, and a
    // signal left pending by it is taken back so that it never reaches the program.
    sigset_t pipeSignal, previous;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipeSignal, &previous);

    auto deadline = Clock::now() + timeout;
    const auto* bytes = static_cast<const char*>(data);
    PipeResult outcome = PipeResult::Ok;
    while (length > 0) {
        ssize_t written = ::write(fd, bytes, length);
        if (written > 0) {
            bytes += written;
            length -= static_cast<std::size_t>(written);
            continue;
        }
        if (written < 0 && errno == EINTR)
            continue;
        if (written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            // Recomputed on each round, so a reader that drains slowly cannot stretch the total
            // wait. Less than a millisecond left counts as timed out.
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
            pollfd entry{fd, POLLOUT, 0};
            if (left.count() <= 0 || ::poll(&entry, 1, static_cast<int>(left.count())) == 0) {
                outcome = PipeResult::TimedOut;
                break;
            }
            continue;
        }
        if (errno == EPIPE) {
            timespec zero{};
            ::sigtimedwait(&pipeSignal, nullptr, &zero);
        }
        outcome = PipeResult::Failed;
        break;
    }
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    return outcome;
}

bool WaitReadable(int fd, std::chrono::milliseconds timeout)
{
    pollfd entry{fd, POLLIN, 0};
    int result;
    do {
        result = ::poll(&entry, 1, static_cast<int>(timeout.count()));
    } while (result < 0 && errno == EINTR);
    // Also true when the other end has hung up or the descriptor is in error; the read that
    // follows then tells which.
    return result > 0;
}

// Returns the bytes read, 0 at the end of the stream, -1 on an error and -2 when `stop` was set.
// Waiting in slices of 100 ms bounds how long a stop request goes unnoticed; without `stop` it
// waits on until there is something to report.
long ReadPipe(int fd, void* data, std::size_t length, const std::atomic<bool>* stop)
{
    for (;;) {
        if (stop && stop->load())
            return -2;
        if (!WaitReadable(fd, std::chrono::milliseconds(100)))
            continue;
        ssize_t count = ::read(fd, data, length);
        if (count >= 0)
            return static_cast<long>(count);
        if (errno != EINTR && errno != EAGAIN)
            return -1;
    }
}

}  // namespace korvalin::platform
