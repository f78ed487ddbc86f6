#pragma once

// A busy machine, stood in for: the communications process frozen now and then.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <mutex>
#include <thread>

#include <sys/types.h>

namespace korvalin::testing {

/// Stands in for a busy machine: freezes the communications process (SIGSTOP) for `pause`,
/// once or at every `period`, from a thread of its own, and lets it go on (SIGCONT) however the
/// test ends.
class CommsStaller {
public:
    /// `period` zero: one pause only.
    CommsStaller(pid_t comms, std::chrono::milliseconds pause, std::chrono::milliseconds period)
        : thread_([this, comms, pause, period] { Run(comms, pause, period); })
    {
    }
    ~CommsStaller()
    {
        {
            std::lock_guard lock(mutex_);
            ending_ = true;
        }
        woken_.notify_all();
        thread_.join();
    }
    CommsStaller(const CommsStaller&) = delete;
    CommsStaller& operator=(const CommsStaller&) = delete;
    int Pauses() const { return pauses_; }

private:
    void Run(pid_t comms, std::chrono::milliseconds pause, std::chrono::milliseconds period)
    {
        std::unique_lock lock(mutex_);
        do {
            if (comms <= 0 || ::kill(comms, SIGSTOP) != 0)
                return;
            ++pauses_;
            woken_.wait_for(lock, pause, [this] { return ending_; });
            ::kill(comms, SIGCONT);
        } while (period.count() > 0 && !woken_.wait_for(lock, period - pause, [this] { return ending_; }));
    }

    std::mutex mutex_;
    std::condition_variable woken_;
    bool ending_ = false;
    std::atomic<int> pauses_{0};
    std::thread thread_;
};

}  // namespace korvalin::testing
