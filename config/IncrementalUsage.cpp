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
#include "config/ResourceAllocator.h"

#include "config/PrimitiveIds.h"
#include "config/detail/AllocationState.h"

#include <algorithm>
#include <functional>
#include <limits>
#include <unordered_map>
#include <utility>

namespace korvalin {

using namespace detail;

namespace {

using R = ResourceVector;

bool g_incrementalEnabled = true;

bool Crossing(std::int32_t s, std::int32_t d) { return s != d && (s == 0 || s == 1) && (d == 0 || d == 1); }
}  // namespace

struct ResourceAllocator::Incremental {
    struct Plain {
        GraphConnection* c = nullptr;
        // The search indices of the instances at its ends (-1 for none): the source's only when
        // the source is an instance output.
        std::int32_t source = -1;
        std::int32_t destination = -1;
        std::int32_t term = -1;  // the source terminal's entry, -1 for none
        std::int32_t compensated = -1;
        bool crossing = false;
    };
    struct Term {
        GraphTerminal* t = nullptr;
        std::int32_t owner = -1;  // the search index of its instance
        bool fanOut = false;
        bool mixed = false;  // also feeds pins: its transfer is settled at each trial
        std::int32_t crossing = 0;
        std::int32_t proc = -1, amount = 0;  // what it adds to the running sums
    };
    std::vector<Plain> plain;
    std::vector<Term> terms;
    std::vector<std::vector<std::int32_t>> adjacent;  // by the instance's SearchIndex
    std::vector<PrimitiveInstance*> indexed;
    /// By SearchIndex, the processor of each instance, kept beside the tables the search reads
    /// rather than in the instances spread over memory.
    std::vector<std::int32_t> processor;
    /// Trials whose usage without delays decides them may skip the arrival delays: only when
    /// the arrivals depend on the placement alone and delays never lower a usage.
    bool lazy = false;
    std::vector<GraphConnection*> pinConnections;
    std::vector<std::int32_t> pinCompensated;
    std::vector<std::int32_t> mixedTerms;
    std::vector<std::int32_t> fanOutTerm;
    std::int32_t transfersOut[2] = {}, transfersIn[2] = {};
    std::vector<std::vector<std::int32_t>> readers;
    std::vector<char> pending, queued, propagated;
    std::vector<std::int32_t> pendingList;
    std::vector<std::int32_t> due;
    /// The processors each arrival was last counted with.
    std::vector<std::pair<std::int32_t, std::int32_t>> countedWith;
    /// By compensated index, fixed for the search: what the connection's signal takes when
    /// its ends share a processor, when it leaves processor 1 for another, and when it
    /// crosses otherwise.
    struct EdgeDelays {
        std::int32_t same = 0, fromOne = 0, crossing = 0;
    };
    std::vector<EdgeDelays> edgeDelays;
    /// By compensated index, the connections its source's arrival is read from
    /// (feeds[feedStart[i]] up to feeds[feedStart[i + 1]]); a source with its own incoming
    /// connection takes that arrival as it is, an instance output the latest of its inputs'
    /// and at least 0.
    std::vector<std::int32_t> feedStart;
    std::vector<const GraphConnection*> feeds;
    std::vector<char> ownFeed;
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
    /// What every lower bound of a move starts from until the next move or pin assignment:
    /// the running usage with the pin cost, and the transfer totals.
    bool peekBaseValid = false;
    ResourceVector peekBase;
    std::int32_t peekOut[2] = {}, peekIn[2] = {};
    /// The lower bound of the move about to be tried was counted, and left it open.
    bool boundOpen = false;

