#pragma once

#include "online/CommsMessage.h"
#include "online/DeviceMessageRun.h"

#include <chrono>
#include <cstdint>

namespace korvalin {

/// @brief An endpoint of the communications link, entered in the one process-wide registry.
///
/// An endpoint takes as id one more than the highest id registered (0 for the first), so the
/// designer's three endpoints, made in a fixed order, are always 0 (device messages), 1
/// (status) and 2 (the link itself). Messages reach an endpoint by id through `Route`.
class CommsEndpoint {
public:
    /// Id of the link endpoint, to which every sender routes.
    static constexpr int kLinkId = 2;

    CommsEndpoint();
    virtual ~CommsEndpoint();
    CommsEndpoint(const CommsEndpoint&) = delete;
    CommsEndpoint& operator=(const CommsEndpoint&) = delete;

    int Id() const { return id_; }

    /// Handles a message routed to this endpoint; runs while the registry is locked.
    virtual void Deliver(const CommsMessage& message) = 0;
    /// Handles a message routed to this endpoint and says whether it was taken: Deliver,
    /// taken always; the link says whether the process got it.
    virtual bool Take(const CommsMessage& message);
    /// Handles the run of device messages from byte `at` (a frame's start) on, moving `at`
    /// past what was taken: each in turn through Take here; the link writes the run's frames
    /// as they stand. False when not all of it was taken: handed over again with the same
    /// `at`, the rest goes.
    virtual bool DeliverRun(const DeviceMessageRun& run, std::size_t& at);

    /// Hands `message` to the first endpoint registered with `id`. False when it was not
    /// taken: no endpoint has the id (offline), the registry was not obtained within the route
    /// wait, or the link could not write it (the process did not read the write before in
    /// time, or the link is lost); the message is then dropped, and the sender may route it
    /// again or give up and say so.
    static bool Route(int id, const CommsMessage& message);
    /// Hands a run of device messages to the endpoint with `id` as Route hands one message,
    /// with one wait for the registry for the whole run. `at` is where the run starts and
    /// ends past what was taken, so that a sender told false can hand the rest over again.
    static bool RouteRun(int id, const DeviceMessageRun& run, std::size_t& at);
    static bool RouteRun(int id, const DeviceMessageRun& run)
    {
        std::size_t at = 0;
        return RouteRun(id, run, at);
    }
    /// Hands `message` to every registered endpoint except `except`, in registry order.
    static bool DeliverToAllExcept(const CommsEndpoint* except, const CommsMessage& message);

    /// How long an endpoint pauses before it leaves the registry (500 ms unless set otherwise),
    /// which gives the communications process time to act on the stop message. Returns the
    /// pause that was set before. Only tests call it.
    static std::chrono::milliseconds SetRetirePause(std::chrono::milliseconds pause);
    /// This endpoint leaves the registry without the pause: the process it would give time to
    /// has gone.
    void SkipRetirePause() { pauseOnRetire_ = false; }

protected:
    /// Whether the calling thread gathers what it routes (a `GatheredLinkWrites` lives on it).
    static bool Gathering();
    /// Writes what was gathered; false when it could not be, and it stays gathered, to go
    /// before whatever comes next. The link overrides it, other endpoints gather nothing.
    virtual bool WriteGathered() { return true; }

    /// Pauses, then leaves the registry; after it no message reaches this endpoint. Derived
    /// classes call it first in their destructors, before they tear down what Deliver uses.
    void Retire();

private:
    friend class GatheredLinkWrites;

    int id_ = 0;
    bool registered_ = false;
    bool pauseOnRetire_ = true;
};

/// @brief While one lives on a thread, the messages that thread routes to the link are gathered
/// and written to the process together: when the last one on the thread ends, or whenever they
/// fill one write. A run of messages to one device then costs the designer a few writes
/// instead of one each, in the same order and the same bytes. A message routed without one
/// (from any thread) is written after what was gathered before it; the stop message too.
/// Gathered messages the link could not write stay gathered and go before the next: a route
/// told false was not taken, and is routed again or given up.
/// Only tests make one now: the program hands a device's messages over as one run (`RouteRun`).
class GatheredLinkWrites {
public:
    GatheredLinkWrites();
    ~GatheredLinkWrites();
    /// Writes what was gathered now; false when the link could not (it stays gathered).
    bool Write();
    GatheredLinkWrites(const GatheredLinkWrites&) = delete;
    GatheredLinkWrites& operator=(const GatheredLinkWrites&) = delete;
};

}  // namespace korvalin
