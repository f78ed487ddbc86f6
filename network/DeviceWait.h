#pragma once

#include <chrono>
#include <functional>

namespace korvalin {

/// Wakes the designer's waits for device replies at once. Whoever hands incoming device
/// messages to the user-interface thread calls it; without it the waits look again every few
/// milliseconds.
void WakeDeviceWaits();

/// Keeps the user interface alive (pumping its pending work, where incoming device messages
/// are dispatched) until `done` is true or the deadline passes; false at the deadline. Sleeps
/// between looks until woken, never spins.
bool PumpUntil(std::chrono::steady_clock::time_point deadline, const std::function<bool()>& done);

}  // namespace korvalin