    /// What ArrivalAt(c.Source) + EdgeDelay(c) gives for compensated connection i.
    std::int32_t Arrival(std::size_t i, const GraphConnection& c) const
    {
        const auto* feed = feeds.data() + feedStart[i];
        const auto* end = feeds.data() + feedStart[i + 1];
        std::int32_t arrival = 0;
        if (ownFeed[i])
            arrival = (*feed)->ArrivalDelay;
        else
            for (; feed != end; ++feed)
                arrival = std::max(arrival, (*feed)->ArrivalDelay);
        const EdgeDelays& e = edgeDelays[i];
        const std::int32_t s = c.SourceProcessor, d = c.DestProcessor;
        return arrival + (s == d ? e.same : s == 1 ? e.fromOne : e.crossing);
    }
    void MarkPending(std::int32_t i)
    {
        if (i >= 0 && !pending[static_cast<std::size_t>(i)]) {
            pending[static_cast<std::size_t>(i)] = 1;
            pendingList.push_back(i);
        }
    }
    void Contribute(Term& term, int sign)
    {
        if (term.proc < 0)
            return;
        transfersOut[term.proc] += sign * term.amount;
        transfersIn[1 - term.proc] += sign * term.amount;
    }
    void Recount(Term& term)
    {
        if (term.mixed)
            return;
        Contribute(term, -1);
        const std::int32_t p = processor[static_cast<std::size_t>(term.owner)];
        term.proc = p == 0 || p == 1 ? p : -1;
        term.amount = term.fanOut ? std::min(term.crossing, 1) : term.crossing;
        Contribute(term, 1);
    }
    // Processors of a connection between instances; false when it has no destination instance
    // (a full count leaves such a connection alone).
    bool Assign(const Plain& plain) const
    {
        if (plain.destination < 0)
            return false;
        const std::int32_t d = processor[static_cast<std::size_t>(plain.destination)];
        std::int32_t s = plain.source >= 0 ? processor[static_cast<std::size_t>(plain.source)] : -1;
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
    auto indexOf = [&inc](PrimitiveInstance* q) {
        if (q->SearchIndex < 0 || static_cast<std::size_t>(q->SearchIndex) >= inc->indexed.size() ||
            inc->indexed[static_cast<std::size_t>(q->SearchIndex)] != q) {
            q->SearchIndex = static_cast<std::int32_t>(inc->indexed.size());
            inc->indexed.push_back(q);
            inc->adjacent.emplace_back();
        }
        return q->SearchIndex;
    };
    auto adjacentOf = [&inc, &indexOf](PrimitiveInstance* q) -> std::vector<std::int32_t>& {
        return inc->adjacent[static_cast<std::size_t>(indexOf(q))];
    };
    for (GraphConnection* c : ConnectionTable) {
        if (isPinSource(c->Source) || c->Destination->Kind != kTerminalInput) {
            inc->pinConnections.push_back(c);
            inc->pinCompensated.push_back(compensatedIndex(c));
            continue;
        }
        Incremental::Plain plain;
        plain.c = c;
        if (c->Source->Kind == kTerminalOutput && c->Source->Owner)
            plain.source = indexOf(c->Source->Owner);
        if (c->Destination->Owner)
            plain.destination = indexOf(c->Destination->Owner);
        plain.compensated = compensatedIndex(c);
        if (c->Source->Kind == kTerminalOutput && c->Source->Owner) {
            auto [it, added] = termAt.try_emplace(c->Source, static_cast<std::int32_t>(inc->terms.size()));
            if (added) {
                Incremental::Term term;
                term.t = c->Source;
                term.owner = plain.source;
                term.fanOut = c->Source->Outgoing.size() > 1;
                inc->terms.push_back(term);
            }
            plain.term = it->second;
            adjacentOf(c->Source->Owner).push_back(static_cast<std::int32_t>(inc->plain.size()));
        }
        if (c->Destination->Owner && c->Destination->Owner != c->Source->Owner)
            adjacentOf(c->Destination->Owner).push_back(static_cast<std::int32_t>(inc->plain.size()));
        inc->plain.push_back(plain);
    }
    for (GraphConnection* c : inc->pinConnections)
        for (GraphTerminal* end : {c->Source, c->Destination})
            if (end->Owner) {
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
    for (const GraphTerminal* t : FanOutTerminals) {
        const auto it = termAt.find(t);
        inc->fanOutTerm.push_back(it == termAt.end() ? -1 : it->second);
    }
    // Who reads whose arrival: a connection leaving an instance reads the arrivals at its inputs.
    const std::size_t n = CompensatedConnections.size();
    inc->readers.assign(n, {});
    for (std::size_t j = 0; j < n; ++j) {
        const GraphTerminal* source = CompensatedConnections[j]->Source;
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
        bool peekable = !inc->pinAdjacent[k];
        for (std::int32_t i : inc->adjacent[k]) {
            const std::int32_t term = inc->plain[static_cast<std::size_t>(i)].term;
            peekable = peekable && (term < 0 || !inc->terms[static_cast<std::size_t>(term)].mixed);
        }
        inc->peekable[k] = peekable ? 1 : 0;
    }
    inc->lazy = true;
    for (std::size_t i = 0; i < n; ++i)
        for (std::int32_t r : inc->readers[i])
            inc->lazy = inc->lazy && static_cast<std::size_t>(r) > i;
    for (FixedCost cost : {kCostShortDelay, kCostLongDelay})
        for (const ResourceVector& v : FixedCosts[cost])
            for (int base : {R::kCycles, R::kXMemory, R::kYMemory, R::kDmaCycles, R::kDramCycles, R::kDram})
                inc->lazy = inc->lazy && v.Entries[base] >= 0;
    inc->edgeDelays.reserve(n);
    inc->feedStart.reserve(n + 1);
    inc->ownFeed.reserve(n);
    for (const GraphConnection* c : CompensatedConnections) {
        inc->edgeDelays.push_back({EdgeDelayBetween(*c, 0, 0), EdgeDelayBetween(*c, 1, 0), EdgeDelayBetween(*c, 0, 1)});
        inc->feedStart.push_back(static_cast<std::int32_t>(inc->feeds.size()));
        const GraphTerminal* source = c->Source;
        inc->ownFeed.push_back(source->Incoming ? 1 : 0);
        if (source->Incoming)
            inc->feeds.push_back(source->Incoming);
        else if (IsOutputClass(source->Kind) && source->Owner)
            for (const auto& in : source->Owner->Inputs)
                if (in->Incoming)
                    inc->feeds.push_back(in->Incoming);
    }
    inc->feedStart.push_back(static_cast<std::int32_t>(inc->feeds.size()));
    inc->pending.assign(n, 0);
    inc->queued.assign(n, 0);
    inc->propagated.assign(n, 0);
    inc->countedWith.assign(n, {std::numeric_limits<std::int32_t>::min(), 0});
    for (std::size_t i = 0; i < n; ++i)
        inc->MarkPending(static_cast<std::int32_t>(i));
    inc->processor.reserve(inc->indexed.size());
    for (const PrimitiveInstance* q : inc->indexed)
        inc->processor.push_back(q->Processor);
    for (auto& plain : inc->plain) {
        if (!inc->Assign(plain))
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
    if (incremental_)
        for (PrimitiveInstance* q : incremental_->indexed)
            q->SearchIndex = -1;
    incremental_.reset();
}

void ResourceAllocator::UpdateAdjacent(PrimitiveInstance& instance)
{
    Incremental& inc = *incremental_;
    inc.peekBaseValid = false;
    const auto at = static_cast<std::size_t>(instance.SearchIndex);
    if (instance.SearchIndex < 0 || at >= inc.indexed.size() || inc.indexed[at] != &instance)
        return;
    inc.processor[at] = instance.Processor;
    if (inc.pinAdjacent[at])
        inc.pinDirty = true;
    std::int32_t touched[64];
    std::size_t count = 0;
    std::vector<std::int32_t> more;
    for (std::int32_t i : inc.adjacent[at]) {
        Incremental::Plain& plain = inc.plain[static_cast<std::size_t>(i)];
        GraphConnection& c = *plain.c;
        const std::int32_t s = c.SourceProcessor, d = c.DestProcessor;
        if (!inc.Assign(plain))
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
            if (term.mixed && crossed != (term.crossing > 0))
                inc.pinDirty = true;
        }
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
    UpdatePinConnections();
    CompleteUsage(out);
}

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
        for (GraphTerminal* t : FanOutTerminals)
            t->DelayTapCount = 0;
        CountCompensationDelays();
    }
    out.Clear();
    out.Accumulate(RunningUsage);
    AddConnectionCosts(out);
}

void ResourceAllocator::TransferTotals(std::int32_t* out, std::int32_t* in) const
{
    const Incremental& inc = *incremental_;
    for (int p = 0; p < 2; ++p) {
        out[p] = inc.pinIo.transfersOut[p] + inc.transfersOut[p];
        in[p] = inc.pinIo.transfersIn[p] + inc.transfersIn[p];
    }
    for (std::int32_t k : inc.mixedTerms) {
        const Incremental::Term& term = inc.terms[static_cast<std::size_t>(k)];
        const std::int32_t p = inc.processor[static_cast<std::size_t>(term.owner)];
        if (term.crossing > 0 && (p == 0 || p == 1)) {
            ++out[p];
            ++in[1 - p];
        }
    }
}

bool ResourceAllocator::TrialUsage(const ResourceVector& best, ResourceVector& u)
{
    if (!incremental_) {
        ComputeUsage(u);
        return true;
    }
    UpdatePinConnections();
    Incremental& inc = *incremental_;
    const bool boundOpen = std::exchange(inc.boundOpen, false);
    if ((AllocationFlags & DelayCompensation) && inc.lazy && !boundOpen) {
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
    inc.boundOpen = false;
    if (!inc.lazy || !(AllocationFlags & DelayCompensation) || inc.pinDirty || IsDelayPool(x.PrimitiveId))
        return false;
    const std::int32_t a = x.Processor;
    if (a != 0 && a != 1)
        return false;
    const std::int32_t b = 1 - a;
    const auto at = static_cast<std::size_t>(x.SearchIndex);
    const bool indexed = x.SearchIndex >= 0 && at < inc.indexed.size() && inc.indexed[at] == &x;
    if (indexed && !inc.peekable[at])
        return false;
    if (!inc.peekBaseValid) {
        inc.peekBase.Clear();
        inc.peekBase.Accumulate(RunningUsage);
        AddPinCost(inc.peekBase);
        TransferTotals(inc.peekOut, inc.peekIn);
        inc.peekBaseValid = true;
    }
    ResourceVector lowerBound = inc.peekBase;
    lowerBound.AddScaled(x.Amounts, a, -1);
    if (x.CountOn[a] && *x.CountOn[a] == 1)
        lowerBound.AddScaled(x.SharedAmounts, a, -1);
    lowerBound.AddScaled(x.Amounts, b, 1);
    if (x.CountOn[b] && *x.CountOn[b] == 0)
        lowerBound.AddScaled(x.SharedAmounts, b, 1);
    std::int32_t out[2] = {inc.peekOut[0], inc.peekOut[1]}, in[2] = {inc.peekIn[0], inc.peekIn[1]};
    if (indexed) {
        // The terminals whose crossings or owner the move changes, with their new crossings.
        // Filled as found: left uninitialised, as zeroing it costs more than the count.
        struct Change {
            std::int32_t term, crossing;
        } changed[32];
        std::size_t count = 0;
        for (std::int32_t i : inc.adjacent[at]) {
            const Incremental::Plain& plain = inc.plain[static_cast<std::size_t>(i)];
            if (plain.destination < 0 || plain.term < 0)
                continue;
            const auto processorAfter = [&](std::int32_t q) {
                return q == x.SearchIndex ? b : inc.processor[static_cast<std::size_t>(q)];
            };
            const std::int32_t d = processorAfter(plain.destination);
            std::int32_t s = plain.source >= 0 ? processorAfter(plain.source) : -1;
            if (s == -1)
                s = d;
            const std::int32_t delta = (Crossing(s, d) ? 1 : 0) - (plain.crossing ? 1 : 0);
            std::size_t k = 0;
            while (k < count && changed[k].term != plain.term)
                ++k;
            if (k == count) {
                if (count == std::size(changed))
                    return false;  // too many to count here: the move is made
                changed[count++] = {plain.term, inc.terms[static_cast<std::size_t>(plain.term)].crossing};
            }
            changed[k].crossing += delta;
        }
        for (std::size_t k = 0; k < count; ++k) {
            const Incremental::Term& term = inc.terms[static_cast<std::size_t>(changed[k].term)];
            if (term.proc >= 0) {
                out[term.proc] -= term.amount;
                in[1 - term.proc] -= term.amount;
            }
            const std::int32_t owner = term.owner == x.SearchIndex ? b : inc.processor[static_cast<std::size_t>(term.owner)];
            const std::int32_t amount = term.fanOut ? std::min(changed[k].crossing, 1) : changed[k].crossing;
            if (owner == 0 || owner == 1) {
                out[owner] += amount;
                in[1 - owner] += amount;
            }
        }
    }
    AddCounterCost(lowerBound, out, kCostTransferOut);
    AddCounterCost(lowerBound, in, kCostTransferIn);
    lowerBound.ComputeTotals();
    // A move whose bound is open is tried next: its trial need not count the bound again.
    inc.boundOpen = !CannotImprove(lowerBound, best);
    return !inc.boundOpen;
}

bool ResourceAllocator::CannotImprove(const ResourceVector& lowerBound, const ResourceVector& best) const
{
    // Compensation delays only add to a usage: what the lower bound shows holds for the usage.
    if (!best.Valid)
        return false;
    if (lowerBound.Exceeds(g_limits, 2))
        return true;
    if (lowerBound.Fits(g_limits) || best.Exceeds(g_limits, 2))
        return false;
    if (best.Fits(g_limits))
        return true;
    for (int p : {0, 1})
        if (best.Exceeds(g_limits, p))
            return lowerBound.Entries[R::kCycles + p] >= best.Entries[R::kCycles + p];
    return lowerBound.Entries[R::kCycles + 2] >= best.Entries[R::kCycles + 2];
}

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
    for (std::size_t i = 0; i < inc.pinConnections.size(); ++i) {
        GraphConnection& c = *inc.pinConnections[i];
        const std::int32_t s = c.SourceProcessor, d = c.DestProcessor;
        AssignConnectionProcessors(c);
        if (c.SourceProcessor != s || c.DestProcessor != d)
            inc.MarkPending(inc.pinCompensated[i]);
    }
    inc.pinIo = g_io;
    inc.pinCost.Clear();
    for (auto [counts, cost] : {std::pair{g_io.analogInputs, kCostAnalogInput}, {g_io.analogOutputs, kCostAnalogOutput},
                                {g_io.inputFetches, kCostChannelInput}, {g_io.channelOutputs, kCostChannelOutput}})
        AddCounterCost(inc.pinCost, counts, cost);
    inc.pinDirty = false;
    inc.peekBaseValid = false;
}

void ResourceAllocator::ComputeArrivalDelaysIncremental()
{
    Incremental& inc = *incremental_;
    // The connections to count, lowest index first (a heap kept in the search's own storage).
    std::vector<std::int32_t>& due = inc.due;
    const auto push = [&due](std::int32_t i) {
        due.push_back(i);
        std::push_heap(due.begin(), due.end(), std::greater<>());
    };
    for (std::int32_t i : inc.pendingList) {
        const auto at = static_cast<std::size_t>(i);
        const GraphConnection* c = CompensatedConnections[at];
        // A connection moved back to where it was counted, with nothing changed upstream,
        // keeps its arrival.
        if (inc.propagated[at] || inc.countedWith[at] != std::pair{c->SourceProcessor, c->DestProcessor}) {
            inc.queued[at] = 1;
            push(i);
        }
        inc.pending[at] = 0;
        inc.propagated[at] = 0;
    }
    inc.pendingList.clear();
    while (!due.empty()) {
        std::pop_heap(due.begin(), due.end(), std::greater<>());
        const std::int32_t i = due.back();
        due.pop_back();
        inc.queued[static_cast<std::size_t>(i)] = 0;
        GraphConnection* c = CompensatedConnections[static_cast<std::size_t>(i)];
        inc.countedWith[static_cast<std::size_t>(i)] = {c->SourceProcessor, c->DestProcessor};
        const std::int32_t arrival = inc.Arrival(static_cast<std::size_t>(i), *c);
        if (arrival == c->ArrivalDelay)
            continue;
        c->ArrivalDelay = arrival;
        for (std::int32_t r : inc.readers[static_cast<std::size_t>(i)]) {
            if (r > i) {
                if (!inc.queued[static_cast<std::size_t>(r)]) {
                    inc.queued[static_cast<std::size_t>(r)] = 1;
                    push(r);
                }
            } else {
                inc.MarkPending(r);  // counted before this one: it sees the change next trial
                inc.propagated[static_cast<std::size_t>(r)] = 1;
            }
        }
    }
}

}  // namespace korvalin
