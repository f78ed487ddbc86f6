// The DSP resource model (what a placement of the primitive instances costs on each processor)
// and the allocation of the instances onto the device's processors.
#include "config/ResourceAllocator.h"

#include "classlib/BoxDescriptorRecord.h"
#include "classlib/CPRSException.h"
#include "classlib/ConfigurationDescriptorRecord.h"
#include "classlib/PRSInfo.h"
#include "classlib/ProcessorDescriptorRecord.h"
#include "config/ConfigurationInstance.h"
#include "config/PrimitiveIds.h"

#include <algorithm>
#include <limits>
#include <queue>
#include <unordered_map>

namespace korvalin {

namespace {

using R = ResourceVector;

// Decides which of two processors each primitive instance runs on, by trying several starting
// placements and improving each with single moves until its usage fits the device's limits.
// Preparation reads costs, latencies and limits from the class library and then copies the tables
// into program-wide state, which the search reads. RunningUsage follows every move of an instance,
// while the cost of inputs, outputs, transfers and compensation delays is worked out from the
// connections for each trial. The preparation must be applied before Allocate, since instances
// point into the shared counts. The Insert methods then turn the chosen placement into real
// primitives and rewire the connections around them.
constexpr std::uint32_t kTwoWireBox = 773;

// Everything below is program-wide and used only by the holder of the compile mutex.
ResourceVector g_limits;
// The first three tables are indexed by primitive id. The counts hold two entries per id, one for
// each processor: id 5 uses entries 10 and 11.
struct PrimitiveTables {
    std::vector<std::int32_t> sequence, order, latency, counts;
} g_tables;
// Counts of ids outside the tables (a primitive id above the library's largest).
std::int32_t g_strayCounts[2] = {};
// Each counter has one entry per processor. The fetched flags record which banked channels a
// processor already reads, so that a further reader there costs no second fetch.
struct IoCounters {
    std::int32_t inputFetches[2], channelOutputs[2], analogInputs[2], analogOutputs[2];
    std::int32_t transfersOut[2], transfersIn[2], shortDelays[2], longDelays[2];
    bool fetched[2][kBankedChannels];
} g_io;
// The output terminal of the input primitive already made for a channel slot and a destination
// processor, so that later connections share it. Allocate empties the table, because the terminals
// belong to one graph.
GraphTerminal* g_inputTable[kBankedChannels][2];

bool IsDelayPool(std::int32_t id) { return id >= 3 && id <= 6; }

std::int32_t DmaLimit(int p) { return g_limits.Entries[R::kDmaCycles + p]; }

// A number outside the tables is clamped, so it shares the first or last channel's entry instead
// of indexing past the end.
std::int32_t Channel(const GraphTerminal* t) { return std::clamp(t->Number, 0, kBankedChannels - 1); }

}  // namespace

// Fills one column of limits for each of the first two processors the library knows. An entry
// whose processor is not in the library is skipped without using up a column, so the columns stay
// dense.
ResourceVector DeviceCapacity(const BoxDescriptorRecord& box, const PRSInfo& library, std::uint16_t& processors)
{
    ResourceVector v;
    v.Clear();
    v.Entries[R::kDram] = box.GetNamedValue("DRAM");
    int p = 0;
    for (const BoxImplementationEntry* entry : box.GetImplementationEntries()) {
        const ProcessorDescriptorRecord* processor = library.FindProcessor(entry->FirstId);
        if (!processor)
            continue;
        // The vector has room for two processors; further ones are still counted in p and reported
        // through the processors argument.
        if (p < 2) {
            for (auto [name, base] : {std::pair{"Cycles", R::kCycles}, {"DRAM Cycles", R::kDramCycles},
                                      {"DMA Cycles", R::kDmaCycles}, {"X-memory", R::kXMemory},
                                      {"Y-memory", R::kYMemory}, {"Coeffs", R::kCoeffs}})
                v.Entries[base + p] = processor->GetCapacity(name);
            // A nonzero value in the box's entry overrides the processor's own cycle capacity, so
            // it has to be stored after the loop above.
            if (entry->Value != 0)
                v.Entries[R::kCycles + p] = entry->Value;
        }
        ++p;
    }
    processors = static_cast<std::uint16_t>(p);
    v.Valid = 1;
    v.ComputeTotals();
    return v;
}

const ResourceVector& CompileLimits() { return g_limits; }

// Collects everything the search needs from the library into prepared_ and FixedCosts, leaving the
// program-wide tables alone until ApplyPreparation. On failure it returns false with FailureText
// set, and prepared_ may be partly filled.
bool ResourceAllocator::CapturePreparation()
{
    const BoxDescriptorRecord* box =
        Device ? dynamic_cast<const BoxDescriptorRecord*>(Device->GetDeviceTypeRecord()) : nullptr;
    if (!box || !Library) {
        FailureText = "The device's type is not in the class library";
        return false;
    }
    // Ids run from 0 to the largest inclusive, hence the extra entry: a largest id of 200 gives
    // 201 entries.
    const std::size_t n = static_cast<std::size_t>(Library->GetMaxPrimitiveId()) + 1;
    prepared_.order.assign(n, -1);
    prepared_.latency.assign(n, 0);
    const ConfigurationDescriptorRecord* descriptor = Configuration ? Configuration->ConfigurationDescriptor : nullptr;
    for (std::size_t id = 0; id < n; ++id) {
        // An id the library has no primitive for keeps order -1 and latency 0: nothing uses it.
        if (descriptor) {
            // 0xFFFF is the descriptor's answer for a primitive it does not list; it becomes -1 so
            // that it cannot pass for a very late position.
            const std::uint16_t at = descriptor->IndexOfPrimitive(static_cast<std::uint16_t>(id));
            prepared_.order[id] = at == 0xFFFF ? -1 : at;
        }
        if (const PrimitiveRecord* record = Library->FindPrimitive(static_cast<std::uint16_t>(id)))
            prepared_.latency[id] = record->TableValue;
    }
    const std::pair<FixedCost, std::int32_t> costs[] = {
        {kCostAnalogInput, kPrimAnalogIn},   {kCostAnalogOutput, kPrimAnalogOut}, {kCostChannelInput, kPrimChannelIn},
        {kCostChannelOutput, kPrimChannelOut}, {kCostTransferOut, kPrimTransferOut},
        {kCostTransferIn, kPrimTransferIn},  {kCostShortDelay, kPrimShortDelay}, {kCostLongDelay, kPrimLongDelay},
        {kCostPool3, 3}, {kCostPool4, 4}, {kCostPool5, 5}, {kCostPool6, 6}, {kCostMetering, kPrimMetering}};
    // Each cost has two parts: index 0 is paid for each use, index 1 once per processor that has
    // any use. A primitive missing from the library costs nothing, as both parts are cleared
    // first.
    for (auto [cost, id] : costs) {
        FixedCosts[cost][0].Clear();
        FixedCosts[cost][1].Clear();
        if (const PrimitiveRecord* record = Library->FindPrimitive(static_cast<std::uint16_t>(id))) {
            try {
                FixedCosts[cost][0] = EvaluatePrimitiveAmounts(*record, nullptr, nullptr, 0, 0, false);
                FixedCosts[cost][1] = EvaluatePrimitiveAmounts(*record, nullptr, nullptr, 0, 0, true);
            } catch (const CPRSException&) {
                FailureText = UnevaluablePrimitiveText(nullptr);
                return false;
            }
        }
    }
    // This must follow the loop, which would otherwise overwrite the three added cycles. Only the
    // part paid per use grows, so two analog outputs cost six more cycles.
    if (box->Id == kTwoWireBox)
        FixedCosts[kCostAnalogOutput][0].Entries[R::kCycles] += 3;
    prepared_.capacity = DeviceCapacity(*box, *Library, prepared_.processors);
    return true;
}

// Copies the captured tables into program-wide state and sizes the counts. Assigning the counts
// can move their storage, so AttachCounts has to run again before any instance is moved.
void ResourceAllocator::ApplyPreparation()
{
    const std::size_t n = prepared_.order.size();
    g_tables.sequence.assign(n, 0);
    g_tables.order = prepared_.order;
    g_tables.latency = prepared_.latency;
    g_tables.counts.assign(n * 2, 0);
    g_limits.CopyLimits(prepared_.capacity);
    ProcessorCount = prepared_.processors;
}

bool ResourceAllocator::PreparePrimitiveTables()
{
    if (!CapturePreparation())
        return false;
    ApplyPreparation();
    return true;
}

// Frees the shared tables and ends the instances' use of them. Placement needs a new preparation
// and AttachCounts afterwards.
void ResourceAllocator::ReleasePrimitiveTables()
{
    g_tables = PrimitiveTables{};
    g_limits.Clear();
    // These pointers lead into the counts vector just freed. Null makes MoveInstance skip the
    // shared amounts instead of writing through a dead pointer.
    for (auto& p : Primitives)
        p->CountOn[0] = p->CountOn[1] = nullptr;
}

// Gives each instance pointers to its primitive's counts on both processors, so instances of the
// same primitive share them: id 7 uses entries 14 and 15. Ids beyond the table share one stray
// pair, whatever their id.
void ResourceAllocator::AttachCounts()
{
    for (auto& p : Primitives) {
        const auto at = static_cast<std::size_t>(p->PrimitiveId) * 2;
        for (int k = 0; k < 2; ++k)
            p->CountOn[k] = at + 1 < g_tables.counts.size() ? &g_tables.counts[at + static_cast<std::size_t>(k)]
                                                            : &g_strayCounts[k];
    }
}

// Takes the instance's amounts off its old processor and puts them on the new one, keeping
// RunningUsage and the counts in step. Shared amounts are paid once per primitive and processor,
// so they change only when a count passes between 0 and 1: when one of three equal instances
// leaves, the count drops to 2 and the shared amounts stay. An instance at -1 is unplaced and is
// only added.
void ResourceAllocator::MoveInstance(PrimitiveInstance& instance, std::int32_t target)
{
    // -1 asks for the other processor, so calling twice with -1 restores the placement; the search
    // undoes its trials this way. An instance not yet placed needs an explicit target.
    if (target == -1)
        target = 1 - instance.Processor;
    if (target == instance.Processor)
        return;
    // Delay primitives are numbered into pools from the long-delay primitive on, so that one is
    // pool 0, the slot AddCounterCost also uses. Their memory is tracked by pool count and not in
    // the plain DRAM entry, which is why the unit is corrected against the amounts on both removal
    // and placement.
    const int pool = instance.PrimitiveId - kPrimLongDelay;
    const std::int32_t unit = IsDelayPool(instance.PrimitiveId) ? RunningUsage.Entries[R::kPoolUnitSizes + pool] : 0;
    if (instance.Processor == 0 || instance.Processor == 1) {
        const int a = instance.Processor;
        RunningUsage.AddScaled(instance.Amounts, a, -1);
        // The count is lowered before the test, so the shared amounts go when the last user
        // leaves.
        if (instance.CountOn[a] && --*instance.CountOn[a] == 0)
            RunningUsage.AddScaled(instance.SharedAmounts, a, -1);
        if (IsDelayPool(instance.PrimitiveId)) {
            --RunningUsage.Entries[R::kPoolCounts + 2 * pool + a];
            RunningUsage.Entries[R::kDram] += unit;
        }
    }
    if (target == 0 || target == 1) {
        RunningUsage.AddScaled(instance.Amounts, target, 1);
        if (instance.CountOn[target] && ++*instance.CountOn[target] == 1)
            RunningUsage.AddScaled(instance.SharedAmounts, target, 1);
        if (IsDelayPool(instance.PrimitiveId)) {
            ++RunningUsage.Entries[R::kPoolCounts + 2 * pool + target];
            RunningUsage.Entries[R::kDram] -= unit;
        }
    }
    // The processor is stored before the update, because UpdateAdjacent reads it from the instance
    // to reassign the connections.
    instance.Processor = target;
    if (incremental_)
        UpdateAdjacent(instance);
}

// Chooses the processor at each end of a connection and counts the input, output or transfer this
// takes. Analog pins belong to processor 0 and channel pins to processor 1, while banked pins may
// use either. The choice for banked pins depends on g_io as left by earlier connections, so the
// order of calls affects the result.
void ResourceAllocator::AssignConnectionProcessors(GraphConnection& c)
{
    c.SourceIo = c.DestIo = 0;
    GraphTerminal* source = c.Source;
    GraphTerminal* destination = c.Destination;
    std::int32_t s = -1, d = -1;
    bool banked = false;
    switch (source->Kind) {
    case kTerminalOutput: s = source->Owner ? source->Owner->Processor : -1; break;
    case kTerminalAnalogInPin: ++g_io.analogInputs[0], s = 0, c.SourceIo = 1; break;
    case kTerminalChannelInPin: ++g_io.inputFetches[1], s = 1, c.SourceIo = 1; break;
    case kTerminalBankedInPin: banked = true; break;
    default: break;
    }
    const std::int32_t ch = Channel(source);
    // Set when the source is a banked pin whose processor can be chosen only once the
    // destination's is known.
    bool settleSource = false;
    switch (destination->Kind) {
    case kTerminalInput:
        // With no owner at the input there is no destination processor, so the stored processors
        // stay as they were. The incremental count makes the same exception.
        if (!destination->Owner)
            return;
        d = destination->Owner->Processor;
        break;
    case kTerminalAnalogOutPin: ++g_io.analogOutputs[0], d = 0, c.DestIo = 1; break;
    case kTerminalChannelOutPin: ++g_io.channelOutputs[1], d = 1, c.DestIo = 1; break;
    case kTerminalBankedOutPin:
        c.DestIo = 1;
        if (banked) {
            bool placed = false;
            // Banked to banked prefers a processor that already fetches the channel, looking at
            // processor 0 first. If its DMA budget is used up, the output goes to the other
            // processor and the source is settled below.
            for (int p : {0, 1})
                if (!placed && g_io.fetched[p][ch]) {
                    placed = true;
                    if (g_io.inputFetches[p] + g_io.channelOutputs[p] < DmaLimit(p)) {
                        ++g_io.channelOutputs[p], s = d = p;
                    } else {
                        ++g_io.channelOutputs[1 - p], d = 1 - p, settleSource = true;
                    }
                }
            if (!placed) {
                // With no fetch to reuse, the processor with fewer fetches and outputs takes both
                // ends, so nothing has to cross. A tie goes to processor 0: loads of 4 and 4
                // choose 0, 4 and 3 choose 1.
                const int p = g_io.inputFetches[1] + g_io.channelOutputs[1] < g_io.inputFetches[0] + g_io.channelOutputs[0]
                                  ? 1
                                  : 0;
                ++g_io.inputFetches[p], ++g_io.channelOutputs[p], c.SourceIo = 1, s = d = p;
            }
        } else {
            const int p = s == 1 ? 1 : 0;
            // The output stays with its source while there is DMA room and otherwise goes to the
            // other processor, whose own room is not tested. With a limit of 8, a load of 7 still
            // stays and a load of 8 moves.
            d = g_io.channelOutputs[p] + g_io.inputFetches[p] < DmaLimit(p) ? p : 1 - p;
            ++g_io.channelOutputs[d];
        }
        break;
    default: break;
    }
    if (banked && destination->Kind != kTerminalBankedOutPin)
        settleSource = true;
    if (settleSource) {
        const int p = d == 1 ? 1 : 0;
        // One fetch per channel and processor serves all readers there. SourceIo is set only on
        // the connection that causes the fetch, so the cost is counted once.
        if (g_io.fetched[p][ch]) {
            s = p;
        } else if (g_io.channelOutputs[p] + g_io.inputFetches[p] < DmaLimit(p)) {
            c.SourceIo = 1, g_io.fetched[p][ch] = true, ++g_io.inputFetches[p], s = p;
        } else {
            // The reader's processor has no DMA room left, so the channel is fetched on the other
            // one, without a limit test, and the signal then crosses over.
            s = 1 - p;
            if (!g_io.fetched[s][ch])
                c.SourceIo = 1, g_io.fetched[s][ch] = true, ++g_io.inputFetches[s];
        }
    }
    // A source with no known processor is taken to be where its reader is, so it never counts as a
    // transfer.
    if (s == -1)
        s = d;
    c.SourceProcessor = s;
    c.DestProcessor = d;
    if (s != d && (s == 0 || s == 1) && (d == 0 || d == 1)) {
        // A signal that leaves a processor is sent once, however many inputs use it there.
        if (!(source->Outgoing.size() > 1 && source->TransferCounted)) {
            // The mark is reset only for terminals listed in FanOutTerminals. That is why the
            // condition above ignores it on a source with a single connection, where it may be
            // left from an earlier count.
            ++g_io.transfersOut[s], ++g_io.transfersIn[d];
            source->TransferCounted = 1;
        }
    }
}

// Gives the usage of the present placement: the instances' running sums plus what the connections
// cost. Outside a search session everything about the connections is counted anew, in table order;
// within one the work goes to the incremental count.
void ResourceAllocator::ComputeUsage(ResourceVector& out)
{
    if (incremental_) {
        ComputeUsageIncremental(out);
        return;
    }
    g_io = IoCounters{};
    out.Clear();
    out.Accumulate(RunningUsage);
    // Marks and taps left from the count before would make transfers and delays look already paid
    // for, so they are cleared before any connection is assigned.
    for (GraphTerminal* t : FanOutTerminals) {
        t->TransferCounted = 0;
        t->DelayTapCount = 0;
    }
    for (GraphConnection* c : ConnectionTable)
        AssignConnectionProcessors(*c);
    // Arrivals depend on the processors just assigned, and compensation depends on the arrivals,
    // so the three steps cannot be reordered.
    if (AllocationFlags & DelayCompensation) {
        ComputeArrivalDelays();
        CountCompensationDelays();
    }
    AddConnectionCosts(out);
}

// Charges n uses on each processor: the part per use n times and the shared part once. Three
// transfers out of processor 0 cost three times the first vector and once the second; a processor
// without any pays neither.
void ResourceAllocator::AddCounterCost(ResourceVector& out, const std::int32_t* counts, int cost) const
{
    for (int p = 0; p < 2; ++p) {
        const std::int32_t n = counts[p];
        if (n <= 0)
            continue;
        out.AddScaled(FixedCosts[cost][0], p, n);
        out.AddScaled(FixedCosts[cost][1], p, 1);
        if (cost == kCostLongDelay) {
            // Long delays share the pool of the long-delay primitive.
            out.Entries[R::kDram] -= n * FixedCosts[kCostLongDelay][0].Entries[R::kDram];
            out.Entries[R::kPoolCounts + p] += n;
        }
    }
}

// Turns the counters in g_io into costs. The totals are formed last because each counter can still
// change the entries they sum.
void ResourceAllocator::AddConnectionCosts(ResourceVector& out)
{
    const std::pair<const std::int32_t*, FixedCost> counters[] = {
        {g_io.transfersOut, kCostTransferOut}, {g_io.transfersIn, kCostTransferIn},
        {g_io.shortDelays, kCostShortDelay},   {g_io.longDelays, kCostLongDelay},
        {g_io.analogInputs, kCostAnalogInput}, {g_io.analogOutputs, kCostAnalogOutput},
        {g_io.inputFetches, kCostChannelInput}, {g_io.channelOutputs, kCostChannelOutput}};
    for (auto [counts, cost] : counters)
        AddCounterCost(out, counts, cost);
    out.ComputeTotals();
}

// Numbers the connected parts of the graph and lists the instances for the search. The numbering
// and the resulting order steer the starting placements that split by position or by group.
void ResourceAllocator::BuildInstanceTable()
{
    for (auto& p : Primitives) {
        p->Group = -1;
        for (auto* list : {&p->Inputs, &p->Outputs})
            for (auto& t : *list)
                t->VisitStamp = -1;
    }
    for (auto& pin : Pins)
        pin->VisitStamp = -1;
    std::int32_t g = 0;
    std::vector<GraphTerminal*> stack;
    // All terminals of an instance are pushed, so that the walk passes through it from inputs to
    // outputs and back.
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
            if (t->VisitStamp == g)
                continue;
            t->VisitStamp = g;
            if (t->Owner && t->Owner->Group != g) {
                t->Owner->Group = g;
                pushTerminals(t->Owner);
            }
            // The walk follows connections both ways, so a group is a whole connected part of the
            // graph. Pins are walked too, which puts instances joined only through a pin into one
            // group.
            for (GraphConnection* c : t->Outgoing)
                stack.push_back(c->Destination);
            if (t->Incoming)
                stack.push_back(t->Incoming->Source);
        }
        ++g;
    }
    GroupCount = g;
    // Higher group numbers come first. The stable sort keeps the instances of a group in their
    // former order, so the same graph gives the same placement.
    std::stable_sort(Primitives.begin(), Primitives.end(),
                     [](const auto& a, const auto& b) { return a->Group > b->Group; });
    // The sort moves only the owning pointers and not the instances, so the raw pointers taken
    // here stay good while Primitives keeps them.
    InstanceTable.clear();
    for (auto& p : Primitives)
        InstanceTable.push_back(p.get());
}

