// The DSP resource model: what a placement of the primitive instances costs on each processor.
#include "config/ResourceAllocator.h"

#include "classlib/BoxDescriptorRecord.h"
#include "classlib/CPRSException.h"
#include "classlib/ConfigurationDescriptorRecord.h"
#include "classlib/PRSInfo.h"
#include "classlib/ProcessorDescriptorRecord.h"
#include "config/ConfigurationInstance.h"
#include "config/PrimitiveIds.h"
#include "config/detail/AllocationState.h"

#include <algorithm>

namespace korvalin {

namespace detail {
// State shared by the whole program: ApplyPreparation fills the limits and tables, MoveInstance
// updates the counts through each instance's CountOn pointers, and a full ComputeUsage starts g_io
// from zero. Two compiles running at once would overwrite each other's limits and counts.
ResourceVector g_limits;
PrimitiveTables g_tables;
// Primitive ids beyond the count table all share this pair, so CountOn still has something to
// point at.
std::int32_t g_strayCounts[2] = {};
IoCounters g_io;
}  // namespace detail

using namespace detail;

namespace {

using R = ResourceVector;

constexpr std::uint32_t kTwoWireBox = 773;

std::int32_t DmaLimit(int p) { return g_limits.Entries[R::kDmaCycles + p]; }

}  // namespace

ResourceVector DeviceCapacity(const BoxDescriptorRecord& box, const PRSInfo& library, std::uint16_t& processors)
{
    ResourceVector v;
    v.Clear();
    v.Entries[R::kDram] = box.GetNamedValue("DRAM");
    int p = 0;
    for (const BoxImplementationEntry* entry : box.GetImplementationEntries()) {
        // A record whose processor type the library lacks takes no slot, so the next known
        // processor moves up into it.
        const ProcessorDescriptorRecord* processor = library.FindProcessor(entry->FirstId);
        if (!processor)
            continue;
        // Further processors are counted but their capacities are not stored. With a single
        // processor the second slot keeps the zeros from Clear.
        if (p < 2) {
            for (auto [name, base] : {std::pair{"Cycles", R::kCycles}, {"DRAM Cycles", R::kDramCycles},
                                      {"DMA Cycles", R::kDmaCycles}, {"X-memory", R::kXMemory},
                                      {"Y-memory", R::kYMemory}, {"Coeffs", R::kCoeffs}})
                v.Entries[base + p] = processor->GetCapacity(name);
            if (entry->Value != 0)
                v.Entries[R::kCycles + p] = entry->Value;
        }
        ++p;
    }
    processors = static_cast<std::uint16_t>(p);
    // Valid has to be set first, because ComputeTotals returns at once on an invalid vector.
    v.Valid = 1;
    v.ComputeTotals();
    return v;
}

const ResourceVector& CompileLimits() { return g_limits; }

bool ResourceAllocator::CapturePreparation()
{
    const BoxDescriptorRecord* box =
        Device ? dynamic_cast<const BoxDescriptorRecord*>(Device->GetDeviceTypeRecord()) : nullptr;
    if (!box || !Library) {
        FailureText = "The device's type is not in the class library";
        return false;
    }
    // One more than the highest id, so that a primitive id indexes the tables directly.
    const std::size_t n = static_cast<std::size_t>(Library->GetMaxPrimitiveId()) + 1;
    prepared_.order.assign(n, -1);
    prepared_.latency.assign(n, 0);
    const ConfigurationDescriptorRecord* descriptor = Configuration ? Configuration->ConfigurationDescriptor : nullptr;
    for (std::size_t id = 0; id < n; ++id) {
        // An id the library has no primitive for keeps order -1 and latency 0: nothing uses it.
        if (descriptor) {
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
    for (auto [cost, id] : costs) {
        // Clearing first makes a primitive that the library lacks cost nothing.
        FixedCosts[cost][0].Clear();
        FixedCosts[cost][1].Clear();
        if (const PrimitiveRecord* record = Library->FindPrimitive(static_cast<std::uint16_t>(id))) {
            try {
                // Index 0 holds what every use costs and index 1 what the first use on a processor
                // adds once. AddCounterCost relies on this split.
                FixedCosts[cost][0] = EvaluatePrimitiveAmounts(*record, nullptr, nullptr, 0, 0, false);
                FixedCosts[cost][1] = EvaluatePrimitiveAmounts(*record, nullptr, nullptr, 0, 0, true);
            } catch (const CPRSException&) {
                // Failing here means PreparePrimitiveTables never reaches ApplyPreparation, so the
                // program-wide tables and limits stay as they were.
                FailureText = UnevaluablePrimitiveText(nullptr);
                return false;
            }
        }
    }
    if (box->Id == kTwoWireBox)
        FixedCosts[kCostAnalogOutput][0].Entries[R::kCycles] += 3;
    prepared_.capacity = DeviceCapacity(*box, *Library, prepared_.processors);
    return true;
}

void ResourceAllocator::ApplyPreparation()
{
    const std::size_t n = prepared_.order.size();
    g_tables.sequence.assign(n, 0);
    g_tables.order = prepared_.order;
    g_tables.latency = prepared_.latency;
    // Two counters per id, at id * 2 + processor. Refilling the vector may move its storage, so
    // AttachCounts must run again afterwards.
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

void ResourceAllocator::ReleasePrimitiveTables()
{
    g_tables = PrimitiveTables{};
    g_limits.Clear();
    // The counters these pointers refer to went away with the tables. MoveInstance skips counting,
    // and with it the shared amounts, while they are null.
    for (auto& p : Primitives)
        p->CountOn[0] = p->CountOn[1] = nullptr;
}

void ResourceAllocator::AttachCounts()
{
    for (auto& p : Primitives) {
        const auto at = static_cast<std::size_t>(p->PrimitiveId) * 2;
        for (int k = 0; k < 2; ++k)
            p->CountOn[k] = at + 1 < g_tables.counts.size() ? &g_tables.counts[at + static_cast<std::size_t>(k)]
                                                            : &g_strayCounts[k];
    }
}

// Updates RunningUsage by the difference instead of summing all instances again: the old
// processor's share is taken out first, then the new one's is added. Anything that changes an
// instance's Amounts or SharedAmounts while it is placed would leave a remainder behind, since
// removal subtracts the current values.
void ResourceAllocator::MoveInstance(PrimitiveInstance& instance, std::int32_t target)
{
    // From 0 this gives 1, and from 1 it gives 0.
    if (target == -1)
        target = 1 - instance.Processor;
    if (target == instance.Processor)
        return;
    const int pool = instance.PrimitiveId - kPrimLongDelay;
    const std::int32_t unit = IsDelayPool(instance.PrimitiveId) ? RunningUsage.Entries[R::kPoolUnitSizes + pool] : 0;
    if (instance.Processor == 0 || instance.Processor == 1) {
        const int a = instance.Processor;
        RunningUsage.AddScaled(instance.Amounts, a, -1);
        // Shared amounts are charged once per processor and primitive id. With three instances on
        // processor 0, removing two leaves the charge in place, and removing the third takes it
        // off.
        if (instance.CountOn[a] && --*instance.CountOn[a] == 0)
            RunningUsage.AddScaled(instance.SharedAmounts, a, -1);
        // Delay pool memory is counted through the pool counts, which ComputeTotals rounds up per
        // pool, so the plain DRAM entry is corrected by one unit here and the opposite way on
        // placement.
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
    instance.Processor = target;
    // Must follow the assignment above, so that the update sees the instance's new processor.
    if (incremental_)
        UpdateAdjacent(instance);
}

// Decides on which processor each end of a connection lives and counts the inputs, outputs and
// transfers this causes in g_io. Choices for banked pins depend on the counts so far, so the
// result depends on the order in which connections are visited, and g_io must be reset before a
// full pass.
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
    bool settleSource = false;
    switch (destination->Kind) {
    case kTerminalInput:
        if (!destination->Owner)
            return;
        d = destination->Owner->Processor;
        break;
    case kTerminalAnalogOutPin: ++g_io.analogOutputs[0], d = 0, c.DestIo = 1; break;
    case kTerminalChannelOutPin: ++g_io.channelOutputs[1], d = 1, c.DestIo = 1; break;
    case kTerminalBankedOutPin:
        c.DestIo = 1;
        // Banked input straight to banked output: a processor that already fetched the channel is
        // preferred, as no second fetch is needed there. With a limit of 8, 5 fetches and 2
        // outputs leave room for this output; with 3 outputs it goes to the other processor, and
        // the source is settled below.
        if (banked) {
            bool placed = false;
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
                // The channel is not fetched yet, so both ends go to the less loaded processor; a
                // tie goes to 0.
                const int p = g_io.inputFetches[1] + g_io.channelOutputs[1] < g_io.inputFetches[0] + g_io.channelOutputs[0]
                                  ? 1
                                  : 0;
                ++g_io.inputFetches[p], ++g_io.channelOutputs[p], c.SourceIo = 1, s = d = p;
            }
        } else {
            // The output stays with its source while DMA room remains, which avoids a transfer. A
            // source without a processor counts as 0.
            const int p = s == 1 ? 1 : 0;
            d = g_io.channelOutputs[p] + g_io.inputFetches[p] < DmaLimit(p) ? p : 1 - p;
            ++g_io.channelOutputs[d];
        }
        break;
    default: break;
    }
    if (banked && destination->Kind != kTerminalBankedOutPin)
        settleSource = true;
    // An existing fetch on the destination's processor is reused, then a new fetch there is tried
    // if DMA room remains, and last the other processor serves the signal at the price of a
    // transfer. SourceIo is set only when this connection causes a new fetch.
    if (settleSource) {
        const int p = d == 1 ? 1 : 0;
        if (g_io.fetched[p][ch]) {
            s = p;
        } else if (g_io.channelOutputs[p] + g_io.inputFetches[p] < DmaLimit(p)) {
            c.SourceIo = 1, g_io.fetched[p][ch] = true, ++g_io.inputFetches[p], s = p;
        } else {
            s = 1 - p;
            if (!g_io.fetched[s][ch])
                c.SourceIo = 1, g_io.fetched[s][ch] = true, ++g_io.inputFetches[s];
        }
    }
    // A source without a processor follows its destination, so no transfer is counted.
    if (s == -1)
        s = d;
    c.SourceProcessor = s;
    c.DestProcessor = d;
    if (s != d && (s == 0 || s == 1) && (d == 0 || d == 1)) {
        // A signal that leaves a processor is sent once, however many inputs use it there.
        if (!(source->Outgoing.size() > 1 && source->TransferCounted)) {
            ++g_io.transfersOut[s], ++g_io.transfersIn[d];
            source->TransferCounted = 1;
        }
    }
}

void ResourceAllocator::ComputeUsage(ResourceVector& out)
{
    if (incremental_) {
        ComputeUsageIncremental(out);
        return;
    }
    // Fetch marks and counters from the last trial would otherwise make channels look fetched and
    // processors look full.
    g_io = IoCounters{};
    out.Clear();
    out.Accumulate(RunningUsage);
    for (GraphTerminal* t : FanOutTerminals) {
        t->TransferCounted = 0;
        t->DelayTapCount = 0;
    }
    for (GraphConnection* c : ConnectionTable)
        AssignConnectionProcessors(*c);
    if (AllocationFlags & DelayCompensation) {
        ComputeArrivalDelays();
        CountCompensationDelays();
    }
    // Comes last because it turns the finished g_io counters into costs and then computes the
    // totals.
    AddConnectionCosts(out);
}

void ResourceAllocator::AddCounterCost(ResourceVector& out, const std::int32_t* counts, int cost) const
{
    for (int p = 0; p < 2; ++p) {
        const std::int32_t n = counts[p];
        if (n <= 0)
            continue;
        // Four transfers on one processor cost four times the per-use amounts plus the shared
        // amounts once.
        out.AddScaled(FixedCosts[cost][0], p, n);
        out.AddScaled(FixedCosts[cost][1], p, 1);
        if (cost == kCostLongDelay) {
            // Long delays share the pool of the long-delay primitive.
            out.Entries[R::kDram] -= n * FixedCosts[kCostLongDelay][0].Entries[R::kDram];
            // This is pool 0, the one MoveInstance uses for placed long delays, so both kinds are
            // added up before rounding.
            out.Entries[R::kPoolCounts + p] += n;
        }
    }
}

void ResourceAllocator::AddConnectionCosts(ResourceVector& out)
{
    const std::pair<const std::int32_t*, FixedCost> counters[] = {
        {g_io.transfersOut, kCostTransferOut}, {g_io.transfersIn, kCostTransferIn},
        {g_io.shortDelays, kCostShortDelay},   {g_io.longDelays, kCostLongDelay},
        {g_io.analogInputs, kCostAnalogInput}, {g_io.analogOutputs, kCostAnalogOutput},
        {g_io.inputFetches, kCostChannelInput}, {g_io.channelOutputs, kCostChannelOutput}};
    for (auto [counts, cost] : counters)
        AddCounterCost(out, counts, cost);
    // The steps above change only per-processor entries and pool counts, so the sums and pooled
    // DRAM are stale until here.
    out.ComputeTotals();
}

}  // namespace korvalin
