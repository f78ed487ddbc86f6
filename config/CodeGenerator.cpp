// The last compile stage: the frame order of each processor, the Y, X and DRAM layout, the
// banked channel routing and the compiled image.
#include "config/CodeGenerator.h"

#include "classlib/CPRSException.h"
#include "classlib/ClassDescriptor.h"
#include "classlib/PRSInfo.h"
#include "classlib/PrimitiveRecord.h"
#include "config/ConfigurationInstance.h"
#include "config/ConfigurationLayout.h"
#include "config/PrimitiveIds.h"
#include "config/ProcessingObjectInstance.h"
#include "model/ByteOrderArchive.h"
#include "model/TextHelpers.h"
#include "platform/File.h"

#include <algorithm>
#include <limits>
#include <map>

namespace korvalin {

namespace {

using R = ResourceVector;

// Stands in YBlockBase and XStateBase for an instance that has no words of its own there, because
// 0 is a valid base.
constexpr std::int32_t kNone = 0xFFFF;
constexpr std::int32_t kFormat = 8;
constexpr std::int32_t kListedOutput = 3;
constexpr std::int32_t kFirstAnalogInAddress = 2016;
constexpr std::int32_t kFirstAnalogOutAddress = 2032;
constexpr std::int32_t kFirstBankedInAddress = 1792;
constexpr std::int32_t kFirstBankedOutAddress = 1920;
constexpr std::int32_t kDramStart = 64;
// Lies between the two kinds of routed values: fetch positions, which stay below kBankedChannels,
// and outputs, which start at 64.
constexpr std::int16_t kUnrouted = 63;
// The highest address a memory set can carry: the "MS" section marks runs with bit 15.
constexpr std::int32_t kMaxSetAddress = 0x7FFF;

bool IsInputPrimitive(std::int32_t id) { return id == kPrimAnalogIn || id == kPrimChannelIn; }
bool IsOutputPrimitive(std::int32_t id) { return id == kPrimAnalogOut || id == kPrimChannelOut; }


// Keeps the low 16 bits, so the -1 of an empty table entry is written as 0xFFFF.
void WriteShort(ByteOrderArchive& ar, std::int32_t value) { ar.WriteShort(static_cast<std::uint16_t>(value)); }
void WriteLong(ByteOrderArchive& ar, std::int64_t value) { ar.WriteLong(static_cast<std::uint32_t>(value)); }

// The words the compiler itself writes just below a primitive's shared area: the delay pool's
// pointer, mask and pointer, the transfer block pointer, the fixed X words. They are reserved
// even when the library declares less shared memory, so that no other word is overwritten.
std::int32_t ReservedY(std::int32_t id)
{
    // The three words end up at YTerminalBase - 3 to - 1 of the first instance and are filled when
    // WriteProgramSections places the pools. The single transfer word is at YTerminalBase - 1.
    if (id >= kPrimLongDelay && id <= 6)
        return 3;
    return id == kPrimTransferOut || id == kPrimTransferIn ? 1 : 0;
}
// The fixed words lie below the count word of the order, which itself sits just below the first
// coefficient. If sync starts its order at x = 10, the two reserved words are 10 and 11, the count
// is at 12 and the coefficients begin at 13, so the fixed words are at XCoefficientBase - 3 and -
// 2.
std::int32_t ReservedX(std::int32_t id)
{
    if (id == kPrimSync)
        return 2;
    return id == kPrimInputConditioning || id == kPrimBankSelect ? 1 : 0;
}

// The pin feeding an input primitive, or null.
const GraphTerminal* FeedingPin(const PrimitiveInstance& q)
{
    // A terminal without an owner is a pin; one with an owner belongs to another primitive, and
    // then there is no feeding pin. Only the first input is looked at.
    if (q.Inputs.empty() || !q.Inputs.front()->Incoming)
        return nullptr;
    const GraphTerminal* source = q.Inputs.front()->Incoming->Source;
    return source->Owner ? nullptr : source;
}

// The pin an output primitive feeds, or null.
const GraphTerminal* FedPin(const PrimitiveInstance& q)
{
    if (q.Outputs.empty() || q.Outputs.front()->Outgoing.empty())
        return nullptr;
    const GraphTerminal* destination = q.Outputs.front()->Outgoing.front()->Destination;
    return destination->Owner ? nullptr : destination;
}

// Gives -1 when the instance is not fed by a banked pin; callers must test for that before using
// the result as an index.
std::int32_t BankedChannelIn(const PrimitiveInstance& q)
{
    const GraphTerminal* pin = FeedingPin(q);
    return pin && pin->Kind == kTerminalBankedInPin ? pin->Number : -1;
}

std::int32_t BankedChannelOut(const PrimitiveInstance& q)
{
    const GraphTerminal* pin = FedPin(q);
    return pin && pin->Kind == kTerminalBankedOutPin ? pin->Number : -1;
}

// The coefficient words an instance takes: its "Coeffs", or its "X-memory" without them.
std::int32_t CoefficientWords(const PrimitiveInstance& q)
{
    const std::int32_t coeffs = q.Amounts.Entries[R::kCoeffs];
    return coeffs != 0 ? coeffs : q.Amounts.Entries[R::kXMemory];
}

void SetLocation(GraphTerminal& t, std::int32_t processor, std::int32_t address)
{
    // The processor takes the top 8 bits and the address the low 24, so address 5 on processor 1
    // becomes 0x01000005.
    const std::uint32_t word =
        (static_cast<std::uint32_t>(processor) << 24) | (static_cast<std::uint32_t>(address) & 0xFFFFFFu);
    for (CCFGSignalTag* wire : t.LayoutWires)
        wire->SignalLocation = word;
}

// The terminals of an instance by number, inputs and outputs together, up to the first gap.
std::vector<GraphTerminal*> TerminalsByNumber(const PrimitiveInstance& q)
{
    // The numbers are expected to run from 0 without gaps over inputs and outputs. Three terminals
    // numbered 0, 1 and 3 give a list of two: 3 lies outside the three slots, and slot 2 stays
    // null and ends the list. Terminals left out this way get no Y word in LayoutY.
    std::vector<GraphTerminal*> byNumber(q.Inputs.size() + q.Outputs.size(), nullptr);
    for (const auto* list : {&q.Inputs, &q.Outputs})
        for (const auto& t : *list)
            if (t->Number >= 0 && static_cast<std::size_t>(t->Number) < byNumber.size())
                byNumber[static_cast<std::size_t>(t->Number)] = t.get();
    const auto gap = std::find(byNumber.begin(), byNumber.end(), nullptr);
    byNumber.erase(gap, byNumber.end());
    return byNumber;
}

// Sorts the instances of one primitive among the slots they already hold, so the rest of the frame
// order does not move. With channels 3 and 1 in the schedule A, c3, B, c1, the result is A, c1, B,
// c3.
template <class Less>
void SortInPlace(std::vector<PrimitiveInstance*>& schedule, std::int32_t id, Less less)
{
    std::vector<std::size_t> at;
    std::vector<PrimitiveInstance*> items;
    for (std::size_t i = 0; i < schedule.size(); ++i)
        if (schedule[i]->PrimitiveId == id) {
            at.push_back(i);
            items.push_back(schedule[i]);
        }
    std::stable_sort(items.begin(), items.end(), less);
    for (std::size_t i = 0; i < at.size(); ++i)
        schedule[at[i]] = items[i];
}

std::int32_t CountOf(const std::vector<PrimitiveInstance*>& schedule, std::int32_t id)
{
    return static_cast<std::int32_t>(
        std::count_if(schedule.begin(), schedule.end(), [id](const PrimitiveInstance* q) { return q->PrimitiveId == id; }));
}

PrimitiveInstance* FirstOf(const std::vector<PrimitiveInstance*>& schedule, std::int32_t id)
{
    for (PrimitiveInstance* q : schedule)
        if (q->PrimitiveId == id)
            return q;
    return nullptr;
}

}  // namespace

// Joins neighbours in the list greedily and never reorders them, because the output table refers
// to outputs by their place in this list. Single addresses 10, 12, 14 first become start 10, count
// 2, step 2 and then count 3. A repeated or falling address gives a step below 1 and therefore
// starts a new run.
std::vector<OutputRun> MergeOutputRuns(const std::vector<OutputRun>& runs)
{
    auto merge = [](const OutputRun& a, const OutputRun& b, OutputRun& out) {
        if (a.Count == 1 && b.Count == 1)
            out = {a.Start, 2, b.Start - a.Start};
        else if (b.Count == 1 && b.Start == a.Start + a.Count * a.Step)
            out = {a.Start, a.Count + 1, a.Step};
        else if (a.Count == 1 && b.Start == a.Start + b.Step)
            out = {a.Start, b.Count + 1, b.Step};
        else if (a.Step == b.Step && b.Start == a.Start + a.Count * a.Step)
            out = {a.Start, a.Count + b.Count, a.Step};
        else
            return false;
        // What the run word cannot hold stays a run of its own.
        return out.Step >= 1 && out.Step <= kMaxRunStep && out.Count <= kMaxRunCount;
    };
    std::vector<OutputRun> merged;
    for (const OutputRun& run : runs) {
        // merge may write to joined even when it refuses, so the value is used only after it
        // returns true.
        OutputRun joined;
        if (!merged.empty() && merge(merged.back(), run, joined))
            merged.back() = joined;
        else
            merged.push_back(run);
    }
    return merged;
}

// The count takes the low 8 bits, the step less one the next 4, and the start everything from bit
// 12. Start 10, count 3, step 2 gives 40960 + 256 + 3 = 0xA103. The fields stay apart only while
// the count is below 256 and the step at most 16.
std::uint32_t PackOutputRun(const OutputRun& run)
{
    return static_cast<std::uint32_t>(run.Count) + static_cast<std::uint32_t>(run.Start) * 4096u +
           static_cast<std::uint32_t>(run.Step - 1) * 256u;
}

void WriteImageName(ByteOrderArchive& ar, const std::string& name)
{
    const std::size_t length = std::min<std::size_t>(name.size(), 0xFFF0);
    // Rounds to an even size that leaves room for at least one zero byte: a name of 3 takes 4
    // bytes, a name of 4 takes 6. The cap on the length keeps the size within its 16-bit word.
    const std::size_t h = (length + 2) & ~std::size_t{1};
    WriteShort(ar, static_cast<std::int32_t>(h));
    std::string bytes = name.substr(0, length);
    ClearHighBits(bytes);
    bytes.resize(h, '\0');
    ar.Write(bytes.data(), bytes.size());
}

// Writes the sets grouped by processor, then space, with neighbouring addresses packed into runs.
// Addresses 5, 6, 7 and 9 become 0x8005, the count 3 and three values, then 9 and one value.
// Addresses must not exceed kMaxSetAddress, or they would be mistaken for runs;
// WriteProgramSections checks this before calling.
void WriteMemorySection(ByteOrderArchive& ar, std::vector<MemorySet> sets)
{
    // The grouping loops below depend on this order. The sort is stable, so two sets for the same
    // address keep the order in which they were added; they do not form a run, and the later one
    // is written last.
    std::stable_sort(sets.begin(), sets.end(), [](const MemorySet& a, const MemorySet& b) {
        if (a.Processor != b.Processor)
            return a.Processor < b.Processor;
        if (a.Space != b.Space)
            return a.Space < b.Space;
        return a.Address < b.Address;
    });
    WriteTag(ar, "MS");
    ArchiveSection section;
    section.Begin(ar);
    std::uint16_t processors = 0;
    ArchiveCount processorCount;
    processorCount.Begin(ar, processors);
    for (std::size_t i = 0; i < sets.size();) {
        const std::int32_t p = sets[i].Processor;
        ++processors;
        WriteShort(ar, p);
        std::uint16_t spaces = 0;
        ArchiveCount spaceCount;
        spaceCount.Begin(ar, spaces);
        while (i < sets.size() && sets[i].Processor == p) {
            const std::int32_t space = sets[i].Space;
            ++spaces;
            WriteShort(ar, space);
            std::uint16_t items = 0;
            ArchiveCount itemCount;
            itemCount.Begin(ar, items);
            // Keeps a run from crossing into the next space or processor, even where the addresses
            // happen to continue.
            auto inGroup = [&](std::size_t k) {
                return k < sets.size() && sets[k].Processor == p && sets[k].Space == space;
            };
            while (inGroup(i)) {
                ++items;
                std::size_t end = i + 1;
                while (inGroup(end) && sets[end].Address == sets[end - 1].Address + 1)
                    ++end;
                if (end - i > 1) {
                    WriteShort(ar, sets[i].Address + 0x8000);
                    WriteShort(ar, static_cast<std::int32_t>(end - i));
                    for (std::size_t k = i; k < end; ++k)
                        WriteLong(ar, sets[k].Value);
                } else {
                    WriteShort(ar, sets[i].Address);
                    WriteLong(ar, sets[i].Value);
                }
                // Moves past the whole run; i is shared by all three loops, so each outer loop
                // resumes at the first set not yet written.
                i = end;
            }
            itemCount.End();
        }
        spaceCount.End();
    }
    processorCount.End();
    section.End();
}

void CodeGenerator::AddMemorySet(std::int32_t processor, std::int32_t space, std::int32_t address, std::int32_t value)
{
    // The address is not checked here; WriteProgramSections tests the whole list once it is
    // complete.
    MemorySets.push_back({processor, space, address, value});
}

void CodeGenerator::ResetGenerator()
{
    Schedule[0].clear();
    Schedule[1].clear();
    MeteringInstance[0] = MeteringInstance[1] = nullptr;
    MemorySets.clear();
    ProgramImage.clear();
    DeviceImage.clear();
    pairs_.clear();
    DramExhausted = false;
}

// The device section comes first although it is generated last.
std::vector<std::uint8_t> CodeGenerator::CompiledImage() const
{
    std::vector<std::uint8_t> image = DeviceImage;
    image.insert(image.end(), ProgramImage.begin(), ProgramImage.end());
    return image;
}

std::int32_t CodeGenerator::OrderOf(std::int32_t id) const
{
    return id >= 0 && static_cast<std::size_t>(id) < PrimitiveOrder.size() ? PrimitiveOrder[static_cast<std::size_t>(id)]
                                                                           : -1;
}

// Turns the PrimitiveOrder table round, from position by id to ids by position. With the table {1,
// 0, -1, 1} the result is 1, 0, 3: id 1 at position 0, then ids 0 and 3 sharing position 1. The
// search ends at the first position nobody holds, so ids beyond a gap, like those with -1, are
// left out.
std::vector<std::int32_t> CodeGenerator::ConfigurationOrderIds() const
{
    std::vector<std::int32_t> ids;
    for (std::int32_t position = 0;; ++position) {
        bool any = false;
        for (std::size_t id = 0; id < PrimitiveOrder.size(); ++id)
            if (PrimitiveOrder[id] == position) {
                ids.push_back(static_cast<std::int32_t>(id));
                any = true;
            }
        if (!any)
            return ids;
    }
}

// Gives 0 without a library or without a record for the primitive. A CPRSException raised during
// the evaluation is caught in Generate.
std::int32_t CodeGenerator::SharedAmount(std::int32_t id, const char* name) const
{
    const PrimitiveRecord* record = Library ? Library->FindPrimitive(static_cast<std::uint16_t>(id)) : nullptr;
    return record ? record->EvaluateSharedResource(name, nullptr, nullptr, 0, 0) : 0;
}

// Schedules the instances, writes the program sections and then the device section. That order
// matters: the program sections run LayoutY and LayoutX, which assign the addresses and
// coefficient bases that the device section stores. False comes with the reason in FailureText for
// the failures found here.
bool CodeGenerator::Generate(std::uint32_t flags)
{
    ResetGenerator();
    GeneratorFlags = flags;
    // Without extracted pass-throughs (metered banked devices) no output is routed straight
    // from an input: what nothing drives stays unrouted.
    if ((flags & BankedChannels) && (flags & DynamicMetering))
        std::fill(std::begin(PassThrough), std::end(PassThrough), kUnrouted);
    try {
        if (!ScheduleInstances())
            return false;
        // Every instance must have its place in the frame, or its words would land on another's.
        const std::vector<std::int32_t> ids = ConfigurationOrderIds();
        for (const auto& schedule : Schedule)
            for (const PrimitiveInstance* q : schedule)
                if (std::find(ids.begin(), ids.end(), q->PrimitiveId) == ids.end()) {
                    FailureText = "The configuration type has no place for primitive " + std::to_string(q->PrimitiveId);
                    return false;
                }
        platform::MemFile program;
        {
            ByteOrderArchive ar(program, platform::Archive::Mode::Store, 4096);
            ar.SetSwap(true);
            if (!WriteProgramSections(ar))
                return false;
            ar.Close();
        }
        platform::MemFile device;
        {
            ByteOrderArchive ar(device, platform::Archive::Mode::Store, 4096);
            ar.SetSwap(true);
            WriteDeviceSection(ar);
            ar.Close();
        }
        // Both images are taken only after both sections are complete, so a failure before this
        // point leaves them empty as ResetGenerator made them.
        ProgramImage = program.Detach();
        DeviceImage = device.Detach();
    } catch (const CPRSException&) {
        FailureText = "The class library cannot evaluate the shared memory of a primitive";
        ProgramImage.clear();
        return false;
    }
    return true;
}

// Fixes the final frame order of both processors. Compiler-made instances are added first so that
// they are numbered too; then come the sequence numbers, the exchange for upstream order, the
// sort, and last the banked numbering, which only moves channel primitives among their own slots.
bool CodeGenerator::ScheduleInstances()
{
    for (auto& q : Primitives)
        Schedule[q->Processor == 1 ? 1 : 0].push_back(q.get());
    // Pin 0 of the silence kind feeds the added instances; without such a pin they stay
    // unconnected and LayoutY gives their input the source address 0.
    GraphTerminal* silence = nullptr;
    for (auto& pin : Pins)
        if (pin->Kind == kTerminalSilence && pin->Number == 0)
            silence = pin.get();
    // A compiler-made instance on p, fed by silence.
    auto addInstance = [this, silence](std::int32_t id, int p) -> PrimitiveInstance* {
        const PrimitiveRecord* record = Library ? Library->FindPrimitive(static_cast<std::uint16_t>(id)) : nullptr;
        if (!record) {
            FailureText = "The class library has no primitive " + std::to_string(id);
            return nullptr;
        }
        PrimitiveInstance* q = MakePrimitiveInstance(*record, nullptr, 0, 0);
        if (!q)
            return nullptr;
        q->Processor = p;
        q->Order = OrderOf(id);
        if (silence && !q->Inputs.empty())
            MakeConnection(silence, q->Inputs.front().get(), 1);
        Schedule[p].push_back(q);
        return q;
    };
    if (GeneratorFlags & DynamicMetering)
        for (int p = 0; p < 2; ++p) {
            PrimitiveInstance* meter = addInstance(kPrimMetering, p);
            if (!meter)
                return false;
            meter->ParameterWords.push_back(0x02155551);
            meter->ParameterWords.push_back(0x00008888);
            MeteringInstance[p] = meter;
        }
    // Input conditioning runs in pairs.
    for (int p = 0; p < 2; ++p)
        if (CountOf(Schedule[p], kPrimInputConditioning) % 2 == 1 && !addInstance(kPrimInputConditioning, p))
            return false;
    for (auto& schedule : Schedule) {
        // The counter belongs to the order, not to the primitive, so different primitives that
        // share an order are numbered in one series from 0.
        std::map<std::int32_t, std::int32_t> counters;
        for (PrimitiveInstance* q : schedule)
            if (q->PrimitiveId != kPrimTransferIn) {
                q->Order = OrderOf(q->PrimitiveId);
                q->SequenceNumber = counters[q->Order]++;
            }
    }
    // A transfer in takes its place from the transfer out that feeds it.
    for (auto& schedule : Schedule)
        for (PrimitiveInstance* q : schedule)
            if (q->PrimitiveId == kPrimTransferIn) {
                q->Order = OrderOf(kPrimTransferIn);
                const GraphTerminal* in = q->Inputs.empty() ? nullptr : q->Inputs.front().get();
                const PrimitiveInstance* out = in && in->Incoming ? in->Incoming->Source->Owner : nullptr;
                q->SequenceNumber = out ? out->SequenceNumber : 0;
            }
    for (int p = 0; p < 2; ++p) {
        SwapUpstreamSequences(p);
        // Must follow the exchange, which changes sequence numbers but leaves the schedule vector
        // itself untouched.
        std::stable_sort(Schedule[p].begin(), Schedule[p].end(), [](const PrimitiveInstance* a, const PrimitiveInstance* b) {
            return a->Order != b->Order ? a->Order < b->Order : a->SequenceNumber < b->SequenceNumber;
        });
        // The first parameter word is scaled by the number of long delays on the same processor:
        // with three of them a word of 100 becomes 300. The count is final only now that all
        // instances are scheduled.
        const std::int32_t longDelays = CountOf(Schedule[p], kPrimLongDelay);
        for (PrimitiveInstance* q : Schedule[p])
            if (q->PrimitiveId == kPrimLongDelay && !q->ParameterWords.empty())
                q->ParameterWords.front() *= longDelays;
    }
    if (GeneratorFlags & BankedChannels) {
        if (!NumberBankedInputs())
            return false;
        NumberBankedOutputs();
    }
    return true;
}

void CodeGenerator::SwapUpstreamSequences(int p)
{
    // An instance of the same order that feeds another, directly or through others, runs
    // before it: the sequence numbers are exchanged until no such pair is out of order.
    std::int32_t stamp = 0;
    for (auto& q : Primitives)
        q->PathMark = 0;
    // Walks depth first against the signal flow and returns the first instance of the same
    // processor and order that feeds q but has a higher number. The path may lead through other
    // orders and the other processor; those instances are followed but not compared. A fresh stamp
    // for each search makes old marks invalid without clearing them.
    auto findLaterUpstream = [&stamp](PrimitiveInstance* q) -> PrimitiveInstance* {
        ++stamp;
        std::vector<std::pair<PrimitiveInstance*, std::size_t>> stack{{q, 0}};
        while (!stack.empty()) {
            // These are references into the stack, so they must not be used after the push_back
            // below; next is therefore advanced before that.
            auto& [at, next] = stack.back();
            if (next >= at->Inputs.size()) {
                stack.pop_back();
                continue;
            }
            const GraphConnection* c = at->Inputs[next++]->Incoming;
            if (!c || c->Feedback)
                continue;
            const GraphTerminal* t = c->Source;
            // Skips pins, which have no owner, until the wire reaches the primitive that drives it
            // or ends. Feedback connections are not followed, since they impose no order within a
            // frame.
            while (!t->Owner && t->Incoming && !t->Incoming->Feedback)
                t = t->Incoming->Source;
            PrimitiveInstance* u = t->Owner;
            if (!u || u->PathMark == stamp)
                continue;
            u->PathMark = stamp;
            if (u->Processor == q->Processor && u->Order == q->Order && u->SequenceNumber > q->SequenceNumber)
                return u;
            stack.push_back({u, 0});
        }
        return nullptr;
    };
    // Each exchange puts one fed pair in order; the bound only guards against a graph whose
    // cycles were not all marked as feedback.
    const std::size_t n = Schedule[p].size();
    std::size_t rounds = 0;
    for (bool changed = true; changed && rounds <= n; ++rounds) {
        changed = false;
        for (PrimitiveInstance* q : Schedule[p]) {
            // Channel and transfer primitives keep their numbers: channels are sorted by channel
            // later, and a transfer in must go on matching its transfer out.
            const std::int32_t id = q->PrimitiveId;
            if (id == kPrimChannelIn || id == kPrimChannelOut || id == kPrimTransferOut || id == kPrimTransferIn)
                continue;
            if (PrimitiveInstance* u = findLaterUpstream(q)) {
                // If u has number 2 and feeds q with number 0, u now has 0 and q has 2. An
                // exchange can upset another pair, hence the further rounds until one passes
                // without a change.
                std::swap(q->SequenceNumber, u->SequenceNumber);
                changed = true;
            }
        }
    }
    for (auto& q : Primitives)
        q->PathMark = 0;
}

// Lays out one fetch list for both processors: channels only processor 0 needs, those both need,
// those only processor 1 needs, then the rest. Each processor thus reads one unbroken part, and
// the shared channels are listed once. If processor 0 uses channels 0 and 1 and processor 1 uses 1
// and 5, the list starts 0, 1, 5.
bool CodeGenerator::NumberBankedInputs()
{
    bool fetched[2][kBankedChannels] = {};
    for (int p = 0; p < 2; ++p)
        for (const PrimitiveInstance* q : Schedule[p])
            if (q->PrimitiveId == kPrimChannelIn) {
                const std::int32_t channel = BankedChannelIn(*q);
                // The routing tables hold 48 channels; the front end refuses more banks.
                if (channel >= kBankedChannels) {
                    FailureText = "The configuration has more banked channels than the device can route";
                    return false;
                }
                if (channel >= 0)
                    fetched[p][channel] = true;
            }
    std::vector<std::int16_t> only0, both, only1, rest;
    for (std::int16_t c = 0; c < kBankedChannels; ++c) {
        BothFetch[c] = fetched[0][c] && fetched[1][c] ? 1 : 0;
        (BothFetch[c] ? both : fetched[0][c] ? only0 : fetched[1][c] ? only1 : rest).push_back(c);
    }
    std::size_t at = 0;
    std::int16_t position[kBankedChannels] = {};
    for (const auto* part : {&only0, &both, &only1, &rest})
        for (std::int16_t c : *part) {
            position[c] = static_cast<std::int16_t>(at);
            FetchList[at++] = c;
        }
    const auto n0 = static_cast<std::int32_t>(only0.size());
    const auto nb = static_cast<std::int32_t>(both.size());
    const auto n1 = static_cast<std::int32_t>(only1.size());
    // The offset in the address is where the processor's part starts, the value is its length. In
    // the example with channels 0, 1 and 5, processor 0 gets 2 at address 128 and processor 1 gets
    // 2 at 129, and the two parts overlap in channel 1.
    AddMemorySet(0, 8, 128, n0 + nb);
    AddMemorySet(1, 8, 128 + n0, nb + n1);
    for (int p = 0; p < 2; ++p) {
        // Sorts the primitives as the fetch list is sorted: shared channels come last on processor
        // 0 and first on processor 1. The max keeps the index valid for an instance without a
        // banked pin, where the channel is -1.
        auto late = [this, p](const PrimitiveInstance* q) {
            const std::int32_t c = std::max(BankedChannelIn(*q), 0);
            return p == 0 ? BothFetch[c] != 0 : BothFetch[c] == 0;
        };
        SortInPlace(Schedule[p], kPrimChannelIn, [&late](const PrimitiveInstance* a, const PrimitiveInstance* b) {
            const bool la = late(a), lb = late(b);
            return la != lb ? !la : BankedChannelIn(*a) < BankedChannelIn(*b);
        });
        // Input addresses are dealt out in the sorted order, so this loop must come after the
        // sort.
        std::int32_t k = 0;
        for (PrimitiveInstance* q : Schedule[p])
            if (q->PrimitiveId == kPrimChannelIn && !q->Inputs.empty())
                q->Inputs.front()->SourceOrTargetAddress = kFirstBankedInAddress + k++;
    }
    for (std::int32_t h = 0; h < kBankedChannels; ++h)
        AddMemorySet(0, 8, h, FetchList[h]);
    // Entries that name an input channel become that channel's position in the fetch list; with
    // the list 0, 1, 5 an entry of 5 becomes 2. This must happen before NumberBankedOutputs stores
    // its values from 64 up in the same table.
    for (auto& entry : PassThrough)
        if (entry != kUnrouted && entry >= 0 && entry < kBankedChannels)
            entry = position[entry];
    return true;
}

// Routed outputs are numbered through both processors, while their memory addresses restart on
// each. Two outputs on processor 0 and one on processor 1 get the routes 64, 65, 66 and the
// addresses 1920, 1921 and 1920. PassThrough entries of driven channels are overwritten; the
// others keep their input position or kUnrouted.
void CodeGenerator::NumberBankedOutputs()
{
    std::int32_t v = 0;
    std::int32_t outputs[2] = {};
    for (int p = 0; p < 2; ++p) {
        SortInPlace(Schedule[p], kPrimChannelOut, [](const PrimitiveInstance* a, const PrimitiveInstance* b) {
            return BankedChannelOut(*a) < BankedChannelOut(*b);
        });
        for (PrimitiveInstance* q : Schedule[p]) {
            const std::int32_t c = q->PrimitiveId == kPrimChannelOut ? BankedChannelOut(*q) : -1;
            if (c < 0 || c >= kBankedChannels)
                continue;
            PassThrough[c] = static_cast<std::int16_t>(v + 64);
            ++v;
            q->Outputs.front()->SourceOrTargetAddress = kFirstBankedOutAddress + outputs[p]++;
        }
    }
    // As with the inputs, the address offset is the start of the processor's part and the value
    // its length: with two and one outputs, 2 goes to address 192 and 1 to address 194.
    AddMemorySet(0, 8, 192, outputs[0]);
    AddMemorySet(1, 8, 192 + outputs[0], outputs[1]);
    for (std::int32_t i = 0; i < kBankedChannels; ++i)
        if (Duplicate[i] == -1)
            AddMemorySet(0, 8, 64 + i, PassThrough[i]);
    // A duplicate channel takes the final route of the channel it copies, so both loops must come
    // after PassThrough is filled. Only one step is followed: the copied channel's own Duplicate
    // entry is not looked at.
    for (std::int32_t i = 0; i < kBankedChannels; ++i) {
        const std::int32_t j = Duplicate[i];
        if (j >= 0 && j < kBankedChannels)
            AddMemorySet(0, 8, 64 + i, PassThrough[j]);
    }
}

bool CodeGenerator::WriteProgramSections(ByteOrderArchive& ar)
{
    WriteTag(ar, "D0");
    ArchiveSection d0;
    d0.Begin(ar);
    WriteShort(ar, kFormat);
    // One running address serves both processors. It is kept in 64 bits so that large amounts do
    // not overflow while they are added up.
    std::int64_t dram = kDramStart;
    for (auto& schedule : Schedule)
        for (PrimitiveInstance* q : schedule) {
            if (q->PrimitiveId == kPrimTransferIn)
                continue;
            const std::int32_t amount = q->Amounts.Entries[R::kDram];
            q->DramAddress = amount > 0 ? static_cast<std::int32_t>(dram) : 0;
            if (amount > 0)
                dram += amount;
            // Both ends of a transfer must use the same DRAM, so each transfer in fed from here
            // gets this address instead of one of its own.
            if (q->PrimitiveId == kPrimTransferOut)
                for (auto& out : q->Outputs)
                    for (GraphConnection* c : out->Outgoing)
                        if (c->Destination->Owner && c->Destination->Owner->PrimitiveId == kPrimTransferIn)
                            c->Destination->Owner->DramAddress = q->DramAddress;
        }
    // All addresses have to be laid out before the pools below, which store their pointers
    // relative to YTerminalBase.
    for (int p = 0; p < 2; ++p) {
        WriteTag(ar, "D1");
        ArchiveSection d1;
        d1.Begin(ar);
        LayoutY(p);
        LayoutX(ar, p);
        d1.End();
    }
    d0.End();

    struct Pool {
        int p;
        std::int32_t y;
        std::int64_t size;
    };
    std::vector<Pool> pools;
    for (int p = 0; p < 2; ++p)
        for (std::int32_t id = kPrimLongDelay; id <= 6; ++id)
            if (const std::int32_t c = CountOf(Schedule[p], id); c > 0) {
                const PrimitiveInstance* first = FirstOf(Schedule[p], id);
                // A pool serves all instances of one delay primitive on one processor, and the
                // first instance's amount stands for each of them. The clamp keeps the product in
                // a range where rounding up to a power of two still fits 32 bits.
                const std::int64_t bytes = std::clamp<std::int64_t>(
                    static_cast<std::int64_t>(c) * first->Amounts.Entries[R::kDram], 0, 0x40000000);
                pools.push_back({p, first->YTerminalBase - 3, NextPowerOfTwo(static_cast<std::uint32_t>(bytes))});
            }
    // With the largest first, each pool starts at a multiple of its own size as seen from the
    // window start: sizes 4096, 1024 and 1024 go to offsets 0, 4096 and 5120. Its mask of size - 1
    // then covers exactly the offsets inside the pool.
    std::stable_sort(pools.begin(), pools.end(), [](const Pool& a, const Pool& b) { return a.size > b.size; });
    std::int64_t d = kDramWindowStart;
    for (const Pool& pool : pools) {
        AddMemorySet(pool.p, 2, pool.y, static_cast<std::int32_t>(d));
        AddMemorySet(pool.p, 2, pool.y + 1, static_cast<std::int32_t>(pool.size - 1));
        AddMemorySet(pool.p, 2, pool.y + 2, static_cast<std::int32_t>(d));
        d += pool.size;
        if (d >= kDramWindowEnd) {
            DramExhausted = true;
            FailureText = "The delay memory does not fit the device's DRAM window";
            return false;
        }
    }
    // Each direction gets a block after the pools with one word per transfer out. The sending and
    // the receiving processor store the same start address in the word reserved below their first
    // transfer terminal.
    for (int s = 0; s < 2; ++s)
        if (const std::int32_t i = CountOf(Schedule[s], kPrimTransferOut); i > 0) {
            AddMemorySet(s, 2, FirstOf(Schedule[s], kPrimTransferOut)->YTerminalBase - 1, static_cast<std::int32_t>(d));
            if (const PrimitiveInstance* in = FirstOf(Schedule[1 - s], kPrimTransferIn))
                AddMemorySet(1 - s, 2, in->YTerminalBase - 1, static_cast<std::int32_t>(d));
            d += i;
            if (d > kDramWindowEnd) {
                DramExhausted = true;
                FailureText = "The transfer blocks do not fit the device's DRAM window";
                return false;
            }
        }
    // These sets go into the words that ReservedX kept free. XCoefficientBase - 1 is left alone,
    // since LayoutX puts the instance count there.
    for (int p = 0; p < 2; ++p) {
        if (const PrimitiveInstance* q = FirstOf(Schedule[p], kPrimSync)) {
            AddMemorySet(p, 1, q->XCoefficientBase - 3, 3921);
            AddMemorySet(p, 1, q->XCoefficientBase - 2, 12389);
        }
        if (const PrimitiveInstance* q = FirstOf(Schedule[p], kPrimInputConditioning))
            AddMemorySet(p, 1, q->XCoefficientBase - 2, 98325);
        if (const PrimitiveInstance* q = FirstOf(Schedule[p], kPrimBankSelect))
            AddMemorySet(p, 1, q->XCoefficientBase - 2, 1);
    }
    // Checked once here, after the last set was added, because WriteMemorySection adds 0x8000 to
    // run addresses and would spoil anything larger.
    for (const MemorySet& set : MemorySets)
        if (set.Address < 0 || set.Address > kMaxSetAddress) {
            FailureText = "The configuration needs more memory than the device's image can address";
            return false;
        }
    WriteMemorySection(ar, MemorySets);
    return true;
}

// Gives out the Y memory of one processor: first the private blocks in frame order, then one word
// per silence pin, then order by order the shared words and the terminals. Only when every
// terminal has its address are the source addresses looked up and turned into memory sets.
void CodeGenerator::LayoutY(int p)
{
    std::vector<PrimitiveInstance*>& schedule = Schedule[p];
    std::int32_t y = 0;
    for (PrimitiveInstance* q : schedule) {
        const std::int32_t a = q->Amounts.Entries[R::kYMemory];
        q->YBlockBase = a > 0 ? y : kNone;
        if (a > 0)
            y += a;
    }
    // Silence has a word on each processor, and pin->Address holds the one of the processor laid
    // out last. The inputs below must therefore read it within this same call.
    for (auto& pin : Pins)
        if (pin->Kind == kTerminalSilence) {
            pin->Address = y;
            SetLocation(*pin, p, y);
            ++y;
        }
    AddMemorySet(p, 0, 0x4000, y - 2);
    // No order equals this value, so the first id always counts as the start of a new order.
    std::int32_t previous = std::numeric_limits<std::int32_t>::min();
    for (std::int32_t id : ConfigurationOrderIds()) {
        const std::int32_t order = OrderOf(id);
        if (order != previous && CountOf(schedule, id) > 0)
            y += std::max(SharedAmount(id, "Y-memory"), ReservedY(id));
        previous = order;
        for (PrimitiveInstance* q : schedule) {
            if (q->PrimitiveId != id)
                continue;
            q->YTerminalBase = y;
            for (GraphTerminal* t : TerminalsByNumber(*q)) {
                const bool output = IsOutputClass(t->Kind);
                // The far side of a transfer lies on the other processor and is reached through
                // the transfer block, so it takes no Y word here.
                if ((id == kPrimTransferIn && !output) || (id == kPrimTransferOut && output))
                    continue;
                t->Processor = p;
                t->Address = y;
                SetLocation(*t, p, y);
                ++y;
            }
            // The delay line follows the terminals directly: three terminals and a parameter of 10
            // take 13 words. A negative parameter adds nothing.
            if (id == kPrimShortDelay && !q->ParameterWords.empty())
                y += std::max(q->ParameterWords.front(), 0);
        }
    }
    for (PrimitiveInstance* q : schedule)
        for (auto& in : q->Inputs) {
            in->Processor = p;
            const GraphTerminal* pin = IsInputPrimitive(q->PrimitiveId) ? FeedingPin(*q) : nullptr;
            if (pin && pin->Kind == kTerminalBankedInPin)
                continue;  // numbered with the banked channels
            // The addresses repeat every 8 pins, so pins 1 and 9 both give 2017.
            if (pin)
                in->SourceOrTargetAddress = pin->Number % 8 + kFirstAnalogInAddress;
            else
                in->SourceOrTargetAddress = in->Incoming ? in->Incoming->Source->Address : 0;
        }
    for (PrimitiveInstance* q : schedule)
        if (IsOutputPrimitive(q->PrimitiveId))
            for (auto& out : q->Outputs) {
                out->Processor = p;
                const GraphTerminal* pin = FedPin(*q);
                if (pin && pin->Kind != kTerminalBankedOutPin)
                    out->SourceOrTargetAddress = pin->Number + kFirstAnalogOutAddress;
            }
    for (PrimitiveInstance* q : schedule) {
        if (q->PrimitiveId == kPrimTransferIn)
            continue;
        // Each input's own word gets the address to read from, and an output primitive's first
        // output word the address to write to. Transfers in are skipped because their inputs were
        // given no word.
        for (auto& in : q->Inputs)
            AddMemorySet(p, 2, in->Address, in->SourceOrTargetAddress);
        if (IsOutputPrimitive(q->PrimitiveId) && !q->Outputs.empty())
            AddMemorySet(p, 2, q->Outputs.front()->Address, q->Outputs.front()->SourceOrTargetAddress);
    }
}

// Lays out the X memory of one processor: the state areas in frame order, then for each order a
// count word followed by the coefficients of its instances. Bases are assigned first and the
// parameter words are added as sets at the end.
void CodeGenerator::LayoutX(ByteOrderArchive& ar, int p)
{
    std::vector<PrimitiveInstance*>& schedule = Schedule[p];
    std::int32_t x = 0;
    for (PrimitiveInstance* q : schedule) {
        // A library may count coefficients beside its X memory: no negative state area.
        const std::int32_t state = q->Amounts.Entries[R::kXMemory] - CoefficientWords(*q);
        // An instance with 10 words of X memory and 4 coefficients keeps 6 state words. One that
        // declares no coefficients has all its X memory counted as coefficients, so no state
        // remains.
        q->XStateBase = state > 0 ? x : kNone;
        if (state > 0)
            x += state;
    }
    AddMemorySet(p, 0, 0x4001, x);
    const std::vector<std::int32_t> ids = ConfigurationOrderIds();
    std::vector<std::int32_t> groups;
    // n counts the instances of the current order, k is the next free coefficient word and x the
    // word for the count. With x = 20, nothing reserved and two instances of 5 words, the bases
    // are 21 and 26, word 20 gets 2, and the next order starts from 31.
    std::int32_t n = 0, k = x + 1;
    for (std::size_t i = 0; i < ids.size(); ++i) {
        const std::int32_t id = ids[i];
        const std::int32_t order = OrderOf(id);
        if (CountOf(schedule, id) > 0) {
            const std::int32_t shared = SharedAmount(id, "X-memory");
            // One shared word is the count itself, so only what goes beyond it is reserved here;
            // ReservedX raises this where the compiler writes fixed words.
            const std::int32_t reserved = std::max(shared >= 2 ? shared - 1 : 0, ReservedX(id));
            x += reserved;
        }
        if (i == 0 || order != OrderOf(ids[i - 1])) {
            n = 0;
            k = x + 1;
        }
        for (PrimitiveInstance* q : schedule) {
            if (q->PrimitiveId != id)
                continue;
            q->XCoefficientBase = k;
            ++n;
            // Input primitives get one more parameter word. It is added before the size is taken
            // below, so that room is made for it.
            if (IsInputPrimitive(id))
                q->ParameterWords.push_back(0x7FFFF);
            // Never fewer words than the instance writes, or they would land on the next block.
            k += std::max(CoefficientWords(*q), static_cast<std::int32_t>(q->ParameterWords.size()));
        }
        const bool last = i + 1 == ids.size() || OrderOf(ids[i + 1]) != order;
        // An order without instances writes no count word and is not listed in the section.
        if (last && n > 0) {
            AddMemorySet(p, 1, x, n);
            x = k;
            groups.push_back(order);
        }
    }
    WriteShort(ar, static_cast<std::int32_t>(groups.size()));
    for (std::int32_t g : groups)
        WriteShort(ar, g);
    for (const PrimitiveInstance* q : schedule)
        for (std::size_t i = 0; i < q->ParameterWords.size(); ++i)
            AddMemorySet(p, 1, q->XCoefficientBase + static_cast<std::int32_t>(i), q->ParameterWords[i]);
}

// Groups the instances by object and key, sorts the groups and gives out handles and instance
// numbers. Instances without an object, such as those ScheduleInstances adds, belong to no pair.
// The numbers it sets are read by the device section and its tables, so it must run before they
// are written.
void CodeGenerator::NumberPairs()
{
    pairs_.clear();
    // Objects in the configuration's list come first in its order, then those known only to the
    // graph from 0x10000 on, and unknown ones last.
    auto positionOf = [this](const GraphObject* object) -> std::int32_t {
        if (Configuration && object->Instance) {
            const auto& list = Configuration->GetProcessingObjects();
            const auto it = std::find(list.begin(), list.end(), object->Instance);
            if (it != list.end())
                return static_cast<std::int32_t>(it - list.begin());
        }
        for (std::size_t i = 0; i < Objects.size(); ++i)
            if (Objects[i].get() == object)
                return 0x10000 + static_cast<std::int32_t>(i);
        return 0x7FFFFFFF;
    };
    for (auto& q : Primitives) {
        if (!q->Object)
            continue;
        auto it = std::find_if(pairs_.begin(), pairs_.end(),
                               [&q](const Pair& pair) { return pair.Object == q->Object && pair.Key == q->ObjectKey; });
        if (it == pairs_.end()) {
            pairs_.push_back({q->Object, q->ObjectKey, positionOf(q->Object), 0, {}});
            it = pairs_.end() - 1;
        }
        it->Instances.push_back(q.get());
    }
    std::stable_sort(pairs_.begin(), pairs_.end(), [](const Pair& a, const Pair& b) {
        return a.Position != b.Position ? a.Position < b.Position : a.Key < b.Key;
    });
    std::int32_t h = Configuration ? Configuration->HandleBase : 0;
    for (std::size_t i = 0; i < pairs_.size(); ++i) {
        Pair& pair = pairs_[i];
        std::int32_t within = 0;
        // Counts the earlier pairs of the same object, which the sort has put side by side.
        for (std::size_t j = i; j > 0 && pairs_[j - 1].Object == pair.Object; --j)
            ++within;
        const ClassDescriptor* cls = pair.Object->Class;
        CDEVProcessingObjectInstance* object = pair.Object->Instance;
        // Each pair takes a handle unless the class has flag 0x2; the first pair's handle is set
        // on the object and the others follow it. With a base of 100, an object with two keys gets
        // 100 and 101, and the next object starts at 102.
        if (!(cls && (cls->DescriptorFlags & 0x2))) {
            if (within == 0 && object)
                object->SetHandle(h);
            ++h;
        }
        pair.Handle = (object ? object->Handle : -1) + within;
    }
    // The first value after the handles given out here.
    if (Configuration)
        Configuration->AssociationBase = h;
    std::int32_t number = 0;
    for (std::size_t i = 0; i < pairs_.size(); ++i) {
        std::uint32_t largest = 0;
        for (const PrimitiveInstance* q : pairs_[i].Instances)
            largest = std::max(largest, q->UseIndex);
        // Numbers go by use within a pair and run on from pair to pair. The numbers of a pair are
        // therefore consecutive, and the device section can describe them by the lowest one and a
        // count.
        for (std::uint32_t use = 0; use <= largest; ++use)
            for (PrimitiveInstance* q : pairs_[i].Instances)
                if (q->UseIndex == use) {
                    q->InstanceNumber = number++;
                    q->PairNumber = static_cast<std::int32_t>(i);
                }
    }
}

std::vector<std::uint16_t> OptionValuesForKey(const ClassDescriptor* cls, const OptionSettings& settings,
                                              std::uint32_t objectKey)
{
    std::vector<std::uint16_t> values;
    // A class that is no macro, or no class at all, gets all values. For a macro only the options
    // exported to this key count. The first test also keeps a null cls from being used in the
    // second.
    for (const auto& setting : settings.Settings)
        if (!(cls && cls->IsMacro()) || cls->FindOptionExportByName(setting->Id, objectKey))
            values.push_back(setting->Value);
    return values;
}

void CodeGenerator::WriteDeviceSection(ByteOrderArchive& ar)
{
    WriteTag(ar, "DV");
    ArchiveSection dv;
    dv.Begin(ar);
    WriteShort(ar, kFormat);
    WriteImageName(ar, Configuration ? Configuration->Name : std::string{});
    // Must come before the first pair is written, and after the layouts, since the handles,
    // numbers and coefficient bases below are stored as they stand now.
    NumberPairs();
    WriteShort(ar, static_cast<std::int32_t>(pairs_.size()));
    std::vector<PrimitiveInstance*> numbered;
    for (const Pair& pair : pairs_) {
        const ClassDescriptor* cls = pair.Object->Class;
        WriteLong(ar, cls ? cls->GetObjectClassId(pair.Key) : 0);
        WriteLong(ar, pair.Handle);
        WriteShort(ar, static_cast<std::int32_t>(pair.Instances.size()));
        std::int32_t first = std::numeric_limits<std::int32_t>::max();
        for (PrimitiveInstance* q : pair.Instances) {
            first = std::min(first, q->InstanceNumber);
            numbered.push_back(q);
        }
        if (!pair.Instances.empty())
            WriteShort(ar, first);
        const CDEVProcessingObjectInstance* object = pair.Object->Instance;
        const std::vector<std::uint16_t> options =
            object ? OptionValuesForKey(cls, *object, pair.Key) : std::vector<std::uint16_t>{};
        WriteShort(ar, static_cast<std::int32_t>(options.size()));
        for (std::uint16_t value : options)
            WriteShort(ar, value);
    }
    // Instance numbers run from 0 without gaps over all pairs, so after this sort an instance's
    // place in the list is its number and the number itself need not be written.
    std::sort(numbered.begin(), numbered.end(),
              [](const PrimitiveInstance* a, const PrimitiveInstance* b) { return a->InstanceNumber < b->InstanceNumber; });
    WriteShort(ar, static_cast<std::int32_t>(numbered.size()));
    for (const PrimitiveInstance* q : numbered) {
        WriteShort(ar, q->PrimitiveId);
        WriteShort(ar, q->Processor);
        WriteShort(ar, q->XCoefficientBase);
    }
    // The counts of the delay primitives, for processor 0 first, then for processor 1.
    for (const auto& schedule : Schedule)
        for (std::int32_t id = kPrimLongDelay; id <= 6; ++id)
            WriteShort(ar, CountOf(schedule, id));
    WriteOutputTable(ar, 0);
    WriteOutputTable(ar, 1);
    if (!(GeneratorFlags & BankedChannels))
        WriteAnalogTables(ar);
    // Without metering, or for a meter without inputs, 0 is written, so the section has both words
    // in either case.
    for (const PrimitiveInstance* meter : MeteringInstance)
        WriteLong(ar, meter && !meter->Inputs.empty() ? meter->Inputs.front()->Address : 0);
    dv.End();
}

// Lists the addresses of the marked outputs as packed runs, then for each instance that has one
// the place of its first output in that list. An instance with two listed outputs followed by one
// with a single output gives the places 0 and 2.
void CodeGenerator::WriteOutputTable(ByteOrderArchive& ar, int p)
{
    struct Entry {
        std::int32_t pair, instance, first;
    };
    std::vector<OutputRun> runs;
    std::vector<Entry> entries;
    std::int32_t listed = 0;
    for (const PrimitiveInstance* q : Schedule[p]) {
        bool first = true;
        for (const auto& out : q->Outputs) {
            if (out->IsOutput != kListedOutput)
                continue;
            runs.push_back({out->Address, 1, 1});
            if (first)
                entries.push_back({q->PairNumber, q->InstanceNumber, listed});
            first = false;
            ++listed;
        }
    }
    // Merging is done after the places were counted; it keeps the order of the addresses, so the
    // places still hold once the runs are unfolded.
    const std::vector<OutputRun> merged = MergeOutputRuns(runs);
    WriteShort(ar, static_cast<std::int32_t>(merged.size()));
    for (const OutputRun& run : merged)
        WriteLong(ar, PackOutputRun(run));
    WriteShort(ar, static_cast<std::int32_t>(entries.size()));
    for (const Entry& e : entries) {
        WriteShort(ar, e.pair);
        WriteShort(ar, e.instance);
        WriteShort(ar, e.first);
    }
}

// Writes two fixed tables: for each of 8 analog outputs the pair of the last chain primitive
// before it, and for each of 16 analog inputs the processor and coefficient base of its primitive.
// Pins without a match keep -1.
void CodeGenerator::WriteAnalogTables(ByteOrderArchive& ar)
{
    std::int32_t outputs[8];
    std::fill(std::begin(outputs), std::end(outputs), -1);
    auto downstream = [](const PrimitiveInstance* q) -> PrimitiveInstance* {
        for (const auto& out : q->Outputs) {
            if (out->Outgoing.empty())
                continue;
            const GraphTerminal* t = out->Outgoing.front()->Destination;
            // Passes through pins until a primitive or an open end is reached, where the owner is
            // null. The guard ends the walk if pins were wired in a circle.
            for (std::size_t guard = 0; !t->Owner && !t->Outgoing.empty() && guard < 0x10000; ++guard)
                t = t->Outgoing.front()->Destination;
            return t->Owner;
        }
        return nullptr;
    };
    auto passesConditioning = [](const PrimitiveInstance* chain) {
        const std::uint32_t id =
            chain->Object && chain->Object->Class ? chain->Object->Class->GetObjectClassId(chain->ObjectKey) : 0;
        return id == 265 || id == 266 || id == 292;
    };
    for (auto& q : Primitives)
        q->Visited = 0;
    for (auto& start : Primitives) {
        // A chain member already passed by an earlier walk is not started again, since walking on
        // from it would lead to the same output.
        if (start->PrimitiveId != kPrimAnalogOutChain || start->Visited)
            continue;
        start->Visited = 1;
        const PrimitiveInstance* last = start.get();
        const PrimitiveInstance* at = start.get();
        // The step limit ends the walk if the primitives form a loop.
        for (std::size_t steps = 0; steps <= Primitives.size(); ++steps) {
            // The walk stops where a signal has several inputs or branches, because the output
            // then no longer belongs to one chain alone.
            const bool single = at->Inputs.size() == 1 &&
                                std::none_of(at->Outputs.begin(), at->Outputs.end(),
                                             [](const auto& out) { return out->Outgoing.size() > 1; });
            PrimitiveInstance* next = single ? downstream(at) : nullptr;
            if (!next)
                break;
            if (next->PrimitiveId == kPrimAnalogOutChain) {
                next->Visited = 1;
                last = next;
            } else if (next->PrimitiveId == kPrimAnalogOut) {
                const GraphTerminal* pin = FedPin(*next);
                // last is the nearest chain member before the output, so of several in a row the
                // final one is recorded.
                if (pin && pin->Kind == kTerminalAnalogOutPin && pin->Number >= 0 && pin->Number < 8)
                    outputs[pin->Number] = last->PairNumber;
                break;
            } else if (!(next->PrimitiveId == kPrimInputConditioning && passesConditioning(last))) {
                break;
            }
            at = next;
        }
    }
    for (std::int32_t pair : outputs)
        WriteShort(ar, pair);
    std::int32_t inputs[16][2];
    for (auto& entry : inputs)
        entry[0] = entry[1] = -1;
    // If two primitives read the same pin, the later one in Primitives is kept.
    for (auto& q : Primitives)
        if (q->PrimitiveId == kPrimAnalogIn)
            if (const GraphTerminal* pin = FeedingPin(*q); pin && pin->Number >= 0 && pin->Number < 16) {
                inputs[pin->Number][0] = q->Processor;
                inputs[pin->Number][1] = q->XCoefficientBase;
            }
    for (const auto& entry : inputs) {
        WriteShort(ar, entry[0]);
        WriteShort(ar, entry[1]);
    }
}

}  // namespace korvalin
