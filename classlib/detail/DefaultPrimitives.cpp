// The processor type and the DSP primitives of the default library. The amounts are ours:
// plausible for a 56-bit-accumulator audio DSP at 48 kHz and consistent with each other.
#include "classlib/detail/DefaultParts.h"

namespace korvalin::detail {

namespace {
// The name goes through the builder's text table, so a demand and a processor capacity spelled
// alike, such as "Cycles", carry the same number; a different spelling would become a separate
// text.
void Resource(LibraryBuilder& b, PrimitiveRecord& p, const std::string& name, Expression amount,
              Expression shared = {})
{
    auto r = std::make_unique<PrimitiveResourceRecord>();
    r->NameId = b.Text(name);
    r->Amount = std::move(amount);
    r->SharedAmount = std::move(shared);
    p.Resources.push_back(std::move(r));
}

// The third member depends on the kind: for a value block it is the block's size, for a computed
// word the word's value.
void ValueBlock(PrimitiveRecord& p, std::uint16_t number, Expression size)
{
    p.Parameters.push_back({PrimitiveRecord::kValueBlock, number, std::move(size)});
}

void ComputedWord(PrimitiveRecord& p, std::uint16_t number, Expression value)
{
    p.Parameters.push_back({PrimitiveRecord::kComputedWord, number, std::move(value)});
}

// "Input" and "Output" ports, as the primitive needs them.
PrimitiveRecord& Simple(LibraryBuilder& b, std::uint16_t id, const std::string& name, bool in, bool out,
                        std::int32_t cycles)
{
    // The record sits on the heap behind the builder's list, so this reference, and the one
    // returned, stays valid while more primitives are added.
    PrimitiveRecord& p = b.AddPrimitive(id, name);
    if (in)
        p.Ports.push_back(Port(b, "Input", false));
    if (out)
        p.Ports.push_back(Port(b, "Output", true));
    // A primitive that costs nothing, such as the wire, gets no "Cycles" entry at all rather than
    // one of 0.
    if (cycles > 0)
        Resource(b, p, "Cycles", Constant(cycles));
    return p;
}
}  // namespace

void AddDefaultProcessorsAndPrimitives(LibraryBuilder& b)
{
    ProcessorDescriptorRecord& dsp = b.AddProcessor(kProcessorType);
    dsp.AltNameId = b.Text("DSP56 Audio Processor");
    // Only the first pair names its type: that lets the compiler deduce the list's element type,
    // and the braced entries after it convert to it.
    for (auto [name, value] : {std::pair{"Cycles", 2048}, {"DRAM Cycles", 512}, {"DMA Cycles", 256},
                               {"X-memory", 8192}, {"Y-memory", 8192}, {"Coeffs", 4096}}) {
        auto capacity = std::make_unique<NamedValueRecord>();
        capacity->NameId = b.Text(name);
        capacity->Value = value;
        dsp.Capacities.push_back(std::move(capacity));
    }

    Simple(b, kPrimWire, "Wire", true, true, 0);
    PrimitiveRecord& conditioning = Simple(b, kPrimInputConditioning, "Input Conditioning", true, true, 6);
    ComputedWord(conditioning, 0, Constant(0x00F00001));
    for (auto [id, name] : {std::pair{kPrimLongDelayPool, "Long Delay Pool"}, {kPrimDelayPoolB, "Delay Pool B"},
                            {kPrimDelayPoolC, "Delay Pool C"}, {kPrimDelayPoolD, "Delay Pool D"}}) {
        PrimitiveRecord& pool = Simple(b, id, name, true, true, 4);
        Resource(b, pool, "DRAM Cycles", Constant(2));
        // The amount proper is 0 and the whole 0x10000 (65536) sits in the shared amount, which no
        // other resource here sets.
        Resource(b, pool, "DRAM", Constant(0), Constant(0x10000));
    }
    PrimitiveRecord& shortDelay = Simple(b, kPrimShortDelay, "Short Delay", true, true, 5);
    // Delay memory: 10 ms of samples at 48 kHz unless the class binds variable 2.
    shortDelay.SubExpressions.push_back({2, Constant(480)});
    // One variable token and no operator: the amount is variable 2 itself, so it is 480 by default
    // and follows the class's binding otherwise. The number must match the sub-expression's.
    Expression delayWords;
    delayWords.Tokens = {{Expression::kVariable, 2}};
    Resource(b, shortDelay, "Y-memory", std::move(delayWords));
    ValueBlock(shortDelay, 1, Constant(1));
    PrimitiveRecord& meter = Simple(b, kPrimMeter, "Meter", true, false, 3);
    Resource(b, meter, "X-memory", Constant(2));
    ValueBlock(meter, 1, Constant(1));
    // An input primitive's input is the word it reads the pin from, an output primitive's
    // output the word it writes the pin to; the compiled image sets both.
    Simple(b, kPrimAnalogIn, "Analog In", true, true, 2);
    Simple(b, kPrimChannelIn, "Channel In", true, true, 1);
    Simple(b, kPrimAnalogOut, "Analog Out", true, true, 2);
    Simple(b, kPrimChannelOut, "Channel Out", true, true, 1);
    Simple(b, kPrimAnalogOutChain, "Analog Out Chain", true, true, 3);
    // A transfer out feeds its transfer in through the block they share in DRAM.
    PrimitiveRecord& transferOut = Simple(b, kPrimTransferOut, "Transfer Out", true, true, 2);
    Resource(b, transferOut, "DMA Cycles", Constant(1));
    PrimitiveRecord& transferIn = Simple(b, kPrimTransferIn, "Transfer In", true, true, 2);
    Resource(b, transferIn, "DMA Cycles", Constant(1));
    Simple(b, kPrimSync, "Sync", false, false, 1);
    Simple(b, kPrimBankSelect, "Bank Select", false, false, 1);

    PrimitiveRecord& gain = Simple(b, kPrimGain, "Gain", true, true, 3);
    // The coefficient count equals the size of value block 1, here and in the mixer, biquad,
    // crossover, dynamics and tone generator: a change to one needs the same change to the other.
    Resource(b, gain, "Coeffs", Constant(1));
    ValueBlock(gain, 1, Constant(1));

    // The channel count comes from the class's binding of variable 1.
    PrimitiveRecord& mixer = b.AddPrimitive(kPrimMixer, "Mixer");
    // Linear(-1, 1, n) is n - 1, so four channels give 3.
    mixer.Ports.push_back(RangedPort(b, "In", false, Linear(-1, 1, kVarChannels)));
    mixer.Ports.push_back(Port(b, "Output", true));
    // With 4 channels this is 2 + 2 × 4 = 10 cycles; the coefficients come to 1 + 4 = 5, one more
    // than there are channels.
    Resource(b, mixer, "Cycles", Linear(2, 2, kVarChannels));
    Resource(b, mixer, "Coeffs", Linear(1, 1, kVarChannels));
    ValueBlock(mixer, 1, Linear(1, 1, kVarChannels));

    PrimitiveRecord& biquad = Simple(b, kPrimBiquad, "Biquad", true, true, 10);
    Resource(b, biquad, "Coeffs", Constant(5));
    Resource(b, biquad, "Y-memory", Constant(4));
    ValueBlock(biquad, 1, Constant(5));

    PrimitiveRecord& crossover = b.AddPrimitive(kPrimCrossover, "Crossover");
    // Built port by port instead of through Simple, which adds only single ports and a constant
    // cycle count: the outputs and costs here depend on the channel count.
    crossover.Ports.push_back(Port(b, "Input", false));
    crossover.Ports.push_back(RangedPort(b, "Out", true, Linear(-1, 1, kVarChannels)));
    // These costs have no fixed part: 3 channels take 60 cycles, 30 coefficients and 24 of
    // Y-memory.
    Resource(b, crossover, "Cycles", Linear(0, 20, kVarChannels));
    Resource(b, crossover, "Coeffs", Linear(0, 10, kVarChannels));
    Resource(b, crossover, "Y-memory", Linear(0, 8, kVarChannels));
    ValueBlock(crossover, 1, Linear(0, 10, kVarChannels));

    PrimitiveRecord& router = b.AddPrimitive(kPrimRouter, "Router");
    // Constants, not the channel variable: the router's port ranges, cycles and value block stay
    // the same whatever a class binds.
    router.Ports.push_back(RangedPort(b, "In", false, Constant(7)));
    router.Ports.push_back(RangedPort(b, "Out", true, Constant(7)));
    Resource(b, router, "Cycles", Constant(16));
    ValueBlock(router, 1, Constant(8));

    PrimitiveRecord& dynamics = Simple(b, kPrimDynamics, "Dynamics", true, true, 24);
    Resource(b, dynamics, "X-memory", Constant(4));
    Resource(b, dynamics, "Coeffs", Constant(6));
    ValueBlock(dynamics, 1, Constant(6));

    PrimitiveRecord& tone = Simple(b, kPrimToneGenerator, "Tone Generator", false, true, 8);
    Resource(b, tone, "Coeffs", Constant(2));
    ValueBlock(tone, 1, Constant(2));
}

}  // namespace korvalin::detail