// Derives the lists the counting works from: all connections, those whose arrival matters, the
// groups of signals that meet, and the terminals with several readers. They hold raw pointers and
// must be rebuilt when the graph changes.
void ResourceAllocator::BuildConnectionTables()
{
    ConnectionTable.clear();
    CompensatedConnections.clear();
    JoinGroups.clear();
    FanOutTerminals.clear();
    // Feedback connections are left out because a loop offers no upstream end to start counting
    // from, and silence has no timing to align.
    auto compensated = [](const GraphConnection* c) {
        return c->Compensate && !c->Feedback && c->Source->Kind != kTerminalSilence;
    };
    for (auto& c : Connections) {
        ConnectionTable.push_back(c.get());
        if (compensated(c.get()))
            CompensatedConnections.push_back(c.get());
        // A terminal can be listed several times, once for each of its connections. The users of
        // this list only reset or set a value on it, so repeats change nothing.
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
        // A single compensated input has nothing to be aligned with, so only instances with two or
        // more form a group.
        if (group.size() >= 2)
            JoinGroups.push_back(std::move(group));
    }
    // Only the order of CompensatedConnections changes here; arrival counting relies on it to find
    // upstream values already counted.
    SortUpstreamFirst();
    std::vector<GraphConnection*> outputs;
    // The first eight connections to analog outputs, in connection order, form one group, so their
    // signals leave aligned with each other.
    for (auto& c : Connections)
        if (c->Destination->Kind == kTerminalAnalogOutPin && outputs.size() < 8)
            outputs.push_back(c.get());
    if (outputs.size() >= 2)
        JoinGroups.push_back(std::move(outputs));
}

