#include "online/CommsEndpoint.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

namespace korvalin {

namespace {
struct Registry {
    std::timed_mutex mutex;
    std::vector<CommsEndpoint*> endpoints;
};

Registry& TheRegistry()
{
    static Registry registry;
    return registry;
}

// How long `Route` waits for the registry.
constexpr std::chrono::milliseconds kRouteWait{2000};
std::atomic<long long> g_retirePauseMs{500};
// How many `GatheredLinkWrites` live on this thread.
thread_local int t_gathering = 0;

// Hands something to the first endpoint registered with `id` (nothing when there is none) while
// the registry is held; false when the registry was not obtained within the route wait.
template <class Handover>
bool DeliverTo(int id, const Handover& handover)
{
    Registry& registry = TheRegistry();
    std::unique_lock lock(registry.mutex, kRouteWait);
    if (!lock.owns_lock())
        return false;
    for (auto* endpoint : registry.endpoints) {
        if (endpoint->Id() == id) {
            handover(*endpoint);
            break;
        }
    }
    return true;
}
}  // namespace

CommsEndpoint::CommsEndpoint()
{
    Registry& registry = TheRegistry();
    std::lock_guard lock(registry.mutex);
    int highest = -1;
    for (auto* endpoint : registry.endpoints)
        highest = std::max(highest, endpoint->id_);
    id_ = highest + 1;
    registry.endpoints.push_back(this);
    registered_ = true;
}

CommsEndpoint::~CommsEndpoint()
{
    Retire();
}

void CommsEndpoint::Retire()
{
    if (!registered_)
        return;
    std::this_thread::sleep_for(std::chrono::milliseconds(g_retirePauseMs.load()));
    Registry& registry = TheRegistry();
    std::lock_guard lock(registry.mutex);
    std::erase(registry.endpoints, this);
    registered_ = false;
}

bool CommsEndpoint::Route(int id, const CommsMessage& message)
{
    return DeliverTo(id, [&](CommsEndpoint& endpoint) { endpoint.Deliver(message); });
}

bool CommsEndpoint::RouteRun(int id, const DeviceMessageRun& run)
{
    return DeliverTo(id, [&](CommsEndpoint& endpoint) { endpoint.DeliverRun(run); });
}

void CommsEndpoint::DeliverRun(const DeviceMessageRun& run)
{
    run.ForEachMessage([this](const DeviceMessage& message) { Deliver(message); });
}

bool CommsEndpoint::DeliverToAllExcept(const CommsEndpoint* except, const CommsMessage& message)
{
    Registry& registry = TheRegistry();
    std::unique_lock lock(registry.mutex, kRouteWait);
    if (!lock.owns_lock())
        return false;
    for (auto* endpoint : registry.endpoints)
        if (endpoint != except)
            endpoint->Deliver(message);
    return true;
}

bool CommsEndpoint::Gathering()
{
    return t_gathering > 0;
}

GatheredLinkWrites::GatheredLinkWrites()
{
    ++t_gathering;
}

GatheredLinkWrites::~GatheredLinkWrites()
{
    if (--t_gathering > 0)
        return;
    // Routed frames are never left behind: every holder of the registry lets go within its
    // own bounded waits, so this wait ends too.
    Registry& registry = TheRegistry();
    std::lock_guard lock(registry.mutex);
    for (auto* endpoint : registry.endpoints)
        if (endpoint->id_ == CommsEndpoint::kLinkId) {
            endpoint->WriteGathered();
            break;
        }
}

std::chrono::milliseconds CommsEndpoint::SetRetirePause(std::chrono::milliseconds pause)
{
    return std::chrono::milliseconds(g_retirePauseMs.exchange(pause.count()));
}

}  // namespace korvalin
