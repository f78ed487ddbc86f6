#include "platform/TerminationSignals.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <thread>
#include <unistd.h>

namespace korvalin::platform {

namespace {
// The write end of the watcher's pipe; -1 while no watcher runs. Read by the handler.
std::atomic<int> g_signalPipe{-1};

extern "C" void ForwardSignal(int number)
{
    const int savedErrno = errno;
    const int fd = g_signalPipe.load();
    if (fd >= 0) {
        const unsigned char byte = static_cast<unsigned char>(number);
        // A full pipe already holds a request to end: losing this one loses nothing.
        [[maybe_unused]] ssize_t ignored = ::write(fd, &byte, 1);
    }
    errno = savedErrno;
}

constexpr int kWatched[] = {SIGTERM, SIGINT};
}  // namespace

struct TerminationSignalWatcher::State {
    std::function<void(int)> onSignal;
    int fds[2] = {-1, -1};
    struct sigaction previous[2] = {};
    bool installed = false;
    std::atomic<bool> stop{false};
    std::thread watcher;

    void Watch()
    {
        while (!stop) {
            pollfd p{fds[0], POLLIN, 0};
            // Polled in steps so that destruction is noticed without a signal of its own.
            if (::poll(&p, 1, 100) <= 0)
                continue;
            unsigned char byte = 0;
            if (::read(fds[0], &byte, 1) == 1 && !stop)
                onSignal(byte);
        }
    }
};

TerminationSignalWatcher::TerminationSignalWatcher(std::function<void(int)> onSignal) : state_(std::make_unique<State>())
{
    state_->onSignal = std::move(onSignal);
    if (::pipe2(state_->fds, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    int expected = -1;
    if (!g_signalPipe.compare_exchange_strong(expected, state_->fds[1]))
        return;  // another watcher runs
    struct sigaction action = {};
    action.sa_handler = ForwardSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (std::size_t i = 0; i < std::size(kWatched); ++i)
        ::sigaction(kWatched[i], &action, &state_->previous[i]);
    state_->installed = true;
    state_->watcher = std::thread([state = state_.get()] { state->Watch(); });
}

TerminationSignalWatcher::~TerminationSignalWatcher()
{
    if (state_->installed) {
        for (std::size_t i = 0; i < std::size(kWatched); ++i)
            ::sigaction(kWatched[i], &state_->previous[i], nullptr);
        g_signalPipe.store(-1);
        state_->stop = true;
        state_->watcher.join();
    }
    for (int fd : state_->fds)
        if (fd >= 0)
            ::close(fd);
}

bool TerminationSignalWatcher::IsWatching() const
{
    return state_->installed;
}

}  // namespace korvalin::platform