// Sets up a starting placement from nothing. The strategy number selects how instances are spread:
// by position, alternately, by group, or all on one processor.
void ResourceAllocator::PlaceInstances(int strategy)
{
    RunningUsage.Clear();
    // Clearing RunningUsage also wiped the pool unit sizes. They have to be back before the first
    // move, because MoveInstance reads them for delay primitives.
    for (int k = 0; k < 4; ++k)
        RunningUsage.Entries[R::kPoolUnitSizes + k] = FixedCosts[kCostPool3 + k][0].Entries[R::kDram];
    // The counts must agree with a graph in which nothing is placed; otherwise the first instance
    // of a primitive would not bring in its shared amounts.
    std::fill(g_tables.counts.begin(), g_tables.counts.end(), 0);
    g_strayCounts[0] = g_strayCounts[1] = 0;
    // Metering is charged to both processors, wherever the instances end up.
    if (AllocationFlags & DynamicMetering)
        for (int p = 0; p < 2; ++p) {
            RunningUsage.AddScaled(FixedCosts[kCostMetering][0], p, 1);
            RunningUsage.AddScaled(FixedCosts[kCostMetering][1], p, 1);
        }
    const auto n = static_cast<std::int32_t>(InstanceTable.size());
    for (std::int32_t i = 0; i < n; ++i) {
        PrimitiveInstance* p = InstanceTable[static_cast<std::size_t>(i)];
        // Marked as unplaced, the instance is only added by MoveInstance. Its old processor was
        // already dropped with the cleared sums, and subtracting it again would make them
        // negative.
        p->Processor = -1;
        std::int32_t target = 0;
        switch (strategy) {
        case 1: target = 1; break;
        // The first part of the table goes to processor 0 and the rest to 1: five instances divide
        // by 3 and give 0, 0, 0, 1, 1. The added 1 also keeps the divisor above zero for a single
        // instance.
        case 2: target = i / (n / 2 + 1); break;
        case 3: target = i % 2; break;
        case 6: target = p->Group % 2; break;
        // The same split, applied to whole groups, so connected instances stay together: of five
        // groups, 0 to 2 go to processor 0 and 3 and 4 to processor 1.
        case 7: target = p->Group / (GroupCount / 2 + 1); break;
        default: target = 0; break;
        }
        MoveInstance(*p, std::min(target, 1));
    }
}

// Ranks a trial usage u against the best so far, b. Anything beats an invalid b, and the limit
// tested with 2 comes before fitting as a whole. Only when those tests do not separate them are
// cycles compared. Equal cycles are not better, which keeps the search from exchanging equivalent
// placements.
bool ResourceAllocator::IsBetterThan(const ResourceVector& u, const ResourceVector& b) const
{
    if (!b.Valid)
        return true;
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
    // When the best is over the limits of processor 0, only relief there counts, even if processor
    // 1 gets fuller; after that the same goes for processor 1. With neither over, the summed
    // cycles decide.
    if (b.Exceeds(g_limits, 0))
        return u.Entries[R::kCycles] < b.Entries[R::kCycles];
    if (b.Exceeds(g_limits, 1))
        return u.Entries[R::kCycles + 1] < b.Entries[R::kCycles + 1];
    return u.Entries[R::kCycles + 2] < b.Entries[R::kCycles + 2];
}

