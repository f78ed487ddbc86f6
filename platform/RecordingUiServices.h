#pragma once

#include "platform/UiServices.h"

#include <algorithm>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace korvalin::platform {

/// @brief UI services that record what the model asked for, answer message boxes from a
/// script, and run posted work and timers only when a test says so.
class RecordingUiServices : public UiServices {
public:
    struct Box {
        std::string title;
        std::string text;
        unsigned style;
    };

    MessageBoxResult MessageBox(const std::string& text, unsigned style = kMbOk) override;
    void SetStatusText(const std::string& text) override;
    void PumpPendingMessages() override;
    void BeginWaitCursor() override { ++waitCursorDepth_; }
    void EndWaitCursor() override { --waitCursorDepth_; }
    void PostToUiThread(std::function<void()> task) override;
    TimerId StartTimer(std::chrono::milliseconds interval, std::function<void()> tick) override;
    void StopTimer(TimerId id) override;
    void Beep() override { ++beeps_; }

    /// Answers for the next message boxes, in order; when none is left a box answers Ok.
    void QueueAnswer(MessageBoxResult answer) { answers_.push_back(answer); }
    const std::vector<Box>& Boxes() const { return boxes_; }
    /// Whether a box's text holds `part`.
    bool Told(const std::string& part) const
    {
        return std::any_of(boxes_.begin(), boxes_.end(),
                           [&](const Box& box) { return box.text.find(part) != std::string::npos; });
    }
    const std::vector<std::string>& StatusTexts() const { return statusTexts_; }
    int WaitCursorDepth() const { return waitCursorDepth_; }
    int PumpCount() const { return pumps_; }
    int BeepCount() const { return beeps_; }

    /// Runs the posted tasks (including ones posted while running); returns how many ran. Only tests call it.
    int RunPosted();
    /// How many posted tasks wait to be run. Only tests call it.
    std::size_t PostedCount() const
    {
        std::lock_guard lock(postMutex_);
        return posted_.size();
    }
    /// Fires every running timer once. Only tests call it.
    void FireTimers();
    std::size_t ActiveTimers() const { return timers_.size(); }
    /// Only tests call it.
    void Clear();

private:
    std::vector<Box> boxes_;
    std::deque<MessageBoxResult> answers_;
    std::vector<std::string> statusTexts_;
    int waitCursorDepth_ = 0;
    int pumps_ = 0;
    int beeps_ = 0;
    mutable std::mutex postMutex_;
    std::deque<std::function<void()>> posted_;
    std::map<TimerId, std::function<void()>> timers_;
    TimerId nextTimer_ = 1;
};

/// @brief Recording services whose pumping also runs the work posted to the user-interface
/// thread, as the Qt event loop does: for tests whose waits pump until a reply arrives.
class PumpingUiServices : public RecordingUiServices {
public:
    void PumpPendingMessages() override
    {
        RecordingUiServices::PumpPendingMessages();
        RunPosted();
    }
};

}  // namespace korvalin::platform
