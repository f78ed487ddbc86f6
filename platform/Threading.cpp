/*
 * Implements the event as a flag under a mutex with a condition variable, and starts threads that
 * set their own priority before the work runs.
 */
#include "platform/Threading.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace korvalin::platform {

void Event::Set()
{
    {
        std::lock_guard lock(mutex_);
        set_ = true;
    }
    // An auto-reset signal serves one waiter, so waking more would only send them back to sleep.
    if (manualReset_)
        cv_.notify_all();
    else
        cv_.notify_one();
}

void Event::Reset()
{
    std::lock_guard lock(mutex_);
    set_ = false;
}

bool Event::IsSet() const
{
    std::lock_guard lock(mutex_);
    return set_;
}

bool Event::Wait(std::chrono::milliseconds timeout)
{
    std::unique_lock lock(mutex_);
    if (!cv_.wait_for(lock, timeout, [this] { return set_; }))
        return false;
    // Still under the lock, so no second waiter can take the same signal.
    if (!manualReset_)
        set_ = false;
    return true;
}

std::thread StartThread(std::function<void()> work, ThreadPriority priority)
{
    return std::thread([work = std::move(work), priority] {
        if (priority == ThreadPriority::BelowNormal) {
            // Per-thread nice value on Linux; failure only means the hint is ignored.
            ::setpriority(PRIO_PROCESS, static_cast<id_t>(::syscall(SYS_gettid)), 5);
        }
        work();
    });
}

}  // namespace korvalin::platform
