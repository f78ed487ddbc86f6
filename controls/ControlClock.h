#pragma once

#include <cstdint>
#include <functional>

namespace korvalin::controls {

/// Milliseconds on a steady clock: the time the tracking controls measure their send intervals
/// and repeats with. Tests replace it to step time by hand.
std::int64_t ControlClockNow();
/// Replaces the clock; an empty function restores the steady clock. Only tests call it.
void SetControlClock(std::function<std::int64_t()> clock);

}  // namespace korvalin::controls
