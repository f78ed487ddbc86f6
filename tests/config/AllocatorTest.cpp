/*
 * Draws small layouts of boxes and wires on a device, turns them into primitives and checks how
 * the allocator spreads these over two processors. Some tests run the whole allocation; others
 * call its steps by hand, building the instance and connection tables and attaching counts before
 * placing, so that one step can be checked with known input. The expected usage is worked out by
 * hand from the cost of instances, analog pins and transfers. Later tests cover the delays that
 * even out paths of unequal length, and compare two ways of counting usage through the full
 * compiler.
 */
#include "tests/config/LayoutBuilder.h"
#include "config/CompileGraph.h"
#include "config/ConfigurationCompiler.h"
#include "config/ConfigurationInstance.h"
#include "config/ResourceAllocator.h"
#include "network/DeviceInstance.h"
#include "tests/network/NetworkFixture.h"

#include <map>

namespace korvalin::test {
namespace {

using R = ResourceVector;

constexpr std::uint32_t kSmall = 771;  // 4700: 1024 cycles and 8192 Y words per processor
constexpr std::uint32_t kDelay = 330;  // one short delay of 480 Y words

/// The front end and the allocator over one context, as the compiler joins them.
struct Compiler : CompileGraph, ResourceAllocator {};

// Gives each test one device of class kSmall and a compiler to run on it. The helpers draw into
// the device's first configuration, and FrontEnd then makes primitives of what was drawn.
class AllocatorTest : public NetworkTest {
protected:
    void SetUp() override
    {
        NetworkTest::SetUp();
        device = network->CreateDevice(kSmall, CAES24Path("Net", "U1", ""));
        // Held until TearDown, so the compiler steps a test calls run under the mutex. It is
        // recursive, so code on this thread may lock it again.
        lock = std::unique_lock<std::recursive_mutex>(CompileMutex());
    }
    void TearDown() override
    {
        // The tables go while the mutex is still held, and before the base class takes down the
        // network whose device the compiler points to.
        compiler.ReleasePrimitiveTables();
        lock.unlock();
        NetworkTest::TearDown();
    }
    CDEVConfigurationInstance* config() { return device->Configurations[0].get(); }
    // A new builder for each call is enough, because the drawing lives in the configuration: boxes
    // added through one builder are wired through the next.
    LayoutBuilder layout() { return LayoutBuilder(config()); }
    CCFGObjectBox* Add(std::uint32_t classId)
    {
        CDEVProcessingObjectInstance* object = network->AddProcessingObject(classId, config(), device);
        EXPECT_NE(object, nullptr);
        return layout().AddBox(object);
    }
    /// A chain In1 -> classes... -> the given output pin.
    void Chain(const std::vector<std::uint32_t>& classes, const std::string& output = "Out1")
    {
        // Null marks the first box, which is wired from the input pin instead of a previous box.
        // The list needs at least one class, since the last wire starts from the last box.
        CCFGObjectBox* previous = nullptr;
        for (std::uint32_t id : classes) {
            CCFGObjectBox* box = Add(id);
            if (previous)
                layout().Wire(previous, "Output", box, "Input");
            else
                layout().Wire(layout().AddPin(LayoutBuilder::kInputBlock, "In1"), box, "Input");
            previous = box;
        }
        layout().Wire(previous, "Output", layout().AddPin(LayoutBuilder::kOutputBlock, output));
    }
    // Call it after drawing, as later boxes are not in the primitives. The allocation steps come
    // after it, and a second call in one test must follow ResetContext and ReleasePrimitiveTables.
    void FrontEnd()
    {
        compiler.Device = device;
        compiler.Configuration = config();
        ASSERT_TRUE(compiler.RunFrontEnd(NoQuestions)) << compiler.FailureText;
        ASSERT_TRUE(compiler.PreparePrimitiveTables());
    }
    std::map<std::int32_t, int> CountById() const
    {
        std::map<std::int32_t, int> counts;
        // Returned by value, so a test may index the result with an id that does not occur and
        // read 0.
        for (auto& p : compiler.Primitives)
            ++counts[p->PrimitiveId];
        return counts;
    }

