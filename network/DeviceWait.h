#pragma once

#include <chrono>
#include <functional>

namespace korvalin {

class CDEVNetworkHost;

/// Wakes the designer's waits for device replies at once. Whoever hands incoming device
/// messages to the user-interface thread calls it; without it the waits look again every few
/// milliseconds.
void WakeDeviceWaits();

/// The host whose incoming messages the waits dispatch and sleep on (the network services set
/// theirs while they exist); null: the waits only pump the user interface.
void SetDeviceWaitHost(CDEVNetworkHost* host);
CDEVNetworkHost* GetDeviceWaitHost();

/// Keeps the user interface alive (pumping its pending work and dispatching the wait host's
/// incoming device messages) until `done` is true or the deadline passes; false at the
/// deadline, and at once when the wait host's link is gone. Sleeps between looks until a message arrives or a
/// wait is woken, never spins. The one nested wait of the network's online side: loads, transfers and the
/// services' acknowledgements all go through it.
bool PumpUntil(std::chrono::steady_clock::time_point deadline, const std::function<bool()>& done);

}  // namespace korvalin
