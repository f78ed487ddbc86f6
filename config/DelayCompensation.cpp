// Delay compensation: signals that meet are aligned by delaying the earlier ones.
#include "config/ResourceAllocator.h"

#include "config/PrimitiveIds.h"
#include "config/detail/AllocationState.h"

#include <algorithm>

namespace korvalin {

using namespace detail;

namespace {

// Upper bound on the taps recorded for one source terminal. Both places that append to DelayTaps
// check it first; once it is reached, a delay is still counted or built but no longer shared.
constexpr int kMaxTaps = 16;

// The position of the terminal's primitive (or of a pin's I/O primitive) in the frame.
std::int32_t PrimitiveOf(const GraphTerminal* t)
{
    // A terminal inside a primitive takes its owner's id. A bare pin is mapped by kind, and any
    // other kind gives -1, which OrderOf and LatencyOf turn into 0.
    if (t->Owner)
        return t->Owner->PrimitiveId;
    switch (t->Kind) {
    case kTerminalAnalogInPin: return kPrimAnalogIn;
    case kTerminalChannelInPin:
    case kTerminalBankedInPin: return kPrimChannelIn;
    case kTerminalAnalogOutPin: return kPrimAnalogOut;
    case kTerminalChannelOutPin:
    case kTerminalBankedOutPin: return kPrimChannelOut;
    default: return -1;
    }
}

std::int32_t TableAt(const std::vector<std::int32_t>& table, std::int32_t id)
{
    // The negative test comes before the cast, which would otherwise turn -1 into a huge index. An
    // id beyond the table reads as 0, so a short or empty table is harmless.
    return id >= 0 && static_cast<std::size_t>(id) < table.size() ? table[static_cast<std::size_t>(id)] : 0;
}

std::int32_t OrderOf(const GraphTerminal* t)
{
    const std::int32_t id = PrimitiveOf(t);
    return id < 0 ? 0 : TableAt(g_tables.order, id);
}

std::int32_t LatencyOf(const GraphTerminal* t)
{
    const std::int32_t id = PrimitiveOf(t);
    return id < 0 ? 0 : TableAt(g_tables.latency, id);
}

std::int32_t ArrivalAt(const GraphTerminal* t)
{
    // An input reports the connection that feeds it. An output reports the latest of its owner's
    // inputs, so inputs arriving at 2 and 5 give 5. A source pin, or an output whose owner has no
    // connected inputs, starts at 0.
    if (t->Incoming)
        return t->Incoming->ArrivalDelay;
    std::int32_t arrival = 0;
    if (IsOutputClass(t->Kind) && t->Owner)
        for (const auto& in : t->Owner->Inputs)
            arrival = std::max(arrival, in->Incoming ? in->Incoming->ArrivalDelay : 0);
    return arrival;
}

// Whether connection c feeds instance x, directly or through the non-feedback paths above it.
// Instances found to lead nowhere are not walked again; one met again on the walk counts.
bool IsUpstream(const GraphConnection* c, PrimitiveInstance* x, std::vector<PrimitiveInstance*>& onPath,
                std::vector<PrimitiveInstance*>& explored)
{
    // Direct feeds are tested before any recursion, so the walk goes deeper only when c does not
    // end at x itself.
    for (const auto& in : x->Inputs)
        if (in->Incoming == c)
            return true;
    onPath.push_back(x);
    for (const auto& in : x->Inputs) {
        const GraphConnection* feed = in->Incoming;
        // Feedback connections are skipped because they close loops on purpose, and a source
        // without an owner is a pin with nothing above it.
        if (!feed || feed->Feedback || !feed->Source->Owner)
            continue;
        PrimitiveInstance* y = feed->Source->Owner;
        // Meeting an instance already on the path means a loop not marked as feedback. Answering
        // true ends the walk, which would otherwise recurse forever.
        if (std::find(onPath.begin(), onPath.end(), y) != onPath.end()) {
            onPath.pop_back();
            return true;
        }
        if (std::find(explored.begin(), explored.end(), y) != explored.end())
            continue;
        if (IsUpstream(c, y, onPath, explored)) {
            onPath.pop_back();
            return true;
        }
    }
    onPath.pop_back();
    // Recorded only after every input has failed, so shared upstream branches are walked once. The
    // result holds for this c alone.
    explored.push_back(x);
    return false;
}

}  // namespace

namespace detail {
std::int32_t EdgeDelayBetween(const GraphConnection& c, std::int32_t s, std::int32_t d)
{
    // Without an order table no delay is worked out at all, latency included.
    if (g_tables.order.empty())
        return 0;
    std::int32_t delay = 0;
    const std::int32_t sourceOrder = OrderOf(c.Source);
    const std::int32_t destinationOrder = OrderOf(c.Destination);
    if (s == d) {
        // A destination placed earlier in the order than its source has already run when the value
        // appears, so it reads it one pass later. With source at 7 and destination at 4 this gives
        // 1.
        delay = destinationOrder < sourceOrder ? 1 : 0;
    } else {
        // Across processors the value goes through the transfer primitives, and each missed slot
        // costs one: a destination that runs before transfer-in, a source that runs after
        // transfer-out. Leaving processor 1 costs one more, so the worst case is 3 before latency.
        delay = (destinationOrder < TableAt(g_tables.order, kPrimTransferIn) ? 1 : 0) +
                (TableAt(g_tables.order, kPrimTransferOut) < sourceOrder ? 1 : 0) + (s == 1 ? 1 : 0);
    }
    return delay + LatencyOf(c.Source);
}
}  // namespace detail

void ResourceAllocator::SortUpstreamFirst()
{
    auto& list = CompensatedConnections;
    const std::size_t n = list.size();
    std::vector<PrimitiveInstance*> onPath, explored;
    // A pass that exchanges nothing leaves the list as the next passes would.
    bool exchanged = true;
    // Two neighbours that both end at pins change places whenever they meet, so the exchanged flag
    // may stay set and the pass count ends the loop.
    for (std::size_t pass = 0; exchanged && pass + 1 < n; ++pass) {
        exchanged = false;
        for (std::size_t i = 0; i + 1 < n - pass; ++i) {
            GraphConnection* a = list[i];
            GraphConnection* b = list[i + 1];
            bool swap = false;
            // Connections that end at a pin feed no further instance, so they drift behind those
            // that do.
            if (!a->Destination->Owner)
                swap = true;
            else if (!b->Destination->Owner)
                swap = false;
            else {
                // What was explored for one pair says nothing about another connection, so both
                // lists start empty for each query.
                onPath.clear();
                explored.clear();
                swap = IsUpstream(b, a->Destination->Owner, onPath, explored);
            }
            if (swap) {
                std::swap(list[i], list[i + 1]);
                exchanged = true;
            }
        }
    }
}

std::int32_t ResourceAllocator::EdgeDelay(const GraphConnection& c) const
{
    return EdgeDelayBetween(c, c.SourceProcessor, c.DestProcessor);
}

void ResourceAllocator::ComputeArrivalDelays()
{
    // Needs the order made by SortUpstreamFirst: ArrivalAt reads the ArrivalDelay of the
    // connections feeding the source, which must already be up to date.
    for (GraphConnection* c : CompensatedConnections)
        c->ArrivalDelay = ArrivalAt(c->Source) + EdgeDelay(*c);
}

void ResourceAllocator::CountCompensationDelays()
{
    for (const auto& group : JoinGroups) {
        std::int32_t target = 0;
        // The latest arrival in the group sets the target. Arrivals of 2 and 5 give compensations
        // of 3 and 0, so the slowest path is never delayed.
        for (const GraphConnection* c : group)
            target = std::max(target, c->ArrivalDelay);
        for (GraphConnection* c : group) {
            std::int32_t j = target - c->ArrivalDelay;
            c->CompensationDelay = j;
            if (j > 0) {
                if (OrderOf(c->Destination) < OrderOf(c->Source))
                    ++j;
                GraphTerminal* source = c->Source;
                // Only a source with several destinations can share a delay. When an equal one for
                // the same processor is already noted, j drops to 0 so that it is not counted
                // twice.
                if (source->Outgoing.size() > 1) {
                    bool provided = false;
                    for (int k = 0; k < source->DelayTapCount; ++k)
                        provided = provided || (source->DelayTaps[k].Delay == j &&
                                                source->DelayTaps[k].Processor == c->DestProcessor);
                    if (provided) {
                        j = 0;
                    } else if (source->DelayTapCount < kMaxTaps) {
                        source->DelayTaps[source->DelayTapCount++] = {j, c->DestProcessor, nullptr};
                    }
                }
            }
            const int p = c->DestProcessor == 1 ? 1 : 0;
            // The same split as in InsertDelayPrimitives: 1 to 3 takes a short delay, 4 or more a
            // long one, and 0 takes none.
            if (j > 3)
                ++g_io.longDelays[p];
            else if (j >= 1)
                ++g_io.shortDelays[p];
        }
    }
}

void ResourceAllocator::InsertDelayPrimitives(GraphConnection& c)
{
    const std::int32_t a = c.CompensationDelay;
    if (a <= 0)
        return;
    GraphTerminal* source = c.Source;
    const std::int32_t s = std::clamp(OwnerProcessor(source, c.SourceProcessor), 0, 1);
    const bool fanOut = source->Outgoing.size() > 1;
    if (fanOut) {
        GraphTerminal::DelayTap* tap = nullptr;
        for (int k = 0; k < source->DelayTapCount && !tap; ++k)
            if (source->DelayTaps[k].Delay == a)
                tap = &source->DelayTaps[k];
        // A tap gets its Output only once its delay primitive exists. From then on, later
        // connections with the same delay start from that output instead of building another.
        if (tap && tap->Output) {
            MoveStart(c, tap->Output);
            c.CompensationDelay = 0;
            return;
        }
        if (!tap && source->DelayTapCount < kMaxTaps)
            source->DelayTaps[source->DelayTapCount++] = {a, s, nullptr};
    }
    PrimitiveInstance* delay = MakeFixedInstance(a > 3 ? kPrimLongDelay : kPrimShortDelay, s, true, true);
    // Nothing has been rewired at this point, so a failure leaves the connection running straight
    // to its destination.
    if (!delay)
        return;
    delay->ParameterWords.push_back(a - 1);
    GraphTerminal* destination = c.Destination;
    // The delay is spliced in: a new connection runs from its output to the old destination, while
    // c keeps its source and now ends at the delay's input. The old destination is saved first
    // because c.Destination is overwritten.
    destination->Incoming = nullptr;
    MakeConnection(delay->Outputs.front().get(), destination, 1);
    c.Destination = delay->Inputs.front().get();
    c.Destination->Incoming = &c;
    if (fanOut)
        for (int k = 0; k < source->DelayTapCount; ++k)
            if (source->DelayTaps[k].Delay == a) {
                // Publishes the new output so that the other connections of this source can reuse
                // it.
                source->DelayTaps[k].Output = delay->Outputs.front().get();
                break;
            }
    // Marks the connection as done, so another run over the list does not delay it again.
    c.CompensationDelay = 0;
}

void ResourceAllocator::InsertDelayPrimitives()
{
    // Indexed, with the size read anew each time, because inserting a delay makes further
    // connections while the loop runs.
    for (std::size_t i = 0; i < Connections.size(); ++i)
        InsertDelayPrimitives(*Connections[i]);
}

}  // namespace korvalin