    CDEVDeviceInstance* device = nullptr;
    Compiler compiler;
    std::unique_lock<std::recursive_mutex> lock;
};

TEST_F(AllocatorTest, DeviceCapacitiesComeFromTheProcessorTypeAndTheBox)
{
    FrontEnd();
    const R& limits = CompileLimits();
    EXPECT_EQ(compiler.ProcessorCount, 2);
    EXPECT_EQ(limits.Entries[R::kCycles], 1024) << "the box's cycle count replaces the processor type's";
    // Amounts kept per processor take three entries in a row: processor 0, processor 1 and their
    // total, here 1024 + 1024.
    EXPECT_EQ(limits.Entries[R::kCycles + 2], 2048);
    EXPECT_EQ(limits.Entries[R::kYMemory + 1], 8192);
    EXPECT_EQ(limits.Entries[R::kDmaCycles + 2], 512);
    EXPECT_EQ(limits.Entries[R::kDram], 0x40000);
}

TEST_F(AllocatorTest, AChainIsPlacedAndItsUsageCountedByHand)
{
    Chain({kEq, kGain});
    FrontEnd();
    ASSERT_EQ(compiler.Primitives.size(), 5u);  // four biquads and a gain
    ASSERT_TRUE(compiler.Allocate(NoQuestions));
    // Strategy 2 puts the first three of five instances on processor 0 and fits at once.
    for (std::size_t i = 0; i < 5; ++i)
        EXPECT_EQ(compiler.InstanceTable[i]->Processor, i < 3 ? 0 : 1) << i;
    // The signal enters and leaves on processor 0 but runs through processor 1 in between, so it
    // crosses twice. That gives each side one transfer out and one in, and the cycle total is 38 +
    // 17 = 55.
    const R& u = compiler.BestUsage;
    // Processor 0: 3 biquads (30), analog in and out (2 + 2), a transfer out and in (2 + 2).
    // Processor 1: the fourth biquad (10), the gain (3), a transfer in and out (2 + 2).
    EXPECT_EQ(u.Entries[R::kCycles], 38);
    EXPECT_EQ(u.Entries[R::kCycles + 1], 17);
    EXPECT_EQ(u.Entries[R::kCycles + 2], 55);
    EXPECT_EQ(u.Entries[R::kYMemory], 12);
    // Three biquads at 5 coefficients make 15; the fourth biquad and the gain's single one make 6
    // on the other side.
    EXPECT_EQ(u.Entries[R::kCoeffs], 15);
    EXPECT_EQ(u.Entries[R::kCoeffs + 1], 6);
    EXPECT_EQ(u.Entries[R::kDmaCycles], 2);
    EXPECT_EQ(u.Entries[R::kDmaCycles + 1], 2);
    // The fraction is dropped from 2.7. The total is what counts here: processor 0 alone, with 38
    // of 1024, would give 3.
    EXPECT_EQ(compiler.UsagePercent, 2);  // 55 of 2048 cycles

    // The allocation itself only counts these costs; the primitives for pins and transfers join
    // the graph here. Each of the two crossings adds one primitive 16 and one 17.
    compiler.InsertInputPrimitives();
    compiler.InsertOutputPrimitives();
    compiler.InsertTransferPrimitives();
    auto counts = CountById();
    EXPECT_EQ(counts[10], 1);
    EXPECT_EQ(counts[12], 1);
    EXPECT_EQ(counts[16], 2);
    EXPECT_EQ(counts[17], 2);
}

TEST_F(AllocatorTest, ASignalCrossesToTheOtherProcessorOnceForAllItsUses)
{
    CCFGObjectBox* source = Add(kGain);
    layout().Wire(layout().AddPin(LayoutBuilder::kInputBlock, "In1"), source, "Input");
    for (int i = 1; i <= 3; ++i) {
        CCFGObjectBox* use = Add(kGain);
        layout().Wire(source, "Output", use, "Input");
        layout().Wire(use, "Output", layout().AddPin(LayoutBuilder::kOutputBlock, "Channel" + std::to_string(i) + " Out"));
    }
    FrontEnd();
    // Allocate is not called, so the flags it would be given are set by hand before the single
    // steps.
    compiler.AllocationFlags = NoQuestions;
    compiler.BuildInstanceTable();
    compiler.BuildConnectionTables();
    compiler.AttachCounts();
    // Everything starts on processor 1, so moving the source alone makes its signal the only one
    // between gains that crosses.
    compiler.PlaceInstances(1);
    PrimitiveInstance* first = nullptr;
    for (auto& p : compiler.Primitives)
        if (p->Inputs[0]->Incoming->Source->Kind == kTerminalAnalogInPin)
            first = p.get();
    ASSERT_NE(first, nullptr);
    compiler.MoveInstance(*first, 0);
    R u;
    compiler.ComputeUsage(u);
    EXPECT_EQ(u.Entries[R::kDmaCycles], 1) << "one transfer out";
    EXPECT_EQ(u.Entries[R::kDmaCycles + 1], 1) << "one transfer in";
    // Three gains on processor 1 pay their instance cycles three times.
    EXPECT_EQ(u.Entries[R::kCycles + 1], 3 * 3 + 2 + 3 * 1);

    compiler.InsertTransferPrimitives();
    auto counts = CountById();
    EXPECT_EQ(counts[16], 1);
    EXPECT_EQ(counts[17], 1);
    // The three uses now hang on the transferred copy of the signal, which the source's output
    // terminal points to.
    GraphTerminal* carried = first->Outputs[0]->Transfer;
    ASSERT_NE(carried, nullptr);
    EXPECT_EQ(carried->Outgoing.size(), 3u);
}

TEST_F(AllocatorTest, MovingAnInstanceAddsTheSharedAmountOncePerProcessor)
{
    Chain({kGain, kGain});
    FrontEnd();
    compiler.BuildInstanceTable();
    compiler.AttachCounts();
    compiler.PlaceInstances(0);
    PrimitiveInstance& a = *compiler.InstanceTable[0];
    PrimitiveInstance& b = *compiler.InstanceTable[1];
    a.SharedAmounts.Entries[R::kXMemory] = 5;
    b.SharedAmounts.Entries[R::kXMemory] = 5;
    // Placed again because the shared amounts were set after the first placement, and the running
    // usage has to take them in.
    compiler.PlaceInstances(0);
    // Both instances are on processor 0 and share the 5 words, so they count once and not as 10.
    // Cycles are paid per instance, 3 + 3 = 6, with nothing for analog pins in this running count.
    EXPECT_EQ(compiler.RunningUsage.Entries[R::kXMemory], 5);
    EXPECT_EQ(compiler.RunningUsage.Entries[R::kCycles], 6);
    // Here -1 takes b from processor 0 to processor 1. The shared 5 stays on 0 because a still
    // needs it, and is added on 1, where b is the first to need it.
    compiler.MoveInstance(b, -1);
    EXPECT_EQ(compiler.RunningUsage.Entries[R::kXMemory], 5);
    EXPECT_EQ(compiler.RunningUsage.Entries[R::kXMemory + 1], 5);
    // Processor 2 is neither of the two real ones, so b is taken out of the count and processor 1,
    // left without a user, falls back to 0.
    compiler.MoveInstance(b, 2);
    EXPECT_EQ(compiler.RunningUsage.Entries[R::kXMemory + 1], 0);
    EXPECT_EQ(b.Processor, 2);
}

TEST_F(AllocatorTest, EmptyAndTooLargeConfigurations)
{
    FrontEnd();
    EXPECT_TRUE(compiler.Allocate(NoQuestions));
    EXPECT_EQ(compiler.UsagePercent, 0);
    // The second design starts from an empty context, and FrontEnd prepares the primitive tables
    // anew, so those of the first run are released before.
    compiler.ReleasePrimitiveTables();

    // 36 delays of 480 Y words need 17280 of the 16384 words both processors have.
    compiler.ResetContext();
    Chain(std::vector<std::uint32_t>(36, kDelay));
    FrontEnd();
    EXPECT_FALSE(compiler.Allocate(NoQuestions));
    // A failed allocation still reports the usage it reached. The Y memory alone stands at 17280
    // of 16384, about 105 percent.
    EXPECT_GE(compiler.UsagePercent, 101);
    EXPECT_FALSE(compiler.BestUsage.Fits(CompileLimits()));
}

}  // namespace
}  // namespace korvalin::test