// Improves the present placement step by step. Each pass tries moving every instance but the
// excluded one to the other processor, undoes each trial, and then makes the best move for good.
// It ends at the first usage that fits, when a pass finds nothing better, or after as many passes
// as there are instances.
bool ResourceAllocator::ImprovePlacement()
{
    ResourceVector best;
    best.Clear();
    const auto n = static_cast<std::int32_t>(InstanceTable.size());
    // -2 matches no index, so the first pass leaves nothing out. Later the instance just moved is
    // excluded, as trying it would only lead back.
    std::int32_t excluded = -2;
    for (std::int32_t passes = 0;;) {
        std::int32_t remembered = -2;
        // Index -1 stands for the placement as it is, without a move, so a starting placement that
        // already fits is accepted at once.
        for (std::int32_t i = -1; i < n; ++i) {
            if (i == excluded)
                continue;
            PrimitiveInstance* p = i >= 0 ? InstanceTable[static_cast<std::size_t>(i)] : nullptr;
            if (p && incremental_ && MoveCannotImprove(*p, best))
                continue;
            if (p)
                MoveInstance(*p, -1);
            ResourceVector u;
            // A false result leaves u without a usable value, so the trial move is undone and u is
            // not looked at.
            if (!TrialUsage(best, u)) {
                if (p)
                    MoveInstance(*p, -1);
                continue;
            }
            // The trial move is deliberately left in place on this path: the placement that fits
            // is the one the instances now hold.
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
        // -2 means the pass found nothing better than the best known, and -1 that the unmoved
        // placement was the best; in both cases no move is worth making.
        if (remembered == -2 || remembered == -1 || passes >= n)
            break;
        MoveInstance(*InstanceTable[static_cast<std::size_t>(remembered)], -1);
        excluded = remembered;
    }
    BestUsage = best;
    UsagePercent = best.UsagePercent(g_limits);
    if (best.Fits(g_limits) && best.Valid)
        return true;
    // A failed search reports at least 101 percent, so that the figure never suggests a placement
    // that fits.
    UsagePercent = std::max(UsagePercent, 101);
    return false;
}

// Runs the whole search for a prepared graph and returns true with the instances left on the
// processors found. The cheaper or more promising starting placements are tried first, and a
// question is raised only when all have failed.
bool ResourceAllocator::Allocate(std::uint32_t flags)
{
    std::fill(&g_inputTable[0][0], &g_inputTable[0][0] + kBankedChannels * 2, nullptr);
    AllocationFlags = flags;
    BuildInstanceTable();
    BuildConnectionTables();
    // The counts are attached before any placement, because the first MoveInstance already writes
    // through these pointers.
    AttachCounts();
    if (ConnectionTable.empty() && InstanceTable.empty()) {
        UsagePercent = 0;
        BestUsage.Clear();
        return true;
    }
    // The search moves one instance at a time: its usage is kept up to date move by move.
    struct Session {
        ResourceAllocator* a;
        // The destructor ends the session on each way out of the function, so later calls to
        // ComputeUsage do a full count again.
        ~Session() { a->EndIncremental(); }
    } session{this};
    // The session copies the structure of the tables built above, so it begins after them. It
    // begins before the first placement so that each move is followed.
    BeginIncremental();
    auto attempt = [this](int strategy) {
        PlaceInstances(strategy);
        return ImprovePlacement();
    };
    // Halving the table is worth trying only with a second processor. With one, the single attempt
    // starts from everything on processor 0.
    if (ProcessorCount > 1 && attempt(2))
        return true;
    if (attempt(0))
        return true;
    if (ProcessorCount <= 1)
        return false;
    if (attempt(3) || attempt(1))
        return true;
    if (AllocationFlags & DelayCompensation)
        for (int strategy : {2, 3, 0, 1}) {
            // Compensation is switched off to find a placement that fits without delays, then
            // restored, and the search goes on from that placement with delays counted. Only
            // success with the restored flag is accepted.
            AllocationFlags &= ~static_cast<std::uint32_t>(DelayCompensation);
            const bool fits = attempt(strategy);
            AllocationFlags |= DelayCompensation;
            if (fits && ImprovePlacement())
                return true;
        }
    // Splitting by whole groups comes last; it starts with no transfers between instances, as
    // connected ones share a processor.
    if (attempt(6) || attempt(7))
        return true;
    if (!(AllocationFlags & NoQuestions) && Questions)
        Questions->Ask(kMsgCompilationError, kMsgInsufficientResources,
                       {"Actual resource usage " + std::to_string(UsagePercent) + "%"});
    return false;
}

// Makes an instance of a given primitive on a given processor, or returns null. The port flags
// exist because callers take the first input or output without testing for it.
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
    p->Processor = processor;
    return p;
}

namespace {
// Moves the start of a connection to another terminal. The old source's list, the connection and
// the new source's list change together, because the graph walks and the fan-out tests rely on
// them agreeing.
void MoveStart(GraphConnection& c, GraphTerminal* source)
{
    c.Source->Outgoing.erase(std::remove(c.Source->Outgoing.begin(), c.Source->Outgoing.end(), &c),
                             c.Source->Outgoing.end());
    c.Source = source;
    source->Outgoing.push_back(&c);
}
// Pins have no owner, so for them the processor settled with the connection is used instead.
std::int32_t OwnerProcessor(const GraphTerminal* t, std::int32_t otherwise)
{
    return t->Owner ? t->Owner->Processor : otherwise;
}
}  // namespace

// Replaces a pin as the source of a connection by an input primitive. One primitive is made per
// channel slot and destination processor, and later connections with the same pair are attached to
// its output.
void ResourceAllocator::InsertInputPrimitive(GraphConnection& c)
{
    GraphTerminal* pin = c.Source;
    std::int32_t s = OwnerProcessor(pin, c.SourceProcessor);
    std::int32_t d = OwnerProcessor(c.Destination, c.DestProcessor);
    std::int32_t index = Channel(pin);
    std::int32_t primitive = kPrimChannelIn;
    switch (pin->Kind) {
    // Analog pins use the eight slots from 8 on: pin 3 has slot 11, and so has pin 11, since only
    // the low three bits count.
    case kTerminalAnalogInPin: s = d = 0, index = (pin->Number & 7) + 8, primitive = kPrimAnalogIn; break;
    case kTerminalChannelInPin: s = d = 1; break;
    case kTerminalBankedInPin: break;
    default: return;
    }
    // This is the connection from a pin into an input primitive made earlier. Handling it would
    // put another input primitive in front, and the growing connection list would never end.
    if (c.Destination->Owner &&
        (c.Destination->Owner->PrimitiveId == kPrimAnalogIn || c.Destination->Owner->PrimitiveId == kPrimChannelIn))
        return;
    d = std::clamp(d, 0, 1);
    // Reusing the known output keeps the number of input primitives in line with the single fetch
    // per processor that the usage counted.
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

// Puts an output primitive between a connection and its pin. The connection keeps its source and
// now ends at the primitive, while a new connection leads on to the pin if the primitive has an
// output.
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
    // The pin lets go of the old connection first, since the one from the output primitive takes
    // its place.
    pin->Incoming = nullptr;
    c.Destination = output->Inputs.front().get();
    c.Destination->Incoming = &c;
    if (!output->Outputs.empty())
        MakeConnection(output->Outputs.front().get(), pin, 1);
    // The output is now a real primitive, so the connection no longer stands for one and a further
    // run would pass it by.
    c.DestIo = 0;
}

// Puts a send and a receive primitive into a connection whose ends run on different processors.
// Both ends need an owner, so connections at pins are handled only after the input and output
// primitives have been inserted.
void ResourceAllocator::InsertTransferPrimitive(GraphConnection& c)
{
    if (!c.Source->Owner || !c.Destination->Owner)
        return;
    const std::int32_t s = c.Source->Owner->Processor;
    const std::int32_t d = c.Destination->Owner->Processor;
    // The link from a send to its receive primitive crosses by design. Without this test it would
    // be given a pair of its own, again and again.
    if (s == d || c.Source->Owner->PrimitiveId == kPrimTransferOut)
        return;
    // The signal has already been sent across for another reader, so this one starts at the
    // receiving end. This matches the usage, which counts one transfer per fanning-out source.
    if (c.Source->Transfer) {
        MoveStart(c, c.Source->Transfer);
        return;
    }
    PrimitiveInstance* in = MakeFixedInstance(kPrimTransferIn, d, false, true);
    PrimitiveInstance* out = in ? MakeFixedInstance(kPrimTransferOut, s, true, false) : nullptr;
    // The connection is rewired only once both primitives exist, so a failure leaves it as it was.
    if (!out)
        return;
    GraphTerminal* destination = c.Destination;
    destination->Incoming = nullptr;
    GraphConnection* carried = MakeConnection(in->Outputs.front().get(), destination, 1);
    // The delay goes with the part behind the transfer, on the destination's processor, where the
    // usage counted it. The sending part is then set to 0 so that the delay is not inserted twice.
    carried->CompensationDelay = c.CompensationDelay;
    c.Source->Transfer = in->Outputs.front().get();
    if (!out->Outputs.empty() && !in->Inputs.empty())
        MakeConnection(out->Outputs.front().get(), in->Inputs.front().get(), 1);
    c.Destination = out->Inputs.front().get();
    c.Destination->Incoming = &c;
    c.CompensationDelay = 0;
}

void ResourceAllocator::InsertInputPrimitives()
{
    // Insertion can append to Connections, so this loop and its siblings go by index and read the
    // size each time; an iterator could be invalidated.
    for (std::size_t i = 0; i < Connections.size(); ++i)
        InsertInputPrimitive(*Connections[i]);
}

void ResourceAllocator::InsertOutputPrimitives()
{
    // DestIo marks the connections whose output was counted during assignment; others need no
    // output primitive.
    for (std::size_t i = 0; i < Connections.size(); ++i)
        if (Connections[i]->DestIo)
            InsertOutputPrimitive(*Connections[i]);
}

void ResourceAllocator::InsertTransferPrimitives()
{
    for (std::size_t i = 0; i < Connections.size(); ++i)
        InsertTransferPrimitive(*Connections[i]);
}

// Delay compensation: signals that meet are aligned by delaying the earlier ones.

