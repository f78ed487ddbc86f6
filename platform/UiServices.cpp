/*
 * Holds the process's current user-interface services and an implementation that records calls
 * instead of showing anything. Ui() answers with the installed pointer, which is not owned, or
 * with one shared recorder built on first use. In the recorder, posted tasks and timer ticks wait
 * until RunPosted and FireTimers are called; only the posted queue is guarded by a lock.
 */
#include "platform/RecordingUiServices.h"

namespace korvalin::platform {

namespace {
UiServices* g_installed = nullptr;

UiServices& DefaultUi()
{
    static RecordingUiServices fallback;
    return fallback;
}
}  // namespace

UiServices& Ui()
{
    return g_installed ? *g_installed : DefaultUi();
}

void SetUi(UiServices* services)
{
    g_installed = services;
}

MessageBoxResult RecordingUiServices::MessageBox(const std::string& text, unsigned style)
{
    boxes_.push_back(Box{ProductTitle(), text, style});
    if (answers_.empty())
        return MessageBoxResult::Ok;
    MessageBoxResult answer = answers_.front();
    answers_.pop_front();
    return answer;
}

void RecordingUiServices::SetStatusText(const std::string& text)
{
    statusTexts_.push_back(text);
}

void RecordingUiServices::PumpPendingMessages()
{
    ++pumps_;
}

void RecordingUiServices::PostToUiThread(std::function<void()> task)
{
    std::lock_guard lock(postMutex_);
    posted_.push_back(std::move(task));
}

int RecordingUiServices::RunPosted()
{
    int ran = 0;
    for (;;) {
        std::function<void()> task;
        {
            std::lock_guard lock(postMutex_);
            if (posted_.empty())
                return ran;
            task = std::move(posted_.front());
            posted_.pop_front();
        }
        // Run with the lock released: a task may post another, which this same loop then runs and
        // counts.
        task();
        ++ran;
    }
}

UiServices::TimerId RecordingUiServices::StartTimer(std::chrono::milliseconds, std::function<void()> tick)
{
    TimerId id = nextTimer_++;
    timers_.emplace(id, std::move(tick));
    return id;
}

void RecordingUiServices::StopTimer(TimerId id)
{
    timers_.erase(id);
}

void RecordingUiServices::FireTimers()
{
    // Copy first: a tick may stop its own timer.
    auto timers = timers_;
    // The live map is asked before each tick, so a timer stopped by an earlier tick stays silent,
    // and one started meanwhile waits for the next round.
    for (auto& [id, tick] : timers)
        if (timers_.count(id))
            tick();
}

void RecordingUiServices::Clear()
{
    boxes_.clear();
    answers_.clear();
    statusTexts_.clear();
    std::lock_guard lock(postMutex_);
    posted_.clear();
}

}  // namespace korvalin::platform