namespace korvalin::test {
namespace {

constexpr std::uint32_t kMixerClass = 302;

// Sets arrival delays by hand on a fixed graph, so the compensation can be checked without
// depending on where a search places things.
class DelayCompensationTest : public AllocatorTest {
protected:
    /// In1 -> gain A and In2 -> gain B, both feeding two mixers, each mixer to an output.
    void TwoPathsIntoTwoMixers()
    {
        CCFGObjectBox* a = Add(kGain);
        CCFGObjectBox* b = Add(kGain);
        layout().Wire(layout().AddPin(LayoutBuilder::kInputBlock, "In1"), a, "Input");
        layout().Wire(layout().AddPin(LayoutBuilder::kInputBlock, "In2"), b, "Input");
        for (int m = 1; m <= 2; ++m) {
            CCFGObjectBox* mixer = Add(kMixerClass);
            layout().Wire(a, "Output", mixer, "In1");
            layout().Wire(b, "Output", mixer, "In2");
            layout().Wire(mixer, "Output", layout().AddPin(LayoutBuilder::kOutputBlock, "Out" + std::to_string(m)));
        }
        FrontEnd();
        compiler.AllocationFlags = NoQuestions | DelayCompensation;
        compiler.BuildInstanceTable();
        compiler.BuildConnectionTables();
        compiler.AttachCounts();
        compiler.PlaceInstances(0);
        for (auto& c : compiler.Connections) {
            c->SourceProcessor = c->DestProcessor = 0;
            c->ArrivalDelay = 0;
            // Only connections from a primitive into a mixer get a delay: 2 on In1 and 7 on In2, a
            // gap of 5. The source owner is tested because a terminal may have none.
            if (c->Destination->Owner && c->Destination->Owner->PrimitiveId == 21 && c->Source->Owner)
                c->ArrivalDelay = c->Destination->Name == "In1" ? 2 : 7;
        }
    }
    std::vector<PrimitiveInstance*> Delays() const
    {
        std::vector<PrimitiveInstance*> delays;
        // Both ids are delay primitives: the tests below get 3 for a gap of 5 samples and 7 for a
        // gap of 2.
        for (auto& p : compiler.Primitives)
            if (p->PrimitiveId == 3 || p->PrimitiveId == 7)
                delays.push_back(p.get());
        return delays;
    }
};

TEST_F(DelayCompensationTest, TheShorterPathIsDelayedAndAFanOutSharesItsDelay)
{
    TwoPathsIntoTwoMixers();
    ASSERT_EQ(compiler.JoinGroups.size(), 3u) << "two mixers and the analog outputs";
    compiler.CountCompensationDelays();
    int delayed = 0;
    for (auto& c : compiler.Connections)
        if (c->CompensationDelay) {
            ++delayed;
            // The later arrival sets the pace: 7 - 2 = 5 samples are missing on In1 of each mixer,
            // and In2 needs nothing.
            EXPECT_EQ(c->CompensationDelay, 5);
            EXPECT_EQ(c->Destination->Name, "In1");
        }
    EXPECT_EQ(delayed, 2);
    compiler.InsertDelayPrimitives();
    auto delays = Delays();
    ASSERT_EQ(delays.size(), 1u) << "both uses of gain A's signal share one delay of 5";
    EXPECT_EQ(delays[0]->PrimitiveId, 3);
    // The last parameter word is one less than the delay, so 5 samples are stored as 4, and 2
    // samples as 1 in the next test.
    EXPECT_EQ(delays[0]->ParameterWords.back(), 4);
    EXPECT_EQ(delays[0]->Outputs[0]->Outgoing.size(), 2u);
    // Inserting the primitive clears the count on the connection, as the delay now sits in the
    // graph.
    for (auto& c : compiler.Connections)
        EXPECT_EQ(c->CompensationDelay, 0);
}

TEST_F(DelayCompensationTest, AShortGapGetsAShortDelayAndFeedbackIsLeftAlone)
{
    TwoPathsIntoTwoMixers();
    for (auto& c : compiler.Connections)
        if (c->ArrivalDelay == 2)
            c->ArrivalDelay = 5;  // 2 samples short
    compiler.CountCompensationDelays();
    compiler.InsertDelayPrimitives();
    auto delays = Delays();
    ASSERT_EQ(delays.size(), 1u);
    EXPECT_EQ(delays[0]->PrimitiveId, 7);
    EXPECT_EQ(delays[0]->ParameterWords.back(), 1);

    // A connection that closes a loop takes no part: it is neither in a join group nor delayed.
    compiler.ResetContext();
    // The first drawing is wiped as well, because resetting the compiler's context leaves the
    // boxes in the configuration.
    layout().Clear();
    CCFGObjectBox* mixer = Add(kMixerClass);
    CCFGObjectBox* gain = Add(kGain);
    layout().Wire(layout().AddPin(LayoutBuilder::kInputBlock, "In1"), mixer, "In1");
    layout().Wire(mixer, "Output", gain, "Input");
    // This wire closes the loop: the mixer feeds the gain, and the gain feeds the mixer again.
    layout().Wire(gain, "Output", mixer, "In2");
    layout().Wire(gain, "Output", layout().AddPin(LayoutBuilder::kOutputBlock, "Out1"));
    compiler.ReleasePrimitiveTables();
    FrontEnd();
    compiler.BuildConnectionTables();
    for (auto& group : compiler.JoinGroups)
        for (GraphConnection* c : group)
            EXPECT_FALSE(c->Feedback);
    for (GraphConnection* c : compiler.CompensatedConnections)
        EXPECT_FALSE(c->Feedback);
}

// The placement search keeps its usage move by move; counting the whole placement at every
// trial must give the same search, the same placement and the same image.
TEST_F(NetworkTest, TheIncrementalSearchPlacesAsTheFullCountDoes)
{
    constexpr std::uint32_t kCrossover = 320, kMixer = 302, kDelayClass = 330;
    // The last design's delays need more Y memory than the device has.
    for (const auto& [type, lanes, length, chained] :
         {std::tuple{768u, 2, 1, kGain}, {768u, 4, 3, kGain}, {768u, 8, 9, kGain}, {773u, 6, 5, kGain},
          {768u, 8, 5, kDelayClass}}) {
        CDEVDeviceInstance* device =
            network->CreateDevice(type, CAES24Path("Net", "U" + std::to_string(type) + std::to_string(length), ""));
        CDEVConfigurationInstance* config = device->Configurations[0].get();
        LayoutBuilder layout(config);
        auto add = [&](std::uint32_t id) { return layout.AddBox(network->AddProcessingObject(id, config, device)); };
        for (int lane = 0; lane < lanes; ++lane) {
            // A crossover whose two ways meet again in a mixer, one through a gain chain and
            // a delay, and a second use of the low way.
            CCFGObjectBox* split = add(kCrossover);
            layout.Wire(layout.AddPin(LayoutBuilder::kInputBlock, "In" + std::to_string(lane % 8 + 1)), split, "Input");
            // The box and port at the open end of the chain. The crossover's port is called Out1,
            // while the chained boxes use Output, so both change together after the first step.
            CCFGObjectBox* at = split;
            std::string port = "Out1";
            for (int k = 0; k < length; ++k) {
                // Each third box is an equaliser: a chain of 5 has one at k = 2, and a chain of 9
                // has them at 2, 5 and 8.
                CCFGObjectBox* next = add(k % 3 == 2 ? kEq : chained);
                layout.Wire(at, port, next, "Input");
                at = next, port = "Output";
            }
            CCFGObjectBox* delay = add(kDelayClass);
            layout.Wire(split, "Out2", delay, "Input");
            CCFGObjectBox* mixer = add(kMixer);
            layout.Wire(at, port, mixer, "In1");
            layout.Wire(delay, "Output", mixer, "In2");
            CCFGObjectBox* tap = add(kGain);
            layout.Wire(split, "Out1", tap, "Input");
            layout.Wire(tap, "Output", mixer, "In3");
            layout.Wire(mixer, "Output", layout.AddPin(LayoutBuilder::kOutputBlock, "Out" + std::to_string(lane % 8 + 1)));
        }
        // Holds copies of the results, since the compiler they come from is gone when a run
        // returns.
        struct Outcome {
            bool compiled = false;
            std::int32_t usage = 0;
            ResourceVector best;
            std::vector<std::int32_t> processors;
            std::vector<std::uint8_t> image;
        };
        auto run = [&](bool incremental) {
            // The switch is static and not part of a compiler object, so it is set before each
            // run. Both runs use a fresh compiler on the same device and configuration, which
            // leaves the counting method as the difference between them.
            ResourceAllocator::SetIncrementalUsage(incremental);
            ConfigurationCompiler compiler;
            Outcome o;
            o.compiled = compiler.Compile(device, config, nullptr, NoQuestions);
            o.usage = compiler.UsagePercent;
            o.best = compiler.BestUsage;
            // Taken in the order of the primitives, so comparing two lists also shows a difference
            // in that order.
            for (auto& q : compiler.Primitives)
                o.processors.push_back(q->Processor);
            o.image = compiler.CompiledImage();
            return o;
        };
        const Outcome full = run(false);
        const Outcome incremental = run(true);
        const std::string what = std::to_string(type) + " lanes " + std::to_string(lanes) + " x " + std::to_string(length);
        EXPECT_EQ(incremental.compiled, full.compiled) << what;
        EXPECT_EQ(incremental.usage, full.usage) << what;
        EXPECT_EQ(incremental.processors, full.processors) << what;
        EXPECT_EQ(incremental.image, full.image) << what;
        for (int i = 0; i < 32; ++i)
            EXPECT_EQ(incremental.best.Entries[i], full.best.Entries[i]) << what << " entry " << i;
        // Two runs that fail alike would also compare equal, so the largest gain design must
        // really compile.
        if (chained == kGain && lanes == 8) {
            EXPECT_TRUE(full.compiled) << what;
        }
        if (chained == kDelayClass) {
            // The failing design is wanted too: with no placement that fits, the two counts are
            // compared over the longest search.
            EXPECT_FALSE(full.compiled) << what << ": a search that tries every strategy";
        }
    }
    // The static setting outlives this test, so it is left on for whatever runs next in the
    // process.
    ResourceAllocator::SetIncrementalUsage(true);
}

}  // namespace
}  // namespace korvalin::test
