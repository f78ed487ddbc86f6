#include "online/CommsEndpoint.h"

#include "online/LinkFrame.h"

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

// Hands something to the first endpoint registered with `id` while the registry is held; what
// it answers, or false when there is none or the registry was not obtained within the route
// wait.
template <class Handover>
bool DeliverTo(int id, const Handover& handover)
{
    Registry& registry = TheRegistry();
    std::unique_lock lock(registry.mutex, kRouteWait);
    if (!lock.owns_lock())
        return false;
    for (auto* endpoint : registry.endpoints)
        if (endpoint->Id() == id)
            return handover(*endpoint);
    return false;
}

// Runs `write` with the link endpoint while the registry is held, waiting without limit: every
// holder of the registry lets go within its own bounded waits.
template <class Write>
bool WithLink(const Write& write)
{
    Registry& registry = TheRegistry();
    std::lock_guard lock(registry.mutex);
    for (auto* endpoint : registry.endpoints)
        if (endpoint->Id() == CommsEndpoint::kLinkId)
            return write(*endpoint);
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
    if (pauseOnRetire_)
        std::this_thread::sleep_for(std::chrono::milliseconds(g_retirePauseMs.load()));
    Registry& registry = TheRegistry();
    std::lock_guard lock(registry.mutex);
    std::erase(registry.endpoints, this);
    registered_ = false;
}

bool CommsEndpoint::Route(int id, const CommsMessage& message)
{
    return DeliverTo(id, [&](CommsEndpoint& endpoint) { return endpoint.Take(message); });
}

bool CommsEndpoint::RouteRun(int id, const DeviceMessageRun& run, std::size_t& at)
{
    return DeliverTo(id, [&](CommsEndpoint& endpoint) { return endpoint.DeliverRun(run, at); });
}

bool CommsEndpoint::Take(const CommsMessage& message)
{
    Deliver(message);
    return true;
}

bool CommsEndpoint::DeliverRun(const DeviceMessageRun& run, std::size_t& at)
{
    bool taken = true;
    std::size_t from = 0;
    run.ForEachFrame([&](std::span<const std::uint8_t> frame) {
        const std::size_t start = from;
        from += frame.size();
        if (!taken || start < at)
            return;
        constexpr std::size_t kHead = kFrameLengthBytes + kFrameWordsBytes;
        DeviceMessage message;
        message.Parse(frame.data() + kHead, frame.size() - kHead);
        taken = Take(message);
        if (taken)
            at = from;
    });
    return taken;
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
    // What the link cannot write now stays gathered and goes before the next write.
    Write();
}

bool GatheredLinkWrites::Write()
{
    return WithLink([](CommsEndpoint& link) { return link.WriteGathered(); });
}

std::chrono::milliseconds CommsEndpoint::SetRetirePause(std::chrono::milliseconds pause)
{
    return std::chrono::milliseconds(g_retirePauseMs.exchange(pause.count()));
}

}  // namespace korvalin
