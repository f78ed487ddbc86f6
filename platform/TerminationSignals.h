#pragma once

#include <functional>
#include <memory>

namespace korvalin::platform {

/// @brief Turns SIGTERM and SIGINT into a call on a thread of the program's own, so that a
/// program asked to end can leave its event loop and release what it holds (a running link's
/// shared names, its child process) instead of dying where it stands.
///
/// The signal handler only writes the signal's number into a pipe; a watcher thread reads it
/// and calls `onSignal` with the number. One watcher at a time; the previous handlers come
/// back when it is destroyed.
class TerminationSignalWatcher {
public:
    explicit TerminationSignalWatcher(std::function<void(int)> onSignal);
    ~TerminationSignalWatcher();
    TerminationSignalWatcher(const TerminationSignalWatcher&) = delete;
    TerminationSignalWatcher& operator=(const TerminationSignalWatcher&) = delete;

    /// False when the handlers could not be installed (the signals then act as before). Only tests call it.
    bool IsWatching() const;

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace korvalin::platform
