/*
 * Gives the controls a millisecond time from the steady clock, or from a replacement function
 * while one is set.
 */
#include "controls/ControlClock.h"

#include <chrono>

namespace korvalin::controls {
namespace {

std::function<std::int64_t()>& Clock()
{
    // Built on first use, so initialisation order between source files cannot matter.
    static std::function<std::int64_t()> clock;
    return clock;
}

}  // namespace

std::int64_t ControlClockNow()
{
    if (Clock())
        return Clock()();
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

void SetControlClock(std::function<std::int64_t()> clock) { Clock() = std::move(clock); }

}  // namespace korvalin::controls
