#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace korvalin::platform {

/// A mutex that one thread may take again while it holds it (the compile mutex is taken twice
/// on one thread).
using RecursiveMutex = std::recursive_mutex;

/// @brief A waitable event: manual reset (stays set until reset) or auto reset (one waiter
/// takes the signal and clears it).
class Event {
public:
    explicit Event(bool manualReset = true, bool initiallySet = false)
        : manualReset_(manualReset), set_(initiallySet)
    {
    }
    void Set();
    void Reset();
    bool IsSet() const;
    /// Waits until the event is set; returns false on time-out.
    bool Wait(std::chrono::milliseconds timeout);

private:
    mutable std::mutex mutex_;
    std::condition_variable cv_;
    bool manualReset_;
    bool set_;
};

/// Scheduling hint of a worker thread; advisory on Linux, where unprivileged programs cannot
/// raise priority.
enum class ThreadPriority { BelowNormal, Normal, AboveNormal };

/// Starts a thread running `work`. Lowering the priority is honoured where the system allows.
std::thread StartThread(std::function<void()> work, ThreadPriority priority = ThreadPriority::Normal);

}  // namespace korvalin::platform