namespace {

// Delays recorded per fanning-out terminal. Beyond this number no tap is noted, so further delays
// are counted and inserted without being shared.
constexpr int kMaxTaps = 16;

// The position of the terminal's primitive (or of a pin's I/O primitive) in the frame.
std::int32_t PrimitiveOf(const GraphTerminal* t)
{
    // The result is a primitive id, used as an index into the order and latency tables, and -1 for
    // a terminal that has none. Pins answer with the input or output primitive that will serve
    // them, so timing can be estimated before it is inserted.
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

// An id outside the table reads as 0, which is also what a primitive without latency has.
std::int32_t TableAt(const std::vector<std::int32_t>& table, std::int32_t id)
{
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

// The arrival at a terminal is that of its incoming connection or, at an instance's output, the
// latest among the instance's inputs: 2 and 5 give 5. It reads stored values, so upstream
// connections must be counted beforehand.
std::int32_t ArrivalAt(const GraphTerminal* t)
{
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
    for (const auto& in : x->Inputs)
        if (in->Incoming == c)
            return true;
    onPath.push_back(x);
    for (const auto& in : x->Inputs) {
        const GraphConnection* feed = in->Incoming;
        if (!feed || feed->Feedback || !feed->Source->Owner)
            continue;
        PrimitiveInstance* y = feed->Source->Owner;
        // Meeting an instance already on the path means a loop that is not marked as feedback.
        // Stopping here keeps the recursion finite.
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
    // Noted only after all ways up from x have failed, so later branches of the same walk can skip
    // it.
    explored.push_back(x);
    return false;
}

}  // namespace

// Orders the compensated connections so that those further up are counted first. Neighbours are
// exchanged when the second feeds the instance the first ends in, and connections ending at a
// terminal without an owner drift to the end. Two connections into the same instance can be
// exchanged each time they meet, so the bound on the passes is needed to end the loop.
void ResourceAllocator::SortUpstreamFirst()
{
    auto& list = CompensatedConnections;
    const std::size_t n = list.size();
    std::vector<PrimitiveInstance*> onPath, explored;
    // A pass that exchanges nothing leaves the list as the next passes would.
    bool exchanged = true;
    for (std::size_t pass = 0; exchanged && pass + 1 < n; ++pass) {
        exchanged = false;
        for (std::size_t i = 0; i + 1 < n - pass; ++i) {
            GraphConnection* a = list[i];
            GraphConnection* b = list[i + 1];
            bool swap = false;
            if (!a->Destination->Owner)
                swap = true;
            else if (!b->Destination->Owner)
                swap = false;
            else {
                // What was explored holds only for the connection b it was walked for, so both
                // lists start empty for each pair.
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

// Gives the delay one connection adds. On one processor it is 1 if the destination comes before
// the source in the order, plus the source's latency: orders 40 to 10 with latency 2 give 3.
// Across processors each end is compared with its transfer primitive instead, and leaving
// processor 1 adds 1 more, so up to 3 is added to the latency.
std::int32_t ResourceAllocator::EdgeDelay(const GraphConnection& c) const
{
    if (g_tables.order.empty())
        return 0;
    std::int32_t delay = 0;
    const std::int32_t sourceOrder = OrderOf(c.Source);
    const std::int32_t destinationOrder = OrderOf(c.Destination);
    if (c.SourceProcessor == c.DestProcessor) {
        delay = destinationOrder < sourceOrder ? 1 : 0;
    } else {
        delay = (destinationOrder < TableAt(g_tables.order, kPrimTransferIn) ? 1 : 0) +
                (TableAt(g_tables.order, kPrimTransferOut) < sourceOrder ? 1 : 0) + (c.SourceProcessor == 1 ? 1 : 0);
    }
    return delay + LatencyOf(c.Source);
}

// Counts the arrivals in list order. A connection that reads one further down the list gets the
// value of the count before.
void ResourceAllocator::ComputeArrivalDelays()
{
    for (GraphConnection* c : CompensatedConnections)
        c->ArrivalDelay = ArrivalAt(c->Source) + EdgeDelay(*c);
}

// Aligns each group of meeting signals to its latest arrival and counts the delays this takes:
// arrivals 2, 5 and 5 give delays 3, 0 and 0. The taps of fanning-out terminals must have been
// reset, since they decide which delays are already paid for.
void ResourceAllocator::CountCompensationDelays()
{
    for (const auto& group : JoinGroups) {
        std::int32_t target = 0;
        for (const GraphConnection* c : group)
            target = std::max(target, c->ArrivalDelay);
        for (GraphConnection* c : group) {
            std::int32_t j = target - c->ArrivalDelay;
            c->CompensationDelay = j;
            if (j > 0) {
                // The counted length, and not the stored CompensationDelay, grows by one when the
                // destination comes before the source in the order. A delay of 3 is then counted
                // as 4, which makes it a long one.
                if (OrderOf(c->Destination) < OrderOf(c->Source))
                    ++j;
                GraphTerminal* source = c->Source;
                if (source->Outgoing.size() > 1) {
                    bool provided = false;
                    for (int k = 0; k < source->DelayTapCount; ++k)
                        provided = provided || (source->DelayTaps[k].Delay == j &&
                                                source->DelayTaps[k].Processor == c->DestProcessor);
                    // Another reader on the same processor already needs this signal with the same
                    // delay, so nothing more is charged.
                    if (provided) {
                        j = 0;
                    } else if (source->DelayTapCount < kMaxTaps) {
                        source->DelayTaps[source->DelayTapCount++] = {j, c->DestProcessor, nullptr};
                    }
                }
            }
            // Delays are charged to the destination's processor: 1 to 3 as short, above 3 as long,
            // and 0 not at all.
            const int p = c->DestProcessor == 1 ? 1 : 0;
            if (j > 3)
                ++g_io.longDelays[p];
            else if (j >= 1)
                ++g_io.shortDelays[p];
        }
    }
}

// Puts a delay primitive into a connection that still has a compensation delay. Readers of one
// source that need the same delay share a single primitive through the source's taps.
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
        // A tap with an output has its primitive already, so the connection is moved to start
        // there. A tap without one was only noted while counting.
        if (tap && tap->Output) {
            MoveStart(c, tap->Output);
            c.CompensationDelay = 0;
            return;
        }
        // Noting the length now gives the new primitive a place to be found by later readers of
        // this source.
        if (!tap && source->DelayTapCount < kMaxTaps)
            source->DelayTaps[source->DelayTapCount++] = {a, s, nullptr};
    }
    PrimitiveInstance* delay = MakeFixedInstance(a > 3 ? kPrimLongDelay : kPrimShortDelay, s, true, true);
    if (!delay)
        return;
    // The primitive takes its length less one: a delay of 3 is stored as 2. The early return for
    // lengths of 0 and below keeps this from going negative.
    delay->ParameterWords.push_back(a - 1);
    GraphTerminal* destination = c.Destination;
    destination->Incoming = nullptr;
    MakeConnection(delay->Outputs.front().get(), destination, 1);
    c.Destination = delay->Inputs.front().get();
    c.Destination->Incoming = &c;
    // The first tap of this length gets the output, the same one the search above would find.
    if (fanOut)
        for (int k = 0; k < source->DelayTapCount; ++k)
            if (source->DelayTaps[k].Delay == a) {
                source->DelayTaps[k].Output = delay->Outputs.front().get();
                break;
            }
    // The delay is now a primitive of its own; leaving the value set would have another run insert
    // it again.
    c.CompensationDelay = 0;
}

void ResourceAllocator::InsertDelayPrimitives()
{
    for (std::size_t i = 0; i < Connections.size(); ++i)
        InsertDelayPrimitives(*Connections[i]);
}

// The incremental usage of the placement search.
//
// A trial move changes the processor of one instance. The instance vectors are kept up to date
// by MoveInstance already; what the connections cost is kept here:
// - a connection between two instances (a "plain" one) depends on their processors alone: its
//   processors and whether it crosses are updated when either end moves, and the transfers of
//   its source terminal (once per terminal that fans out) are kept as running sums;
// - a connection to or from a pin takes inputs, outputs and channels in the order of the
//   connection table, so these few are assigned again at every trial, as before;
// - arrival delays are recounted, in the order of the compensated list, only for connections
//   whose processors or upstream arrivals changed since they were last counted. A connection
//   that reads a later one of the list sees the value of the trial before, as a full recount
//   in list order would.
// Everything a full count writes (processors, arrivals, compensation delays, taps, transfer
// marks of fanning-out terminals) is left as the full count leaves it.

namespace {
// Read only when a session begins, so a change has no effect on a search already running. It is
// shared by all allocators.
bool g_incrementalEnabled = true;

// An instance still unplaced has processor -1 and never counts as crossing.
bool Crossing(std::int32_t s, std::int32_t d) { return s != d && (s == 0 || s == 1) && (d == 0 || d == 1); }
}  // namespace

// The state of one search session. Its integers are positions in plain, terms or
// CompensatedConnections, fixed when the session begins, so those lists and the graph must not
// change until it ends.
struct ResourceAllocator::Incremental {
    struct Plain {
        GraphConnection* c = nullptr;
        // The instances at its ends: the source's only when the source is an instance output.
        const PrimitiveInstance* source = nullptr;
        const PrimitiveInstance* destination = nullptr;
        std::int32_t term = -1;  // the source terminal's entry, -1 for none
        // Position in CompensatedConnections, or -1 if its arrival is not counted.
        std::int32_t compensated = -1;
        // Whether it crossed when last updated, so that a change can be applied to the terminal's
        // count as a difference.
        bool crossing = false;
    };
    struct Term {
        GraphTerminal* t = nullptr;
        bool fanOut = false;
        bool mixed = false;  // also feeds pins: its transfer is settled at each trial
        // How many of the terminal's plain connections now cross. For one that fans out, only
        // whether this is zero affects the cost.
        std::int32_t crossing = 0;
        // Kept so that exactly this contribution can be taken back before a new one is added.
        std::int32_t proc = -1, amount = 0;  // what it adds to the running sums
    };
    std::vector<Plain> plain;
    std::vector<Term> terms;
    std::vector<std::vector<std::int32_t>> adjacent;  // by the instance's SearchIndex
    // The instance at each position. Comparing with it shows whether an instance's SearchIndex
    // really belongs to this session.
    std::vector<PrimitiveInstance*> indexed;
    /// Trials whose usage without delays decides them may skip the arrival delays: only when
    /// the arrivals depend on the placement alone and delays never lower a usage.
    bool lazy = false;
    std::vector<GraphConnection*> pinConnections;
    std::vector<std::int32_t> pinCompensated;
    std::vector<std::int32_t> mixedTerms;
    std::vector<std::int32_t> fanOutTerm;
    std::int32_t transfersOut[2] = {}, transfersIn[2] = {};
    // For each compensated connection, the positions of those whose arrival is derived from it.
    std::vector<std::vector<std::int32_t>> readers;
    // Pending entries are in pendingList and queued ones in the running recount. Propagated ones
    // must be recounted even with unchanged processors, because an arrival they read has changed.
    std::vector<char> pending, queued, propagated;
    std::vector<std::int32_t> pendingList;
    /// The processors each arrival was last counted with.
    std::vector<std::pair<std::int32_t, std::int32_t>> countedWith;
    /// The pin connections are assigned again only after a move of one of their instances or
    /// of what decides whether a mixed terminal's signal crosses; otherwise their counters are
    /// those of the last assignment.
    std::vector<char> pinAdjacent;  // by SearchIndex
    /// By SearchIndex: a move of the instance changes neither the pin connections nor a
    /// mixed terminal, so its lower bound can be counted without making the move.
    std::vector<char> peekable;
    bool pinDirty = true;
    IoCounters pinIo{};
    /// What the inputs and outputs of the last assignment cost.
    ResourceVector pinCost;

    void MarkPending(std::int32_t i)
    {
        // -1 stands for a connection that is not compensated. The flag keeps each position in the
        // list at most once.
        if (i >= 0 && !pending[static_cast<std::size_t>(i)]) {
            pending[static_cast<std::size_t>(i)] = 1;
            pendingList.push_back(i);
        }
    }
    void Contribute(Term& term, int sign)
    {
        if (term.proc < 0)
            return;
        // What one processor sends the other receives, so both sums move by the same amount.
        transfersOut[term.proc] += sign * term.amount;
        transfersIn[1 - term.proc] += sign * term.amount;
    }
    void Recount(Term& term)
    {
        // Mixed terminals stay out of the running sums; TransferTotals adds them, because their
        // pin connections have a say in the count.
        if (term.mixed)
            return;
        Contribute(term, -1);
        const std::int32_t p = term.t->Owner ? term.t->Owner->Processor : -1;
        term.proc = p == 0 || p == 1 ? p : -1;
        // A signal that fans out is sent once however many readers are across: three crossings
        // still count 1.
        term.amount = term.fanOut ? std::min(term.crossing, 1) : term.crossing;
        Contribute(term, 1);
    }
    // Processors of a connection between instances; false when it has no destination instance
    // (a full count leaves such a connection alone).
    static bool Assign(const Plain& plain)
    {
        if (!plain.destination)
            return false;
        const std::int32_t d = plain.destination->Processor;
        std::int32_t s = plain.source ? plain.source->Processor : -1;
        if (s == -1)
            s = d;
        GraphConnection& c = *plain.c;
        c.SourceProcessor = s;
        c.DestProcessor = d;
        c.SourceIo = c.DestIo = 0;
        return true;
    }
};

ResourceAllocator::ResourceAllocator() = default;
ResourceAllocator::~ResourceAllocator() = default;

void ResourceAllocator::SetIncrementalUsage(bool on) { g_incrementalEnabled = on; }

// Builds the session from the tables of the present graph: it separates plain from pin
// connections, records who depends on whom, and then counts the crossings of the present
// placement. Until the finished state is stored at the end, moves are not followed.
void ResourceAllocator::BeginIncremental()
{
    incremental_.reset();
    if (!g_incrementalEnabled)
        return;
    auto inc = std::make_unique<Incremental>();
    std::unordered_map<const GraphConnection*, std::int32_t> compensatedAt;
    for (std::size_t i = 0; i < CompensatedConnections.size(); ++i)
        compensatedAt[CompensatedConnections[i]] = static_cast<std::int32_t>(i);
    auto compensatedIndex = [&compensatedAt](const GraphConnection* c) {
        const auto it = compensatedAt.find(c);
        return it == compensatedAt.end() ? -1 : it->second;
    };
    std::unordered_map<const GraphTerminal*, std::int32_t> termAt;
    auto isPinSource = [](const GraphTerminal* t) {
        return t->Kind == kTerminalAnalogInPin || t->Kind == kTerminalChannelInPin || t->Kind == kTerminalBankedInPin;
    };
    auto adjacentOf = [&inc](PrimitiveInstance* q) -> std::vector<std::int32_t>& {
        // An instance gets its position when first met. The check against indexed also rejects an
        // index left from elsewhere. The returned reference lasts only until the next new
        // instance, because adjacent may then be reallocated.
        if (q->SearchIndex < 0 || static_cast<std::size_t>(q->SearchIndex) >= inc->indexed.size() ||
            inc->indexed[static_cast<std::size_t>(q->SearchIndex)] != q) {
            q->SearchIndex = static_cast<std::int32_t>(inc->indexed.size());
            inc->indexed.push_back(q);
            inc->adjacent.emplace_back();
        }
        return inc->adjacent[static_cast<std::size_t>(q->SearchIndex)];
    };
    for (GraphConnection* c : ConnectionTable) {
        // Anything touching a pin depends on the order of assignment and on DMA room, so it is
        // kept apart and later assigned as a whole.
        if (isPinSource(c->Source) || c->Destination->Kind != kTerminalInput) {
            inc->pinConnections.push_back(c);
            inc->pinCompensated.push_back(compensatedIndex(c));
            continue;
        }
        Incremental::Plain plain;
        plain.c = c;
        plain.source = c->Source->Kind == kTerminalOutput ? c->Source->Owner : nullptr;
        plain.destination = c->Destination->Owner;
        plain.compensated = compensatedIndex(c);
        if (c->Source->Kind == kTerminalOutput && c->Source->Owner) {
            auto [it, added] = termAt.try_emplace(c->Source, static_cast<std::int32_t>(inc->terms.size()));
            if (added) {
                Incremental::Term term;
                term.t = c->Source;
                term.fanOut = c->Source->Outgoing.size() > 1;
                inc->terms.push_back(term);
            }
            plain.term = it->second;
            adjacentOf(c->Source->Owner).push_back(static_cast<std::int32_t>(inc->plain.size()));
        }
        // A connection from an instance to itself is listed once, so that a move does not handle
        // it twice.
        if (c->Destination->Owner && c->Destination->Owner != c->Source->Owner)
            adjacentOf(c->Destination->Owner).push_back(static_cast<std::int32_t>(inc->plain.size()));
        inc->plain.push_back(plain);
    }
    for (GraphConnection* c : inc->pinConnections)
        for (GraphTerminal* end : {c->Source, c->Destination})
            if (end->Owner) {
                // The position is recovered from the address of the list. It is taken before the
                // flags are resized, as adjacentOf may just have added an instance.
                const std::size_t at = static_cast<std::size_t>(&adjacentOf(end->Owner) - inc->adjacent.data());
                inc->pinAdjacent.resize(inc->adjacent.size(), 0);
                inc->pinAdjacent[at] = 1;
            }
    inc->pinAdjacent.resize(inc->adjacent.size(), 0);
    for (const GraphConnection* c : inc->pinConnections)
        if (const auto it = termAt.find(c->Source); it != termAt.end() && !inc->terms[static_cast<std::size_t>(it->second)].mixed) {
            inc->terms[static_cast<std::size_t>(it->second)].mixed = true;
            inc->mixedTerms.push_back(it->second);
        }
    // Parallel to FanOutTerminals, repeats included, with -1 for a terminal that feeds no plain
    // connection.
    for (const GraphTerminal* t : FanOutTerminals) {
        const auto it = termAt.find(t);
        inc->fanOutTerm.push_back(it == termAt.end() ? -1 : it->second);
    }
    // Who reads whose arrival: a connection leaving an instance reads the arrivals at its inputs.
    const std::size_t n = CompensatedConnections.size();
    inc->readers.assign(n, {});
    for (std::size_t j = 0; j < n; ++j) {
        const GraphTerminal* source = CompensatedConnections[j]->Source;
        // These cases mirror ArrivalAt. A source of arrivals added there but not here would leave
        // readers with outdated values.
        auto read = [&](const GraphConnection* c) {
            if (const std::int32_t i = compensatedIndex(c); i >= 0)
                inc->readers[static_cast<std::size_t>(i)].push_back(static_cast<std::int32_t>(j));
        };
        if (source->Incoming)
            read(source->Incoming);
        else if (IsOutputClass(source->Kind) && source->Owner)
            for (const auto& in : source->Owner->Inputs)
                if (in->Incoming)
                    read(in->Incoming);
    }
    inc->peekable.assign(inc->adjacent.size(), 0);
    for (std::size_t k = 0; k < inc->adjacent.size(); ++k) {
        // An instance at a pin, or touching a mixed terminal, could change how the pin connections
        // are assigned, which a mere estimate cannot foresee.
        bool peekable = !inc->pinAdjacent[k];
        for (std::int32_t i : inc->adjacent[k]) {
            const std::int32_t term = inc->plain[static_cast<std::size_t>(i)].term;
            peekable = peekable && (term < 0 || !inc->terms[static_cast<std::size_t>(term)].mixed);
        }
        inc->peekable[k] = peekable ? 1 : 0;
    }
    // Skipping a count is harmless only if each reader comes after what it reads; otherwise the
    // arrivals would depend on which trials had been counted. Delay costs must not be negative
    // either, or a usage without delays would be no lower bound.
    inc->lazy = true;
    for (std::size_t i = 0; i < n; ++i)
        for (std::int32_t r : inc->readers[i])
            inc->lazy = inc->lazy && static_cast<std::size_t>(r) > i;
    for (FixedCost cost : {kCostShortDelay, kCostLongDelay})
        for (const ResourceVector& v : FixedCosts[cost])
            for (int base : {R::kCycles, R::kXMemory, R::kYMemory, R::kDmaCycles, R::kDramCycles, R::kDram})
                inc->lazy = inc->lazy && v.Entries[base] >= 0;
    inc->pending.assign(n, 0);
    inc->queued.assign(n, 0);
    inc->propagated.assign(n, 0);
    // No processor has this value, so each connection is counted the first time.
    inc->countedWith.assign(n, {std::numeric_limits<std::int32_t>::min(), 0});
    for (std::size_t i = 0; i < n; ++i)
        inc->MarkPending(static_cast<std::int32_t>(i));
    // The crossings start from zero and are built up for the present processors; the terminals are
    // recounted afterwards, when their crossings are complete.
    for (auto& plain : inc->plain) {
        if (!Incremental::Assign(plain))
            continue;
        plain.crossing = Crossing(plain.c->SourceProcessor, plain.c->DestProcessor);
        if (plain.crossing && plain.term >= 0)
            ++inc->terms[static_cast<std::size_t>(plain.term)].crossing;
    }
    for (auto& term : inc->terms)
        inc->Recount(term);
    incremental_ = std::move(inc);
}

void ResourceAllocator::EndIncremental()
{
    // Resetting the index keeps a later session from taking an instance for one it has already
    // listed.
    if (incremental_)
        for (PrimitiveInstance* q : incremental_->indexed)
            q->SearchIndex = -1;
    incremental_.reset();
}

// Follows one move: reassigns the plain connections at the instance, marks changed arrivals as
// pending and corrects the transfer sums. The instance must already have its new processor. One
// with no listed connections has nothing to update.
void ResourceAllocator::UpdateAdjacent(PrimitiveInstance& instance)
{
    Incremental& inc = *incremental_;
    const auto at = static_cast<std::size_t>(instance.SearchIndex);
    if (instance.SearchIndex < 0 || at >= inc.indexed.size() || inc.indexed[at] != &instance)
        return;
    // The pin connections are not assigned here but only flagged, so several moves in a row cost a
    // single assignment.
    if (inc.pinAdjacent[at])
        inc.pinDirty = true;
    // Terminals to recount, each noted once. The fixed array serves the usual case without
    // allocating, and a 65th terminal goes to the vector.
    std::int32_t touched[64];
    std::size_t count = 0;
    std::vector<std::int32_t> more;
    for (std::int32_t i : inc.adjacent[at]) {
        Incremental::Plain& plain = inc.plain[static_cast<std::size_t>(i)];
        GraphConnection& c = *plain.c;
        const std::int32_t s = c.SourceProcessor, d = c.DestProcessor;
        if (!Incremental::Assign(plain))
            continue;
        if (c.SourceProcessor != s || c.DestProcessor != d)
            inc.MarkPending(plain.compensated);
        const bool crossing = Crossing(c.SourceProcessor, c.DestProcessor);
        if (plain.term < 0)
            continue;
        if (crossing != plain.crossing) {
            Incremental::Term& term = inc.terms[static_cast<std::size_t>(plain.term)];
            const bool crossed = term.crossing > 0;
            term.crossing += crossing ? 1 : -1;
            plain.crossing = crossing;
            // The marks that UpdatePinConnections starts from depend only on whether a mixed
            // terminal crosses at all, so going from one crossing to two leaves the pin
            // connections valid.
            if (term.mixed && crossed != (term.crossing > 0))
                inc.pinDirty = true;
        }
        // The terminal is noted even when this connection's crossing did not change, because the
        // processor that sends the signal may have.
        if (std::find(touched, touched + count, plain.term) != touched + count ||
            std::find(more.begin(), more.end(), plain.term) != more.end())
            continue;
        if (count < std::size(touched))
            touched[count++] = plain.term;
        else
            more.push_back(plain.term);
    }
    for (std::size_t k = 0; k < count; ++k)
        inc.Recount(inc.terms[static_cast<std::size_t>(touched[k])]);
    for (std::int32_t k : more)
        inc.Recount(inc.terms[static_cast<std::size_t>(k)]);
}

void ResourceAllocator::ComputeUsageIncremental(ResourceVector& out)
{
    // The pin connections come first, since CompleteUsage takes their counters as settled.
    UpdatePinConnections();
    CompleteUsage(out);
}

// Assembles the whole usage from the session's state. The counters of the pin connections must be
// up to date; transfers, arrivals and delays are added here.
void ResourceAllocator::CompleteUsage(ResourceVector& out)
{
    Incremental& inc = *incremental_;
    g_io = inc.pinIo;
    std::int32_t out_[2], in_[2];
    TransferTotals(out_, in_);
    for (int p = 0; p < 2; ++p) {
        g_io.transfersOut[p] = out_[p];
        g_io.transfersIn[p] = in_[p];
    }
    if (AllocationFlags & DelayCompensation) {
        ComputeArrivalDelaysIncremental();
        // Only the taps are reset. The transfer marks belong to the last assignment of the pin
        // connections, which may still be in use.
        for (GraphTerminal* t : FanOutTerminals)
            t->DelayTapCount = 0;
        CountCompensationDelays();
    }
    out.Clear();
    out.Accumulate(RunningUsage);
    AddConnectionCosts(out);
}

// Adds up the transfers of pin connections, of plain terminals and of mixed ones. A mixed terminal
// crossing to any instance adds exactly one here, and its pin connections found it already marked,
// so the signal is not counted twice.
void ResourceAllocator::TransferTotals(std::int32_t* out, std::int32_t* in) const
{
    const Incremental& inc = *incremental_;
    for (int p = 0; p < 2; ++p) {
        out[p] = inc.pinIo.transfersOut[p] + inc.transfersOut[p];
        in[p] = inc.pinIo.transfersIn[p] + inc.transfersIn[p];
    }
    for (std::int32_t k : inc.mixedTerms) {
        const Incremental::Term& term = inc.terms[static_cast<std::size_t>(k)];
        const std::int32_t p = term.t->Owner->Processor;
        if (term.crossing > 0 && (p == 0 || p == 1)) {
            ++out[p];
            ++in[1 - p];
        }
    }
}

// Counts the usage of a trial placement, or returns false without filling u when even the usage
// without delays cannot beat the best. Without a session it always does the full count.
bool ResourceAllocator::TrialUsage(const ResourceVector& best, ResourceVector& u)
{
    if (!incremental_) {
        ComputeUsage(u);
        return true;
    }
    UpdatePinConnections();
    Incremental& inc = *incremental_;
    // With arrivals that depend on the trial history the shortcut would change results, and
    // without compensation there is nothing costly to skip.
    if ((AllocationFlags & DelayCompensation) && inc.lazy) {
        // Everything but the compensation delays.
        ResourceVector lowerBound;
        lowerBound.Clear();
        lowerBound.Accumulate(RunningUsage);
        AddPinCost(lowerBound);
        std::int32_t out[2], in[2];
        TransferTotals(out, in);
        AddCounterCost(lowerBound, out, kCostTransferOut);
        AddCounterCost(lowerBound, in, kCostTransferIn);
        lowerBound.ComputeTotals();
        // The arrivals wait, marked, for the next trial that needs them.
        if (CannotImprove(lowerBound, best))
            return false;
    }
    CompleteUsage(u);
    return true;
}

void ResourceAllocator::AddPinCost(ResourceVector& out) const
{
    const ResourceVector& pinCost = incremental_->pinCost;
    // Only the entries by processor and DRAM are taken over; the caller forms the totals once
    // everything has been added.
    for (int base : R::kPerProcessor)
        for (int p = 0; p < 2; ++p)
            out.Entries[base + p] += pinCost.Entries[base + p];
    out.Entries[R::kDram] += pinCost.Entries[R::kDram];
}

bool ResourceAllocator::MoveCannotImprove(const PrimitiveInstance& x, const ResourceVector& best)
{
    // The lower bound TrialUsage would count after moving x to the other processor, counted
    // without making the move.
    Incremental& inc = *incremental_;
    // A pending assignment of pins would make pinCost outdated, and delay primitives also change
    // the pool counts, which this estimate leaves out. Returning false only means that the move
    // has to be tried.
    if (!inc.lazy || !(AllocationFlags & DelayCompensation) || inc.pinDirty || IsDelayPool(x.PrimitiveId))
        return false;
    const std::int32_t a = x.Processor;
    if (a != 0 && a != 1)
        return false;
    const std::int32_t b = 1 - a;
    const auto at = static_cast<std::size_t>(x.SearchIndex);
    // An instance the session does not list has no connections it follows; its move changes only
    // its own amounts, so the estimate still holds.
    const bool indexed = x.SearchIndex >= 0 && at < inc.indexed.size() && inc.indexed[at] == &x;
    if (indexed && !inc.peekable[at])
        return false;
    ResourceVector lowerBound;
    lowerBound.Clear();
    lowerBound.Accumulate(RunningUsage);
    lowerBound.AddScaled(x.Amounts, a, -1);
    // The same rule as in MoveInstance, read before any change: a count of 1 means x is the last
    // user on its side, and 0 on the other side means it would be the first.
    if (x.CountOn[a] && *x.CountOn[a] == 1)
        lowerBound.AddScaled(x.SharedAmounts, a, -1);
    lowerBound.AddScaled(x.Amounts, b, 1);
    if (x.CountOn[b] && *x.CountOn[b] == 0)
        lowerBound.AddScaled(x.SharedAmounts, b, 1);
    AddPinCost(lowerBound);
    std::int32_t out[2], in[2];
    TransferTotals(out, in);
    if (indexed) {
        // The terminals whose crossings or owner the move changes, with their new crossings.
        std::pair<std::int32_t, std::int32_t> changed[32];
        std::size_t count = 0;
        for (std::int32_t i : inc.adjacent[at]) {
            const Incremental::Plain& plain = inc.plain[static_cast<std::size_t>(i)];
            if (!plain.destination || plain.term < 0)
                continue;
            const std::int32_t d = plain.destination == &x ? b : plain.destination->Processor;
            std::int32_t s = plain.source ? (plain.source == &x ? b : plain.source->Processor) : -1;
            if (s == -1)
                s = d;
            // The difference this one connection makes, against the crossing recorded for the
            // present placement.
            const std::int32_t delta = (Crossing(s, d) ? 1 : 0) - (plain.crossing ? 1 : 0);
            std::size_t k = 0;
            while (k < count && changed[k].first != plain.term)
                ++k;
            if (k == count) {
                if (count == std::size(changed))
                    return false;  // too many to count here: the move is made
                // Starts from the terminal's present count, to which the differences are added. If
                // x feeds two readers beside it, moving x takes the count from 0 to 2.
                changed[count++] = {plain.term, inc.terms[static_cast<std::size_t>(plain.term)].crossing};
            }
            changed[k].second += delta;
        }
        // Takes out what each terminal adds now and puts in what it would add after the move, by
        // the same rule as Recount: a fanning-out terminal going from 0 to 2 crossings adds 1.
        for (std::size_t k = 0; k < count; ++k) {
            const Incremental::Term& term = inc.terms[static_cast<std::size_t>(changed[k].first)];
            if (term.proc >= 0) {
                out[term.proc] -= term.amount;
                in[1 - term.proc] -= term.amount;
            }
            const std::int32_t owner = term.t->Owner == &x ? b : term.t->Owner->Processor;
            const std::int32_t amount = term.fanOut ? std::min(changed[k].second, 1) : changed[k].second;
            if (owner == 0 || owner == 1) {
                out[owner] += amount;
                in[1 - owner] += amount;
            }
        }
    }
    AddCounterCost(lowerBound, out, kCostTransferOut);
    AddCounterCost(lowerBound, in, kCostTransferIn);
    lowerBound.ComputeTotals();
    return CannotImprove(lowerBound, best);
}

// Says whether a usage known only by its lower bound is sure to lose against the best. It follows
// IsBetterThan case by case, and a change to the ranking there has to be made here too.
bool ResourceAllocator::CannotImprove(const ResourceVector& lowerBound, const ResourceVector& best) const
{
    // Compensation delays only add to a usage: what the lower bound shows holds for the usage.
    if (!best.Valid)
        return false;
    if (lowerBound.Exceeds(g_limits, 2))
        return true;
    // A bound that fits may belong to a usage that ends the search, and a best over this limit is
    // beaten by anything within it, so both need the full count.
    if (lowerBound.Fits(g_limits) || best.Exceeds(g_limits, 2))
        return false;
    if (best.Fits(g_limits))
        return true;
    for (int p : {0, 1})
        if (best.Exceeds(g_limits, p))
            return lowerBound.Entries[R::kCycles + p] >= best.Entries[R::kCycles + p];
    return lowerBound.Entries[R::kCycles + 2] >= best.Entries[R::kCycles + 2];
}

// Assigns the pin connections again if a move could have affected them, and keeps their counters
// and cost until the next such move. It also sets the transfer marks, so it must run before the
// transfers are totalled.
void ResourceAllocator::UpdatePinConnections()
{
    Incremental& inc = *incremental_;
    if (!inc.pinDirty)
        return;
    g_io = IoCounters{};
    for (std::size_t i = 0; i < FanOutTerminals.size(); ++i) {
        const std::int32_t term = inc.fanOutTerm[i];
        // A terminal whose signal already crosses to an instance is marked as counted.
        FanOutTerminals[i]->TransferCounted =
            term >= 0 && inc.terms[static_cast<std::size_t>(term)].crossing > 0 ? 1 : 0;
    }
    // The order of the connection table is kept, since each assignment can use up DMA room or
    // fetch a channel for those after it.
    for (std::size_t i = 0; i < inc.pinConnections.size(); ++i) {
        GraphConnection& c = *inc.pinConnections[i];
        const std::int32_t s = c.SourceProcessor, d = c.DestProcessor;
        AssignConnectionProcessors(c);
        if (c.SourceProcessor != s || c.DestProcessor != d)
            inc.MarkPending(inc.pinCompensated[i]);
    }
    inc.pinIo = g_io;
    // Transfers are left out of this cost: they are combined with those of the plain connections
    // and charged together, so the shared part is paid once.
    inc.pinCost.Clear();
    for (auto [counts, cost] : {std::pair{g_io.analogInputs, kCostAnalogInput}, {g_io.analogOutputs, kCostAnalogOutput},
                                {g_io.inputFetches, kCostChannelInput}, {g_io.channelOutputs, kCostChannelOutput}})
        AddCounterCost(inc.pinCost, counts, cost);
    inc.pinDirty = false;
}

// Recounts only the arrivals affected since the last count and carries each change on to its
// readers. Positions marked over several skipped trials are settled together here.
void ResourceAllocator::ComputeArrivalDelaysIncremental()
{
    Incremental& inc = *incremental_;
    // The lowest list position comes out first, so an arrival is counted after the changed ones
    // above it and usually only once.
    std::priority_queue<std::int32_t, std::vector<std::int32_t>, std::greater<>> due;
    for (std::int32_t i : inc.pendingList) {
        const auto at = static_cast<std::size_t>(i);
        const GraphConnection* c = CompensatedConnections[at];
        // A connection moved back to where it was counted, with nothing changed upstream,
        // keeps its arrival.
        if (inc.propagated[at] || inc.countedWith[at] != std::pair{c->SourceProcessor, c->DestProcessor}) {
            inc.queued[at] = 1;
            due.push(i);
        }
        inc.pending[at] = 0;
        inc.propagated[at] = 0;
    }
    inc.pendingList.clear();
    while (!due.empty()) {
        const std::int32_t i = due.top();
        due.pop();
        // Cleared on removal, so the connection could be queued again if something it reads were
        // to change.
        inc.queued[static_cast<std::size_t>(i)] = 0;
        GraphConnection* c = CompensatedConnections[static_cast<std::size_t>(i)];
        inc.countedWith[static_cast<std::size_t>(i)] = {c->SourceProcessor, c->DestProcessor};
        const std::int32_t arrival = ArrivalAt(c->Source) + EdgeDelay(*c);
        // An unchanged arrival ends the propagation here, which keeps most of the list untouched
        // after a small move.
        if (arrival == c->ArrivalDelay)
            continue;
        c->ArrivalDelay = arrival;
        for (std::int32_t r : inc.readers[static_cast<std::size_t>(i)]) {
            if (r > i) {
                if (!inc.queued[static_cast<std::size_t>(r)]) {
                    inc.queued[static_cast<std::size_t>(r)] = 1;
                    due.push(r);
                }
            } else {
                inc.MarkPending(r);  // counted before this one: it sees the change next trial
                inc.propagated[static_cast<std::size_t>(r)] = 1;
            }
        }
    }
}

}  // namespace korvalin
