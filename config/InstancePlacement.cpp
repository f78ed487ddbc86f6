// The allocation of the primitive instances onto the device's processors, and the primitives
// that make the chosen placement explicit.
#include "config/ResourceAllocator.h"

#include "classlib/PRSInfo.h"
#include "config/PrimitiveIds.h"
#include "config/detail/AllocationState.h"

#include <algorithm>

namespace korvalin {

namespace detail {
// Takes the connection off its old source's Outgoing list and puts it on the new one's, so that
// Source and Outgoing stay in step. The destination's side is left as it is.
void MoveStart(GraphConnection& c, GraphTerminal* source)
{
    // The old source has to be cleared while c.Source still names it.
    c.Source->Outgoing.erase(std::remove(c.Source->Outgoing.begin(), c.Source->Outgoing.end(), &c),
                             c.Source->Outgoing.end());
    c.Source = source;
    source->Outgoing.push_back(&c);
}
}  // namespace detail

using namespace detail;

namespace {

using R = ResourceVector;

// The output terminal of the input primitive already made for a channel, by table index and
// reading processor, so that later connections from the same pin share it. Allocate empties the
// table, since its entries point into the graph of one run.
GraphTerminal* g_inputTable[kBankedChannels][2];

}  // namespace

// Numbers the connected parts of the graph by a flood fill: the walk follows connections in both
// directions and through pins, so two instances fed by one pin share a group.
void ResourceAllocator::BuildInstanceTable()
{
    for (auto& p : Primitives) {
        // Groups count from 0, so -1 leaves no mark of an earlier run that could pass for a visit
        // in this one.
        p->Group = -1;
        for (auto* list : {&p->Inputs, &p->Outputs})
            for (auto& t : *list)
                t->VisitStamp = -1;
    }
    for (auto& pin : Pins)
        pin->VisitStamp = -1;
    std::int32_t g = 0;
    std::vector<GraphTerminal*> stack;
    auto pushTerminals = [&stack](PrimitiveInstance* p) {
        for (auto* list : {&p->Inputs, &p->Outputs})
            for (auto& t : *list)
                stack.push_back(t.get());
    };
    for (auto& start : Primitives) {
        if (start->Group != -1)
            continue;
        start->Group = g;
        pushTerminals(start.get());
        while (!stack.empty()) {
            GraphTerminal* t = stack.back();
            stack.pop_back();
            // A terminal can be pushed several times, and loops lead back to it; the stamp ends
            // the walk there.
            if (t->VisitStamp == g)
                continue;
            t->VisitStamp = g;
            if (t->Owner && t->Owner->Group != g) {
                t->Owner->Group = g;
                pushTerminals(t->Owner);
            }
            for (GraphConnection* c : t->Outgoing)
                stack.push_back(c->Destination);
            if (t->Incoming)
                stack.push_back(t->Incoming->Source);
        }
        ++g;
    }
    GroupCount = g;
    // Instances of one group end up side by side, so that a split by table position, as strategy 2
    // makes it, cuts through one group at most.
    std::stable_sort(Primitives.begin(), Primitives.end(),
                     [](const auto& a, const auto& b) { return a->Group > b->Group; });
    InstanceTable.clear();
    for (auto& p : Primitives)
        InstanceTable.push_back(p.get());
}

// A join group needs at least two compensated connections into the same instance, since a single
// one has no other to be aligned with. Feedback and silent sources are left out.
void ResourceAllocator::BuildConnectionTables()
{
    ConnectionTable.clear();
    CompensatedConnections.clear();
    JoinGroups.clear();
    FanOutTerminals.clear();
    auto compensated = [](const GraphConnection* c) {
        return c->Compensate && !c->Feedback && c->Source->Kind != kTerminalSilence;
    };
    for (auto& c : Connections) {
        ConnectionTable.push_back(c.get());
        if (compensated(c.get()))
            CompensatedConnections.push_back(c.get());
        if (c->Source->Outgoing.size() > 1)
            FanOutTerminals.push_back(c->Source);
        if (c->Destination->Outgoing.size() > 1)
            FanOutTerminals.push_back(c->Destination);
    }
    for (auto& p : Primitives) {
        std::vector<GraphConnection*> group;
        for (auto& in : p->Inputs)
            if (in->Incoming && compensated(in->Incoming))
                group.push_back(in->Incoming);
        if (group.size() >= 2)
            JoinGroups.push_back(std::move(group));
    }
    SortUpstreamFirst();
    // Added after the sort, the analog outputs form the last group. It takes at most eight
    // connections, compensated or not.
    std::vector<GraphConnection*> outputs;
    for (auto& c : Connections)
        if (c->Destination->Kind == kTerminalAnalogOutPin && outputs.size() < 8)
            outputs.push_back(c.get());
    if (outputs.size() >= 2)
        JoinGroups.push_back(std::move(outputs));
}

// Builds a starting placement from nothing. Strategies 2 and 7 split by table position and by
// group, 3 and 6 alternate by the same two, 1 takes processor 1 and the rest processor 0. With
// five instances, strategy 2 divides by 5 / 2 + 1 = 3: positions 0 to 2 go to processor 0,
// positions 3 and 4 to processor 1.
void ResourceAllocator::PlaceInstances(int strategy)
{
    RunningUsage.Clear();
    for (int k = 0; k < 4; ++k)
        RunningUsage.Entries[R::kPoolUnitSizes + k] = FixedCosts[kCostPool3 + k][0].Entries[R::kDram];
    std::fill(g_tables.counts.begin(), g_tables.counts.end(), 0);
    g_strayCounts[0] = g_strayCounts[1] = 0;
    // Metering is charged to both processors beforehand, wherever the instances go.
    if (AllocationFlags & DynamicMetering)
        for (int p = 0; p < 2; ++p) {
            RunningUsage.AddScaled(FixedCosts[kCostMetering][0], p, 1);
            RunningUsage.AddScaled(FixedCosts[kCostMetering][1], p, 1);
        }
    const auto n = static_cast<std::int32_t>(InstanceTable.size());
    for (std::int32_t i = 0; i < n; ++i) {
        PrimitiveInstance* p = InstanceTable[static_cast<std::size_t>(i)];
        // RunningUsage was cleared above, so the instance must not still count as placed from the
        // last attempt.
        p->Processor = -1;
        std::int32_t target = 0;
        switch (strategy) {
        case 1: target = 1; break;
        case 2: target = i / (n / 2 + 1); break;
        case 3: target = i % 2; break;
        case 6: target = p->Group % 2; break;
        case 7: target = p->Group / (GroupCount / 2 + 1); break;
        default: target = 0; break;
        }
        MoveInstance(*p, std::min(target, 1));
    }
}

// Whether `u` ranks ahead of `b`. The order of the tests is the ranking: an earlier one outweighs
// those after it.
bool ResourceAllocator::IsBetterThan(const ResourceVector& u, const ResourceVector& b) const
{
    if (!b.Valid)
        return true;
    // Tested before `b`, so that when both break this limit the usage already held stays.
    if (u.Exceeds(g_limits, 2))
        return false;
    if (b.Exceeds(g_limits, 2))
        return true;
    const bool uGood = u.Fits(g_limits);
    const bool bGood = b.Fits(g_limits);
    if (!uGood && bGood)
        return false;
    if (!bGood && uGood)
        return true;
    // Here both fit or neither does, and the cycles decide, on the entry whose limit `b` breaks
    // first. The comparison is strict: an equal usage never replaces the best.
    if (b.Exceeds(g_limits, 0))
        return u.Entries[R::kCycles] < b.Entries[R::kCycles];
    if (b.Exceeds(g_limits, 1))
        return u.Entries[R::kCycles + 1] < b.Entries[R::kCycles + 1];
    return u.Entries[R::kCycles + 2] < b.Entries[R::kCycles + 2];
}

// A greedy search: a pass tries moving one instance at a time, undoes the move, and at its end
// makes the best one for good. Calling MoveInstance with -1 serves both to try a move and to take
// it back.
bool ResourceAllocator::ImprovePlacement()
{
    ResourceVector best;
    best.Clear();
    const auto n = static_cast<std::int32_t>(InstanceTable.size());
    std::int32_t excluded = -2;
    for (std::int32_t passes = 0;;) {
        std::int32_t remembered = -2;
        // Index -1 stands for the placement as it is, with nothing moved.
        for (std::int32_t i = -1; i < n; ++i) {
            if (i == excluded)
                continue;
            PrimitiveInstance* p = i >= 0 ? InstanceTable[static_cast<std::size_t>(i)] : nullptr;
            if (p && incremental_ && MoveCannotImprove(*p, best))
                continue;
            if (p)
                MoveInstance(*p, -1);
            ResourceVector u;
            if (!TrialUsage(best, u)) {
                if (p)
                    MoveInstance(*p, -1);
                continue;
            }
            // The move is not undone here, so the instances stay in the placement that BestUsage
            // describes.
            if (u.Fits(g_limits)) {
                UsagePercent = u.UsagePercent(g_limits);
                BestUsage = u;
                return true;
            }
            if (IsBetterThan(u, best)) {
                // The whole usage is kept, pooled delay memory included, so that a best
                // placement is never judged to fit on less than it needs.
                best = u;
                remembered = i;
            }
            if (p)
                MoveInstance(*p, -1);
        }
        ++passes;
        // The search ends when no trial beat the best, when the unmoved placement did, or after as
        // many passes as there are instances.
        if (remembered == -2 || remembered == -1 || passes >= n)
            break;
        MoveInstance(*InstanceTable[static_cast<std::size_t>(remembered)], -1);
        // Moving this instance straight back would only restore the placement just left.
        excluded = remembered;
    }
    BestUsage = best;
    UsagePercent = best.UsagePercent(g_limits);
    if (best.Fits(g_limits) && best.Valid)
        return true;
    // A failed search reports more than 100 percent even where the computed figure is lower: 97
    // becomes 101.
    UsagePercent = std::max(UsagePercent, 101);
    return false;
}

// Tries starting placements in turn, improves each, and stops at the first that fits. A single
// processor gets strategy 0 alone.
bool ResourceAllocator::Allocate(std::uint32_t flags)
{
    std::fill(&g_inputTable[0][0], &g_inputTable[0][0] + kBankedChannels * 2, nullptr);
    AllocationFlags = flags;
    BuildInstanceTable();
    BuildConnectionTables();
    AttachCounts();
    if (ConnectionTable.empty() && InstanceTable.empty()) {
        UsagePercent = 0;
        BestUsage.Clear();
        return true;
    }
    // The search moves one instance at a time: its usage is kept up to date move by move.
    struct Session {
        ResourceAllocator* a;
        // Runs on every return below, so the incremental bookkeeping ends whichever attempt
        // succeeds.
        ~Session() { a->EndIncremental(); }
    } session{this};
    BeginIncremental();
    auto attempt = [this](int strategy) {
        PlaceInstances(strategy);
        return ImprovePlacement();
    };
    if (ProcessorCount > 1 && attempt(2))
        return true;
    if (attempt(0))
        return true;
    if (ProcessorCount <= 1)
        return false;
    if (attempt(3) || attempt(1))
        return true;
    // A placement is first sought without delay compensation, which then serves as the start of a
    // search with it. The flag is restored before that second search, so success still means
    // fitting with compensation.
    if (AllocationFlags & DelayCompensation)
        for (int strategy : {2, 3, 0, 1}) {
            AllocationFlags &= ~static_cast<std::uint32_t>(DelayCompensation);
            const bool fits = attempt(strategy);
            AllocationFlags |= DelayCompensation;
            if (fits && ImprovePlacement())
                return true;
        }
    if (attempt(6) || attempt(7))
        return true;
    // UsagePercent is that of the last attempt, strategy 7. The answer is not used: the allocation
    // fails either way.
    if (!(AllocationFlags & NoQuestions) && Questions)
        Questions->Ask(kMsgCompilationError, kMsgInsufficientResources,
                       {"Actual resource usage " + std::to_string(UsagePercent) + "%"});
    return false;
}

// Makes an instance bound to a given processor, or returns null. The callers take the front port
// unchecked, so they must ask for the ports they need here.
PrimitiveInstance* ResourceAllocator::MakeFixedInstance(std::int32_t primitiveId, std::int32_t processor,
                                                        bool needsInput, bool needsOutput)
{
    const PrimitiveRecord* record = Library ? Library->FindPrimitive(static_cast<std::uint16_t>(primitiveId)) : nullptr;
    if (!record) {
        FailureText = "The class library has no primitive " + std::to_string(primitiveId);
        return nullptr;
    }
    PrimitiveInstance* p = MakePrimitiveInstance(*record, nullptr, 0, 0);
    if (!p)
        return nullptr;
    if ((needsInput && p->Inputs.empty()) || (needsOutput && p->Outputs.empty())) {
        FailureText = "The class library's primitive " + std::to_string(primitiveId) + " lacks a port";
        return nullptr;
    }
    // Set directly, not through MoveInstance: the search is not involved.
    p->Processor = processor;
    return p;
}

// Puts an input primitive between a pin and what it feeds, one per table index and reading
// processor. Connections that do not start at an input pin are left alone.
void ResourceAllocator::InsertInputPrimitive(GraphConnection& c)
{
    GraphTerminal* pin = c.Source;
    std::int32_t s = OwnerProcessor(pin, c.SourceProcessor);
    std::int32_t d = OwnerProcessor(c.Destination, c.DestProcessor);
    std::int32_t index = Channel(pin);
    std::int32_t primitive = kPrimChannelIn;
    switch (pin->Kind) {
    // Analog pins use table entries 8 to 15, pin number 3 giving 11. With both processors set to
    // 0, readers on either one share the primitive.
    case kTerminalAnalogInPin: s = d = 0, index = (pin->Number & 7) + 8, primitive = kPrimAnalogIn; break;
    case kTerminalChannelInPin: s = d = 1; break;
    case kTerminalBankedInPin: break;
    default: return;
    }
    // The pin's own connection into an input primitive must stay, or it would be given another
    // primitive in turn.
    if (c.Destination->Owner &&
        (c.Destination->Owner->PrimitiveId == kPrimAnalogIn || c.Destination->Owner->PrimitiveId == kPrimChannelIn))
        return;
    d = std::clamp(d, 0, 1);
    if (GraphTerminal* known = g_inputTable[index][d]) {
        MoveStart(c, known);
        return;
    }
    PrimitiveInstance* input = MakeFixedInstance(primitive, std::clamp(s, 0, 1), false, true);
    if (!input)
        return;
    GraphTerminal* out = input->Outputs.front().get();
    out->LayoutWires.insert(out->LayoutWires.end(), pin->LayoutWires.begin(), pin->LayoutWires.end());
    g_inputTable[index][d] = out;
    // The library's input primitives read the pin themselves; where one has an input, the
    // pin feeds it.
    if (!input->Inputs.empty())
        MakeConnection(pin, input->Inputs.front().get(), 1);
    MoveStart(c, out);
    c.SourceIo = 0;
}

// Ends the connection at an output primitive, which then drives the pin if it has an output. No
// table is needed, as a pin has a single Incoming.
void ResourceAllocator::InsertOutputPrimitive(GraphConnection& c)
{
    GraphTerminal* pin = c.Destination;
    std::int32_t d = OwnerProcessor(pin, c.DestProcessor);
    std::int32_t primitive = kPrimChannelOut;
    switch (pin->Kind) {
    case kTerminalAnalogOutPin: d = 0, primitive = kPrimAnalogOut; break;
    case kTerminalChannelOutPin: d = 1; break;
    case kTerminalBankedOutPin: break;
    default: return;
    }
    PrimitiveInstance* output = MakeFixedInstance(primitive, std::clamp(d, 0, 1), true, false);
    if (!output)
        return;
    // Frees the pin for the connection from the primitive made below.
    pin->Incoming = nullptr;
    c.Destination = output->Inputs.front().get();
    c.Destination->Incoming = &c;
    if (!output->Outputs.empty())
        MakeConnection(output->Outputs.front().get(), pin, 1);
    // InsertOutputPrimitives goes by this mark, so the connection is not handled twice.
    c.DestIo = 0;
}

// Carries a connection across processors: A on 0 to B on 1 becomes A, transfer out on 0, transfer
// in on 1, B. The original connection keeps its start and ends at the transfer out.
void ResourceAllocator::InsertTransferPrimitive(GraphConnection& c)
{
    if (!c.Source->Owner || !c.Destination->Owner)
        return;
    const std::int32_t s = c.Source->Owner->Processor;
    const std::int32_t d = c.Destination->Owner->Processor;
    // The link from a transfer out to its transfer in crosses processors by design and must not be
    // split again.
    if (s == d || c.Source->Owner->PrimitiveId == kPrimTransferOut)
        return;
    // With two processors, whatever leaves this source for the other one arrives at the same
    // place, so one transfer pair serves it all.
    if (c.Source->Transfer) {
        MoveStart(c, c.Source->Transfer);
        return;
    }
    PrimitiveInstance* in = MakeFixedInstance(kPrimTransferIn, d, false, true);
    PrimitiveInstance* out = in ? MakeFixedInstance(kPrimTransferOut, s, true, false) : nullptr;
    if (!out)
        return;
    GraphTerminal* destination = c.Destination;
    destination->Incoming = nullptr;
    GraphConnection* carried = MakeConnection(in->Outputs.front().get(), destination, 1);
    // The delay moves to the part behind the transfer and is cleared on the original, so it is not
    // applied twice.
    carried->CompensationDelay = c.CompensationDelay;
    c.Source->Transfer = in->Outputs.front().get();
    if (!out->Outputs.empty() && !in->Inputs.empty())
        MakeConnection(out->Outputs.front().get(), in->Inputs.front().get(), 1);
    c.Destination = out->Inputs.front().get();
    c.Destination->Incoming = &c;
    c.CompensationDelay = 0;
}

// Goes by index and reads the size anew each round, since inserting may add connections to the
// list.
void ResourceAllocator::InsertInputPrimitives()
{
    for (std::size_t i = 0; i < Connections.size(); ++i)
        InsertInputPrimitive(*Connections[i]);
}

void ResourceAllocator::InsertOutputPrimitives()
{
    for (std::size_t i = 0; i < Connections.size(); ++i)
        if (Connections[i]->DestIo)
            InsertOutputPrimitive(*Connections[i]);
}

void ResourceAllocator::InsertTransferPrimitives()
{
    for (std::size_t i = 0; i < Connections.size(); ++i)
        InsertTransferPrimitive(*Connections[i]);
}

}  // namespace korvalin
