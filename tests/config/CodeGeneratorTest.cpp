#include "tests/config/LayoutBuilder.h"
#include "config/CodeGenerator.h"
#include "classlib/MacroDescriptor.h"
#include "config/ConfigurationCompiler.h"
#include "config/ConfigurationInstance.h"
#include "model/ByteOrderArchive.h"
#include "network/DeviceInstance.h"
#include "platform/File.h"
#include "tests/network/NetworkFixture.h"

#include <algorithm>

namespace korvalin::test {
namespace {

constexpr std::uint32_t kSmall = 771;   // 4700
constexpr std::uint32_t kBanked = 773;  // 4760II

std::vector<std::uint8_t> Written(const std::function<void(ByteOrderArchive&)>& write)
{
    platform::MemFile file;
    {
        ByteOrderArchive ar(file, platform::Archive::Mode::Store, 4096);
        ar.SetSwap(true);
        write(ar);
        ar.Close();
    }
    return file.Detach();
}

bool HasSet(const std::vector<MemorySet>& sets, MemorySet wanted)
{
    return std::any_of(sets.begin(), sets.end(), [&](const MemorySet& s) {
        return s.Processor == wanted.Processor && s.Space == wanted.Space && s.Address == wanted.Address &&
               s.Value == wanted.Value;
    });
}

class CodeGeneratorTest : public NetworkTest {
protected:
    CDEVConfigurationInstance* Chain(std::uint32_t type, const std::vector<std::uint32_t>& classes)
    {
        device = network->CreateDevice(type, CAES24Path("Net", "U1", ""));
        CDEVConfigurationInstance* config = device->Configurations[0].get();
        LayoutBuilder layout(config);
        layout.StartEmpty();
        CCFGObjectBox* previous = nullptr;
        for (std::uint32_t id : classes) {
            CCFGObjectBox* box = layout.AddBox(network->AddProcessingObject(id, config, device));
            if (previous)
                wires.push_back(layout.Wire(previous, "Output", box, "Input"));
            else
                wires.push_back(layout.Wire(layout.AddPin(LayoutBuilder::kInputBlock, "In1"), box, "Input"));
            previous = box;
        }
        wires.push_back(layout.Wire(previous, "Output", layout.AddPin(LayoutBuilder::kOutputBlock, "Out1")));
        return config;
    }
    CDEVDeviceInstance* device = nullptr;
    std::vector<CCFGWire*> wires;
};

TEST_F(CodeGeneratorTest, TheImageOfAGainBetweenTwoPinsByteForByte)
{
    CDEVConfigurationInstance* config = Chain(kSmall, {kGain});
    ConfigurationCompiler compiler;
    ASSERT_TRUE(compiler.Compile(device, config, nullptr, NoQuestions)) << compiler.FailureText;
    // Processor 0 runs, in frame order, the analog input (Y 2, 3; coefficients from X 1), the
    // analog output (Y 4, 5) and the gain (Y 6, 7; coefficient at X 4); the silence sources
    // take Y 0 and 1.
    const std::vector<std::uint8_t> golden = {
        // "DV", body length, format 8, "Default" (8 bytes with its 0)
        0x44, 0x56, 0x00, 0x00, 0x00, 0x94, 0x00, 0x08, 0x00, 0x08, 0x44, 0x65, 0x66, 0x61, 0x75, 0x6C, 0x74, 0x00,
        // one pair: class 300, handle 2 (the configuration's base), one instance (0), no options
        0x00, 0x01, 0x00, 0x00, 0x01, 0x2C, 0x00, 0x00, 0x00, 0x02, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00,
        // one instance record: primitive 20 on processor 0, coefficients at X 4
        0x00, 0x01, 0x00, 0x14, 0x00, 0x00, 0x00, 0x04,
        // delay counts of both processors
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
        // two empty output tables
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
        // analog output table: no chain
        0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
        // analog input table: channel 0 on processor 0 at X 1, the other 15 none
        0x00, 0x00, 0x00, 0x01, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
        0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
        0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
        0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
        // no metering
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
        // "D0", format 8; "D1" of processor 0: groups of order 2, 3, 4; "D1" of processor 1: none
        0x44, 0x30, 0x00, 0x00, 0x00, 0x18, 0x00, 0x08, 0x44, 0x31, 0x00, 0x00, 0x00, 0x08, 0x00, 0x03, 0x00, 0x02,
        0x00, 0x03, 0x00, 0x04, 0x44, 0x31, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00,
        // "MS": two processors; processor 0 has three spaces
        0x4D, 0x53, 0x00, 0x00, 0x00, 0x60, 0x00, 0x02, 0x00, 0x00, 0x00, 0x03,
        // space 0: a run of the two pointers at 0x4000
        0x00, 0x00, 0x00, 0x01, 0xC0, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
        // space 1: X 0 to 4: group count, 0x7FFFF of the input, two group counts, the gain's 0
        0x00, 0x01, 0x00, 0x01, 0x80, 0x00, 0x00, 0x05, 0x00, 0x00, 0x00, 0x01, 0x00, 0x07, 0xFF, 0xFF, 0x00, 0x00,
        0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00,
        // space 2: the input reads pin 2016; the output reads Y 7 and writes 2032; the gain reads Y 3
        0x00, 0x02, 0x00, 0x02, 0x00, 0x02, 0x00, 0x00, 0x07, 0xE0, 0x80, 0x04, 0x00, 0x03, 0x00, 0x00, 0x00, 0x07,
        0x00, 0x00, 0x07, 0xF0, 0x00, 0x00, 0x00, 0x03,
        // processor 1: only its two pointers
        0x00, 0x01, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0xC0, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
        0x00, 0x00};
    EXPECT_EQ(compiler.CompiledImage(), golden);
    // The wires learn where their signals live: the input primitive's output, the gain's output.
    EXPECT_EQ(wires[0]->SignalLocation, 3u);
    EXPECT_EQ(wires[1]->SignalLocation, 7u);
    EXPECT_EQ(config->GetProcessingObjects()[0]->Handle, 2);
    EXPECT_EQ(config->AssociationBase, 3) << "the handle after the last object's";
}

TEST_F(CodeGeneratorTest, ProcessorsShareSignalsThroughTransferBlocksInDram)
{
    CDEVConfigurationInstance* config = Chain(kSmall, {kEq, kGain});
    ConfigurationCompiler compiler;
    ASSERT_TRUE(compiler.Compile(device, config, nullptr, NoQuestions)) << compiler.FailureText;
    // The equaliser's three biquads run on processor 0 and the gain on processor 1.
    const PrimitiveInstance* out0 = nullptr;
    const PrimitiveInstance* in1 = nullptr;
    const PrimitiveInstance* out1 = nullptr;
    const PrimitiveInstance* in0 = nullptr;
    for (int p = 0; p < 2; ++p)
        for (const PrimitiveInstance* q : compiler.Schedule[p]) {
            if (q->PrimitiveId == 16)
                (p == 0 ? out0 : out1) = q;
            if (q->PrimitiveId == 17)
                (p == 0 ? in0 : in1) = q;
        }
    ASSERT_TRUE(out0 && in1 && out1 && in0);
    // Each direction's block: both ends point at the same DRAM word, one after the other.
    const auto& sets = compiler.MemorySets;
    EXPECT_TRUE(HasSet(sets, {0, 2, out0->YTerminalBase - 1, 0x800000}));
    EXPECT_TRUE(HasSet(sets, {1, 2, in1->YTerminalBase - 1, 0x800000}));
    EXPECT_TRUE(HasSet(sets, {1, 2, out1->YTerminalBase - 1, 0x800001}));
    EXPECT_TRUE(HasSet(sets, {0, 2, in0->YTerminalBase - 1, 0x800001}));
    EXPECT_EQ(in1->SequenceNumber, out0->SequenceNumber);
    // The frame is in the configuration type's order, the biquads in signal order.
    for (const auto& schedule : compiler.Schedule)
        EXPECT_TRUE(std::is_sorted(schedule.begin(), schedule.end(), [](const auto* a, const auto* b) {
            return a->Order < b->Order;
        }));
    std::vector<const PrimitiveInstance*> biquads;
    for (const PrimitiveInstance* q : compiler.Schedule[0])
        if (q->PrimitiveId == 22)
            biquads.push_back(q);
    ASSERT_EQ(biquads.size(), 3u);
    for (std::size_t i = 1; i < biquads.size(); ++i)
        EXPECT_EQ(biquads[i]->Inputs[0]->SourceOrTargetAddress, biquads[i - 1]->Outputs[0]->Address);
    // Every Y word of a terminal is set once at most, and no two instances share coefficients.
    std::vector<std::int32_t> ySet;
    for (const MemorySet& s : sets)
        if (s.Space == 2 && s.Processor == 0)
            ySet.push_back(s.Address);
    std::sort(ySet.begin(), ySet.end());
    EXPECT_EQ(std::adjacent_find(ySet.begin(), ySet.end()), ySet.end());
    std::vector<std::int32_t> x;
    for (const MemorySet& s : sets)
        if (s.Space == 1 && s.Processor == 0)
            x.push_back(s.Address);
    std::sort(x.begin(), x.end());
    EXPECT_EQ(std::adjacent_find(x.begin(), x.end()), x.end());
    // The image is "DV", "D0", "MS".
    const std::vector<std::uint8_t> image = compiler.CompiledImage();
    ASSERT_GT(image.size(), 6u);
    EXPECT_EQ(std::string(image.begin(), image.begin() + 2), "DV");
    const std::size_t dv = 6 + (std::size_t{image[2]} << 24 | std::size_t{image[3]} << 16 | image[4] << 8 | image[5]);
    ASSERT_LT(dv + 2, image.size());
    EXPECT_EQ(std::string(image.begin() + static_cast<std::ptrdiff_t>(dv), image.begin() + static_cast<std::ptrdiff_t>(dv) + 2),
              "D0");
}

TEST_F(CodeGeneratorTest, BankedChannelsAreRoutedAndAnUndrivenOutputStaysUnrouted)
{
    CDEVConfigurationInstance* config = Chain(kBanked, {kGain});
    LayoutBuilder layout(config);
    // A straight route from In2 to Out2 passes through without primitives.
    layout.Wire(layout.AddPin(LayoutBuilder::kInputBlock, "In2"), layout.AddPin(LayoutBuilder::kOutputBlock, "Out2"));
    ConfigurationCompiler compiler;
    ASSERT_TRUE(compiler.Compile(device, config, nullptr, NoQuestions)) << compiler.FailureText;
    const auto& sets = compiler.MemorySets;
    // Channel 0 is fetched by one processor: first in the fetch list, one fetch there.
    int fetcher = -1;
    for (int p = 0; p < 2; ++p)
        for (const PrimitiveInstance* q : compiler.Schedule[p])
            if (q->PrimitiveId == 11) {
                fetcher = p;
                EXPECT_EQ(q->Inputs[0]->SourceOrTargetAddress, 1792);
            }
    ASSERT_NE(fetcher, -1);
    EXPECT_TRUE(HasSet(sets, {0, 8, 0, 0}));
    EXPECT_TRUE(HasSet(sets, {0, 8, 128, fetcher == 0 ? 1 : 0}));
    // Out1 is driven by the first banked output primitive (64), Out2 straight from In2, whose
    // channel is at position 1 of the fetch list; nothing drives Out3.
    EXPECT_TRUE(HasSet(sets, {0, 8, 64, 64}));
    EXPECT_TRUE(HasSet(sets, {0, 8, 65, 1}));
    EXPECT_TRUE(HasSet(sets, {0, 8, 66, 63}));
    EXPECT_TRUE(HasSet(sets, {0, 8, 64 + 47, 63}));
}

TEST_F(CodeGeneratorTest, InstancesOfOneOrderRunInSignalOrderWhateverTheirPlacingOrder)
{
    device = network->CreateDevice(kSmall, CAES24Path("Net", "U1", ""));
    CDEVConfigurationInstance* config = device->Configurations[0].get();
    LayoutBuilder layout(config);
    // The second gain of the signal is placed first.
    CCFGObjectBox* second = layout.AddBox(network->AddProcessingObject(kGain, config, device));
    CCFGObjectBox* first = layout.AddBox(network->AddProcessingObject(kGain, config, device));
    layout.Wire(layout.AddPin(LayoutBuilder::kInputBlock, "In1"), first, "Input");
    layout.Wire(first, "Output", second, "Input");
    layout.Wire(second, "Output", layout.AddPin(LayoutBuilder::kOutputBlock, "Out1"));
    ConfigurationCompiler compiler;
    ASSERT_TRUE(compiler.Compile(device, config, nullptr, NoQuestions)) << compiler.FailureText;
    std::vector<const PrimitiveInstance*> gains;
    for (const PrimitiveInstance* q : compiler.Schedule[0])
        if (q->PrimitiveId == 20)
            gains.push_back(q);
    ASSERT_EQ(gains.size(), 2u);
    EXPECT_EQ(gains[0]->Object->Instance, first->GetObject());
    EXPECT_EQ(gains[1]->Inputs[0]->SourceOrTargetAddress, gains[0]->Outputs[0]->Address);
}

TEST_F(CodeGeneratorTest, DynamicMeteringPutsAMeterOnEachProcessor)
{
    CDEVConfigurationInstance* config = Chain(kSmall, {kGain});
    config->DynamicMetering = true;
    ConfigurationCompiler compiler;
    ASSERT_TRUE(compiler.Compile(device, config, nullptr, NoQuestions)) << compiler.FailureText;
    std::vector<std::uint8_t> tail;
    for (int p = 0; p < 2; ++p) {
        const PrimitiveInstance* meter = compiler.MeteringInstance[p];
        ASSERT_NE(meter, nullptr);
        EXPECT_EQ(meter->PrimitiveId, 9);
        EXPECT_EQ(meter->Processor, p);
        EXPECT_EQ(meter->Inputs[0]->Incoming->Source->Kind, kTerminalSilence);
        ASSERT_GE(meter->ParameterWords.size(), 2u);
        EXPECT_EQ(meter->ParameterWords[meter->ParameterWords.size() - 2], 0x02155551);
        const auto address = static_cast<std::uint32_t>(meter->Inputs[0]->Address);
        for (int shift : {24, 16, 8, 0})
            tail.push_back(static_cast<std::uint8_t>(address >> shift));
    }
    // The "DV" section ends with the meters' input words.
    const std::vector<std::uint8_t> dv = compiler.DeviceImage;
    ASSERT_GE(dv.size(), 8u);
    EXPECT_EQ(std::vector<std::uint8_t>(dv.end() - 8, dv.end()), tail);
}

// A generator over a hand-made graph, for the cases the shipped library does not reach.
struct HandMade : CodeGenerator {
    explicit HandMade(const PRSInfo* library)
    {
        Library = library;
        PrimitiveOrder.assign(30, -1);
        for (std::int32_t id = 0; id < 30; ++id)
            PrimitiveOrder[static_cast<std::size_t>(id)] = id;
    }
    PrimitiveInstance& Add(std::int32_t id, std::int32_t processor)
    {
        auto q = std::make_unique<PrimitiveInstance>();
        q->PrimitiveId = id;
        q->Processor = processor;
        for (int k = 0; k < 2; ++k) {
            auto t = std::make_unique<GraphTerminal>();
            t->Owner = q.get();
            t->Number = k;
            t->Kind = k == 0 ? kTerminalInput : kTerminalOutput;
            (k == 0 ? q->Inputs : q->Outputs).push_back(std::move(t));
        }
        Primitives.push_back(std::move(q));
        return *Primitives.back();
    }
};

TEST_F(CodeGeneratorTest, DelayPoolsAreLaidOutLargestFirstAndLongDelaysScaled)
{
    HandMade gen(&library);
    const std::int32_t units[] = {256, 1024, 512};
    for (std::int32_t id = 3; id <= 5; ++id)
        gen.Add(id, 0).Amounts.Entries[ResourceVector::kDram] = units[id - 3];
    gen.Primitives[0]->ParameterWords = {5};
    gen.Add(3, 0).ParameterWords = {7};
    gen.Primitives[3]->Amounts.Entries[ResourceVector::kDram] = 256;
    ASSERT_TRUE(gen.Generate(0)) << gen.FailureText;
    EXPECT_EQ(gen.Primitives[0]->ParameterWords[0], 10) << "two long delays on the processor";
    EXPECT_EQ(gen.Primitives[3]->ParameterWords[0], 14);
    const auto base = [&gen](std::int32_t id) {
        for (const PrimitiveInstance* q : gen.Schedule[0])
            if (q->PrimitiveId == id)
                return q->YTerminalBase - 3;
        return -1;
    };
    // Pool 3 holds two delays of 256: 512, as large as pool 5's.
    EXPECT_TRUE(HasSet(gen.MemorySets, {0, 2, base(4), 0x800000}));
    EXPECT_TRUE(HasSet(gen.MemorySets, {0, 2, base(4) + 1, 1023}));
    EXPECT_TRUE(HasSet(gen.MemorySets, {0, 2, base(4) + 2, 0x800000}));
    EXPECT_TRUE(HasSet(gen.MemorySets, {0, 2, base(3), 0x800400}));
    EXPECT_TRUE(HasSet(gen.MemorySets, {0, 2, base(5), 0x800600}));
    // A pool's three words lie below its terminals and are no terminal's word.
    for (const PrimitiveInstance* q : gen.Schedule[0])
        for (std::int32_t id = 3; id <= 5; ++id)
            for (const auto* list : {&q->Inputs, &q->Outputs})
                for (const auto& t : *list)
                    EXPECT_FALSE(t->Address >= base(id) && t->Address < base(id) + 3) << id;
}

TEST_F(CodeGeneratorTest, DelayMemoryBeyondTheDramWindowFailsWithoutAnImage)
{
    HandMade gen(&library);
    gen.Add(3, 0).Amounts.Entries[ResourceVector::kDram] = 0x80000;
    gen.Add(4, 1).Amounts.Entries[ResourceVector::kDram] = 0x80000;
    EXPECT_FALSE(gen.Generate(0)) << "the window's end is reached exactly";
    EXPECT_TRUE(gen.DramExhausted);
    EXPECT_TRUE(gen.CompiledImage().empty());
    gen.Primitives[1]->Amounts.Entries[ResourceVector::kDram] = 0x40000;
    EXPECT_TRUE(gen.Generate(0)) << gen.FailureText;
    EXPECT_FALSE(gen.CompiledImage().empty());
}

TEST_F(CodeGeneratorTest, InputConditioningComesInPairsFedBySilence)
{
    HandMade gen(&library);
    auto silence = std::make_unique<GraphTerminal>();
    silence->Kind = kTerminalSilence;
    silence->IsOutput = 1;
    gen.Pins.push_back(std::move(silence));
    for (int i = 0; i < 3; ++i)
        gen.Add(1, 0);
    ASSERT_TRUE(gen.Generate(0)) << gen.FailureText;
    std::vector<const PrimitiveInstance*> conditioning;
    for (const PrimitiveInstance* q : gen.Schedule[0])
        if (q->PrimitiveId == 1)
            conditioning.push_back(q);
    ASSERT_EQ(conditioning.size(), 4u);
    EXPECT_EQ(gen.Primitives.back()->Inputs[0]->Incoming->Source, gen.Pins[0].get());
    EXPECT_TRUE(gen.Schedule[1].empty());
    // The fixed word sits below the first conditioning instance's coefficients.
    EXPECT_TRUE(HasSet(gen.MemorySets, {0, 1, conditioning[0]->XCoefficientBase - 2, 98325}));
}

TEST(CodeGeneratorImageTest, MemorySetsAreGroupedIntoRunsOfConsecutiveAddresses)
{
    const std::vector<std::uint8_t> bytes = Written([](ByteOrderArchive& ar) {
        WriteMemorySection(ar, {{0, 1, 20, 4}, {0, 1, 11, 2}, {0, 1, 10, 1}, {0, 1, 12, 3}});
    });
    const std::vector<std::uint8_t> expected = {
        'M', 'S', 0, 0, 0, 32, 0, 1, 0, 0, 0, 1, 0, 1, 0, 2,
        0x80, 10, 0, 3, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 3,  // a run of three at 10
        0, 20, 0, 0, 0, 4};                                  // a single value at 20
    EXPECT_EQ(bytes, expected);
}

TEST(CodeGeneratorImageTest, TheNameIsPaddedToAnEvenLengthWithBitSevenCleared)
{
    const auto five = Written([](ByteOrderArchive& ar) { WriteImageName(ar, "Mixer"); });
    EXPECT_EQ(five, (std::vector<std::uint8_t>{0, 6, 'M', 'i', 'x', 'e', 'r', 0}));
    const auto six = Written([](ByteOrderArchive& ar) { WriteImageName(ar, std::string("Mi\xF8") + "ers"); });
    EXPECT_EQ(six, (std::vector<std::uint8_t>{0, 8, 'M', 'i', 'x', 'e', 'r', 's', 0, 0}));
}

TEST(CodeGeneratorImageTest, AMacroPairCarriesOnlyTheOptionsOfItsContainedObject)
{
    MacroDescriptor macro;
    macro.OptionExports = {{50, 0, 0x10000, 7, 1}, {51, 0, 0x20000, 7, 1}, {52, 0, 0x10000, 8, 0}};
    OptionSettings settings;
    for (std::uint16_t id : {50, 51, 52}) {
        settings.Settings.push_back(std::make_unique<CDEVOptionSetting>());
        settings.Settings.back()->Id = id;
        settings.Settings.back()->Value = static_cast<std::uint16_t>(id - 49);
    }
    ClassDescriptor plain;
    struct Case {
        const ClassDescriptor* cls;
        std::uint32_t key;
        std::vector<std::uint16_t> values;
    };
    const Case cases[] = {{&macro, 0x10000, {1, 3}},
                          {&macro, 0x20000, {2}},
                          {&macro, 0x30000, {}},
                          {&plain, 0, {1, 2, 3}},
                          {nullptr, 0, {1, 2, 3}}};
    for (const Case& c : cases)
        EXPECT_EQ(OptionValuesForKey(c.cls, settings, c.key), c.values) << std::hex << c.key;
}

TEST(CodeGeneratorImageTest, OutputRunsMergeOnlyWhereTheRunWordHoldsThem)
{
    struct Case {
        std::vector<OutputRun> in;
        std::vector<OutputRun> out;
    };
    std::vector<OutputRun> long300;
    for (std::int32_t i = 0; i < 300; ++i)
        long300.push_back({100 + i, 1, 1});
    const Case cases[] = {
        {{{10, 1, 1}, {11, 1, 1}, {12, 1, 1}}, {{10, 3, 1}}},
        {{{10, 1, 1}, {14, 1, 1}, {18, 1, 1}, {19, 1, 1}}, {{10, 3, 4}, {19, 1, 1}}},
        {{{10, 1, 1}, {13, 3, 3}}, {{10, 4, 3}}},
        {{{10, 2, 2}, {14, 2, 2}}, {{10, 4, 2}}},
        {{{10, 1, 1}, {30, 1, 1}}, {{10, 1, 1}, {30, 1, 1}}},  // a step of 20 does not fit
        {{{10, 1, 1}, {9, 1, 1}}, {{10, 1, 1}, {9, 1, 1}}},    // nor does a step backwards
        {long300, {{100, 255, 1}, {355, 45, 1}}},                // nor a count of 256
    };
    for (const Case& c : cases) {
        const std::vector<OutputRun> merged = MergeOutputRuns(c.in);
        ASSERT_EQ(merged.size(), c.out.size());
        for (std::size_t i = 0; i < merged.size(); ++i) {
            EXPECT_EQ(merged[i].Start, c.out[i].Start);
            EXPECT_EQ(merged[i].Count, c.out[i].Count);
            EXPECT_EQ(merged[i].Step, c.out[i].Step);
        }
    }
    EXPECT_EQ(PackOutputRun({2, 255, 16}), 255u + 2u * 4096u + 15u * 256u);
}

}  // namespace
}  // namespace korvalin::test
