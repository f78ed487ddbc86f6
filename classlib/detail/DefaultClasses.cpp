// The processing-object classes of the default library: gains and mixers, equalisers,
// crossovers, delays, meters, routers, dynamics and generators, each with its methods, laws,
// ports, options and the implementation the compiler expands.
#include "classlib/detail/DefaultParts.h"

namespace korvalin::detail {

namespace {
enum Law : std::uint16_t {
    kLinear = 0,
    kLog = 1,
    kGain = 2,
    kFreq = 3,
    kThreshold = 4,
    kRatio = 5,
    kRelease = 6,
    kNotch = 7
};
enum Type : std::int32_t { kDb = 128, kTime = 129, kHz = 130, kScalar = 131, kInteger = 133 };

void Use(ClassImplementation& impl, LibraryBuilder& b, const std::string& name, std::uint16_t primitive,
         std::uint16_t index, OptionCondition condition = {})
{
    auto use = std::make_unique<PrimitiveUseRecord>(condition);
    use->NameId = b.Text(name);
    use->PrimitiveId = primitive;
    use->UseIndex = index;
    impl.PrimitiveUses.push_back(std::move(use));
}

// An element port wired to a class port.
void ToClassPort(ClassImplementation& impl, LibraryBuilder& b, std::uint16_t index, const std::string& elementPort,
                 const std::string& classPort, OptionCondition condition = {})
{
    auto c = std::make_unique<ImplementationConnectionRecord>(condition);
    c->SourceIndex = index;
    c->SourcePort = b.Text(elementPort);
    c->ClassPort = b.Text(classPort);
    impl.Connections.push_back(std::move(c));
}

// An element's output wired to another element's input.
void Chain(ClassImplementation& impl, LibraryBuilder& b, std::uint16_t from, std::uint16_t to,
           OptionCondition condition = {})
{
    auto c = std::make_unique<ImplementationConnectionRecord>(condition);
    c->SourceIndex = from;
    c->SourcePort = b.Text("Output");
    c->TargetIndex = to;
    c->TargetPort = b.Text("Input");
    c->ToElement = 1;
    impl.Connections.push_back(std::move(c));
}

// Element ports prefix1.. wired to the class ports of the same names, over 0 .. last.
void RangeToClassPorts(ClassImplementation& impl, LibraryBuilder& b, std::uint16_t index, const std::string& prefix,
                       Expression last)
{
    auto c = std::make_unique<RangedConnectionRecord>();
    c->SourceIndex = index;
    c->SourcePort = b.TextRange(prefix, 16);
    c->ClassPort = c->SourcePort;
    c->FirstIndex = Constant(0);
    c->LastIndex = std::move(last);
    impl.Connections.push_back(std::move(c));
}

void Bind(ClassDescriptor& cls, std::uint16_t variable, std::uint32_t use, std::int32_t value,
          OptionCondition condition = {})
{
    auto binding = std::make_unique<ParameterBindingRecord>(condition);
    binding->VariableNumber = variable;
    binding->UseIndex = use;
    binding->Value = value;
    cls.ParameterBindings.push_back(std::move(binding));
}

// Input and Output class ports and a single-element implementation between them.
ClassImplementation& Inline(LibraryBuilder& b, ClassDescriptor& cls, std::uint16_t primitive, const std::string& use)
{
    cls.Ports.push_back(Port(b, "Input", false));
    cls.Ports.push_back(Port(b, "Output", true));
    ClassImplementation& impl = b.AddImplementation(cls.Id, kProcessorType);
    Use(impl, b, use, primitive, 1);
    ToClassPort(impl, b, 1, "Input", "Input");
    ToClassPort(impl, b, 1, "Output", "Output");
    return impl;
}

void Gains(LibraryBuilder& b)
{
    const char* group = "Gains and Mixers";
    ClassDescriptor& gain = b.AddClass(300, "Gain", group);
    gain.Methods.push_back(ContinuousMethod(b, 1, "Level", kDb, kGainLowest, kGainHighest, 0.0, kGain, 0.1));
    gain.Methods.push_back(DiscreteMethod(b, 2, "Mute", 2, 0));
    gain.Methods.push_back(DiscreteMethod(b, 3, "Polarity", 2, 0));
    Inline(b, gain, kPrimGain, "Gain");

    // Stereo: two gain elements over the ports In1/In2 and Out1/Out2.
    ClassDescriptor& stereo = b.AddClass(301, "Stereo Gain", group);
    stereo.Methods.push_back(ContinuousMethod(b, 1, "Level", kDb, -60.0, 10.0, 0.0, 8, 0.5));
    stereo.Methods.push_back(ContinuousMethod(b, 2, "Balance", kScalar, -1.0, 1.0, 0.0, kLinear, 0.01));
    stereo.Methods.push_back(DiscreteMethod(b, 3, "Mute", 2, 0));
    stereo.Options.push_back(Option(b, "Link", {"Linked", "Independent"}, 0, 1));
    auto independent = std::make_unique<StringIdRecord>(When(b, "Link", 1));
    independent->NameId = b.Text("Dual Gain");
    stereo.ConditionalNames.push_back(std::move(independent));
    stereo.Ports.push_back(RangedPort(b, "In", false, Constant(1)));
    stereo.Ports.push_back(RangedPort(b, "Out", true, Constant(1)));
    ClassImplementation& impl = b.AddImplementation(301, kProcessorType);
    for (std::uint16_t i = 1; i <= 2; ++i) {
        Use(impl, b, "Gain " + std::to_string(i), kPrimGain, i);
        ToClassPort(impl, b, i, "Input", "In" + std::to_string(i));
        ToClassPort(impl, b, i, "Output", "Out" + std::to_string(i));
    }

    // A mixer of 4 or 8 inputs by its option: the binding of the channel variable sets the
    // primitive's size and the ports' range (use 0 is the class's own ports).
    ClassDescriptor& mixer = b.AddClass(302, "Mixer", group);
    mixer.Options.push_back(Option(b, "Inputs", {"4 Inputs", "8 Inputs"}, 0, 1));
    for (int i = 1; i <= 8; ++i) {
        auto level = ContinuousMethod(b, i, "Input Level " + std::to_string(i), kDb, -10.0, 10.0, -10.0, kGain, 0.1);
        if (i > 4)
            level->Condition = When(b, "Inputs", 1);
        mixer.Methods.push_back(std::move(level));
    }
    mixer.Methods.push_back(ContinuousMethod(b, 9, "Master Level", kDb, -10.0, 10.0, 0.0, kGain, 0.1));
    mixer.Methods.push_back(DiscreteMethod(b, 10, "Master Mute", 2, 0));
    for (std::uint32_t use : {0u, 1u}) {
        Bind(mixer, kVarChannels, use, 4);
        Bind(mixer, kVarChannels, use, 8, When(b, "Inputs", 1));
    }
    mixer.Ports.push_back(RangedPort(b, "In", false, Linear(-1, 1, kVarChannels)));
    mixer.Ports.push_back(Port(b, "Output", true));
    ClassImplementation& mix = b.AddImplementation(302, kProcessorType);
    Use(mix, b, "Mix Bus", kPrimMixer, 1);
    RangeToClassPorts(mix, b, 1, "In", Linear(-1, 1, kVarChannels));
    ToClassPort(mix, b, 1, "Output", "Output");
}

// Method codes of the parametric equaliser's bands (from 1). The first four aspects of a band
// are numbered 4(n-1)+1 .. 4(n-1)+4; the graph's bandwidth, shape and slope came later and are
// numbered above band 5's, so that stored designs keep their codes. The sixth band came last
// and has a block of its own above them all: its aspects in the same order, 61 to 67.
constexpr int kEqOldBands = 5;
constexpr std::int32_t kEqBand6 = 60;
constexpr std::int32_t EqFrequency(int n) { return n <= kEqOldBands ? (n - 1) * 4 + 1 : kEqBand6 + 1; }
constexpr std::int32_t EqGain(int n) { return n <= kEqOldBands ? (n - 1) * 4 + 2 : kEqBand6 + 2; }
constexpr std::int32_t EqQ(int n) { return EqGain(n) + 1; }
constexpr std::int32_t EqBypass(int n) { return n <= kEqOldBands ? (n - 1) * 4 + 4 : kEqBand6 + 4; }
constexpr std::int32_t EqBandwidth(int n) { return n <= kEqOldBands ? 20 + (n - 1) * 4 + 2 : kEqBand6 + 5; }
constexpr std::int32_t EqShape(int n) { return n <= kEqOldBands ? 20 + (n - 1) * 4 + 3 : kEqBand6 + 6; }
constexpr std::int32_t EqSlope(int n) { return n <= kEqOldBands ? 40 + (n - 1) * 4 + 2 : kEqBand6 + 7; }
// Virtual codes of the switchable values that stand for the selected band, and of the selector
// the group's switchable values share (the network gives it this code).
constexpr std::int32_t kSelectedBand = static_cast<std::int32_t>(0x80000062u);
constexpr std::int32_t kSharedSelector = static_cast<std::int32_t>(0x80FFFFFFu);

// Method codes of the band levels: the first three bands came before the master (4) and keep
// their codes, the later ones follow it; the sharpness came with the response graph.
constexpr std::int32_t BandLevel(int n) { return n < 4 ? n : n + 1; }
constexpr std::int32_t kBandSharpness = 20;
constexpr std::int32_t kSelectedLevel = static_cast<std::int32_t>(0x80000010u);

void Equalisers(LibraryBuilder& b)
{
    const char* group = "Equalisers";
    ClassDescriptor& eq = b.AddClass(310, "Parametric EQ", group);
    // The sixth band's values came after designs were stored: those designs' equalisers are made
    // again when read, keeping their values and gaining the new ones.
    eq.HeaderValue = 2;
    // The settings keep their stored numbers: a design stored with the fewer bands gets a flat
    // fourth band, with the more a flat sixth, so that it sounds as it did.
    eq.Options.push_back(Option(b, "Bands", {"4 Bands", "6 Bands"}, 0, 1));
    ClassImplementation& impl = b.AddImplementation(310, kProcessorType);
    eq.Ports.push_back(Port(b, "Input", false));
    eq.Ports.push_back(Port(b, "Output", true));
    constexpr int kFewer = kEqBands[0];
    constexpr int kMore = kEqBands[1];
    const double centres[kMore] = {100.0, 400.0, 1000.0, 4000.0, 10000.0, 16000.0};
    auto conditionOf = [&](int band) { return band > kFewer ? When(b, "Bands", 1) : OptionCondition{}; };
    // A band's gain follows the notch law: its position is the gain in dB from -19 to 19, which
    // the response graph reads, and the bottom of its travel cuts a notch.
    for (int band = 1; band <= kMore; ++band) {
        const OptionCondition when = conditionOf(band);
        std::string n = std::to_string(band);
        std::unique_ptr<MethodDescriptorRecord> methods[] = {
            ContinuousMethod(b, EqFrequency(band), "Frequency " + n, kHz, 20.0, 20000.0, centres[band - 1],
                             kFreq),
            ContinuousMethod(b, EqGain(band), "Gain " + n, kDb, -19.0, 19.0, 0.0, kNotch, 0.1),
            ContinuousMethod(b, EqQ(band), "Q " + n, kScalar, 0.1, 10.0, 1.0, kLog),
            DiscreteMethod(b, EqBypass(band), "Bypass " + n, 2, 0)};
        for (auto& method : methods) {
            method->Condition = when;
            eq.Methods.push_back(std::move(method));
        }
        Use(impl, b, "Band " + n, kPrimBiquad, static_cast<std::uint16_t>(band), when);
        if (band > 1)
            Chain(impl, b, static_cast<std::uint16_t>(band - 1), static_cast<std::uint16_t>(band), when);
    }
    // What the response graph edits besides frequency, gain and bypass: the bell's width in
    // octaves, the band's shape (bell, high shelf, low shelf) and a shelf's slope.
    for (int band = 1; band <= kMore; ++band) {
        const OptionCondition when = conditionOf(band);
        std::string n = std::to_string(band);
        std::unique_ptr<MethodDescriptorRecord> methods[] = {
            ContinuousMethod(b, EqBandwidth(band), "Bandwidth " + n, kScalar, 0.1, 4.0, 1.0, kLog, 0.01),
            DiscreteMethod(b, EqShape(band), "Shape " + n, 3, 0),
            DiscreteMethod(b, EqSlope(band), "Slope " + n, 4, 2)};
        for (auto& method : methods) {
            method->Condition = when;
            eq.Methods.push_back(std::move(method));
        }
    }
    // Every band of the graphs as one group: a switchable value per aspect standing for the
    // selected band, with that aspect of each band as its targets, and the selector they share.
    // The graph of the fewer bands binds the first of them.
    auto graphBands = std::make_unique<MethodGroupRecord>();
    graphBands->TypeCode = static_cast<std::uint16_t>(800 + kMore);
    graphBands->Law = kLinear;
    for (const GraphValue& value : EqGraphValues(kMore))
        if (value.code != kSharedSelector)
            graphBands->Pairs.push_back({value.code, b.Text(value.name)});
    eq.MethodGroups.push_back(std::move(graphBands));
    // The equaliser's own parameter presets: flat, every band's gain at 0 dB, and speech (with
    // the fewer bands the fifth and sixth are not there and are left out).
    auto flat = std::make_unique<ValueTableRecord>();
    flat->NameId = b.Text(kEqFlatState);
    for (int band = 1; band <= kMore; ++band) {
        flat->Keys.push_back(static_cast<std::uint32_t>(EqGain(band)));
        flat->Values.push_back(0.0f);
    }
    // Speech: the rumble below the voice cut, its presence lifted.
    auto speech = std::make_unique<ValueTableRecord>();
    speech->NameId = b.Text(kEqSpeechState);
    const float speechGains[kMore] = {-6.0f, 0.0f, 2.0f, 3.0f, 0.0f, 0.0f};
    for (int band = 1; band <= kMore; ++band) {
        speech->Keys.push_back(static_cast<std::uint32_t>(EqGain(band)));
        speech->Values.push_back(speechGains[band - 1]);
    }
    auto presets = std::make_unique<ValueTableSet>();
    presets->Tables.push_back(std::move(flat));
    presets->Tables.push_back(std::move(speech));
    eq.ValueTableSets.push_back(std::move(presets));
    ToClassPort(impl, b, 1, "Input", "Input");
    ToClassPort(impl, b, kFewer, "Output", "Output", When(b, "Bands", 0));
    ToClassPort(impl, b, kMore, "Output", "Output", When(b, "Bands", 1));

    for (auto [id, name] : {std::pair{311u, "High Pass Filter"}, {312u, "Low Pass Filter"}}) {
        ClassDescriptor& filter = b.AddClass(id, name, group);
        filter.Methods.push_back(ContinuousMethod(b, 1, "Frequency", kHz, 20.0, 20000.0, id == 311 ? 80.0 : 12000.0,
                                                  kFreq));
        filter.Methods.push_back(DiscreteMethod(b, 2, "Slope", 4, 1));
        Inline(b, filter, kPrimBiquad, "Filter");
    }
    ClassDescriptor& notch = b.AddClass(313, "Notch Filter", group);
    notch.Methods.push_back(ContinuousMethod(b, 1, "Frequency", kHz, 20.0, 20000.0, 1000.0, kFreq));
    notch.Methods.push_back(ContinuousMethod(b, 2, "Depth", kDb, -40.0, 0.0, -20.0, kNotch));
    Inline(b, notch, kPrimBiquad, "Notch");

    // Ten octave band levels and a master, and the sharpness every band shares. One switchable
    // level stands for the band chosen on the control panel (a method group: the sharpness,
    // then the switchable with its ten targets), and the panel's graph draws the response.
    ClassDescriptor& bands = b.AddClass(391, "Band Levels", group);
    for (int i = 1; i <= kBandLevelBands; ++i)
        bands.Methods.push_back(
            ContinuousMethod(b, BandLevel(i), "Level " + std::to_string(i), kDb, -10.0, 10.0, 0.0, kGain, 0.1));
    bands.Methods.push_back(ContinuousMethod(b, 4, "Master Level", kDb, -10.0, 10.0, 0.0, kGain, 0.1));
    bands.Methods.push_back(ContinuousMethod(b, kBandSharpness, "Sharpness", kScalar, 0.5, 4.0, 1.0, kLinear, 0.01));
    auto levels = std::make_unique<MethodGroupRecord>();
    levels->TypeCode = 864 + kBandLevelBands;
    levels->Law = kGain;
    for (const GraphValue& value : BandLevelGraphValues())
        levels->Pairs.push_back({value.code, b.Text(value.name)});
    bands.MethodGroups.push_back(std::move(levels));
    Inline(b, bands, kPrimGain, "Gain");
}

// Method codes of a crossover's outputs (from 1). Each output has a high-pass (its lower side)
// and a low-pass (its upper side) of its own, each switched on or off. An output's low-pass
// keeps the code of the crossover frequency above it, so that stored designs keep their
// splits; the rest came with the response graph.
constexpr std::int32_t CrossoverHigh(int way) { return way; }
constexpr std::int32_t CrossoverLevel(int way) { return 10 + way; }
constexpr std::int32_t CrossoverLow(int way) { return 20 + way; }
constexpr std::int32_t CrossoverLowOn(int way) { return 30 + way; }
constexpr std::int32_t CrossoverHighOn(int way) { return 40 + way; }
constexpr std::int32_t CrossoverDelay(int way) { return 50 + way; }
// Below the highest output, an output's low-pass is the crossover frequency to the next.
std::string CrossoverHighName(int way, int ways)
{
    return (way < ways ? "Crossover Frequency " : "High Frequency ") + std::to_string(way);
}
// Virtual codes of the values that stand for the selected handle (its frequency, its side on
// or off), followed by those of the switchable values that stand for the selected output.
constexpr std::int32_t kCrossoverSelected = static_cast<std::int32_t>(0x80000070u);

void Crossovers(LibraryBuilder& b)
{
    for (auto [id, ways] : {std::pair{320u, 2}, {321u, 3}}) {
        ClassDescriptor& x = b.AddClass(id, std::to_string(ways) + "-Way Crossover", "Crossovers");
        const double splits[] = {500.0, 3000.0};
        for (int way = 1; way <= ways; ++way) {
            const std::string n = std::to_string(way);
            // The lowest output's high-pass and the highest output's low-pass start off.
            const double low = way == 1 ? 20.0 : splits[way - 2];
            const double high = way == ways ? 20000.0 : splits[way - 1];
            // The log law spreads 20 Hz to 20 kHz over whatever travel a control gives it: the
            // graph puts that travel across its plot.
            x.Methods.push_back(
                ContinuousMethod(b, CrossoverHigh(way), CrossoverHighName(way, ways), kHz, 20.0, 20000.0, high, kLog));
            x.Methods.push_back(ContinuousMethod(b, CrossoverLevel(way), "Output Level " + n, kDb, -10.0, 10.0, 0.0,
                                                 kGain, 0.1));
            x.Methods.push_back(ContinuousMethod(b, CrossoverLow(way), "Low Frequency " + n, kHz, 20.0, 20000.0, low,
                                                 kLog));
            x.Methods.push_back(DiscreteMethod(b, CrossoverLowOn(way), "Low Filter " + n, 2, way == 1 ? 0 : 1));
            x.Methods.push_back(DiscreteMethod(b, CrossoverHighOn(way), "High Filter " + n, 2, way == ways ? 0 : 1));
            x.Methods.push_back(ContinuousMethod(b, CrossoverDelay(way), "Delay " + n, kTime, 0.0, 0.01, 0.0, kLinear,
                                                 0.00002));
        }
        // The graph's outputs as one group, made in the order the graph binds them.
        auto graph = std::make_unique<MethodGroupRecord>();
        graph->TypeCode = static_cast<std::uint16_t>(832 + ways);
        graph->Law = kLog;
        for (const GraphValue& value : CrossoverGraphValues(ways))
            if (value.code != kSharedSelector)
                graph->Pairs.push_back({value.code, b.Text(value.name)});
        x.MethodGroups.push_back(std::move(graph));
        for (std::uint32_t use : {0u, 1u})
            Bind(x, kVarChannels, use, ways);
        x.Ports.push_back(Port(b, "Input", false));
        x.Ports.push_back(RangedPort(b, "Out", true, Constant(ways - 1)));
        ClassImplementation& impl = b.AddImplementation(id, kProcessorType);
        Use(impl, b, "Filter Bank", kPrimCrossover, 1);
        ToClassPort(impl, b, 1, "Input", "Input");
        RangeToClassPorts(impl, b, 1, "Out", Constant(ways - 1));
    }
}

void Others(LibraryBuilder& b)
{
    ClassDescriptor& delay = b.AddClass(330, "Delay", "Delays");
    delay.Methods.push_back(ContinuousMethod(b, 1, "Delay Time", kTime, 0.0, 1.0, 0.0, kLinear, 0.00002));
    delay.Methods.push_back(DiscreteMethod(b, 2, "Bypass", 2, 0));
    Inline(b, delay, kPrimShortDelay, "Delay Line");

    ClassDescriptor& meter = b.AddClass(340, "Meter", "Meters");
    meter.Methods.push_back(ContinuousMethod(b, 1, "Level", kDb, -60.0, 20.0, -60.0, kLinear, 0.0, kMethodMeter));
    meter.Methods.push_back(DiscreteMethod(b, 2, "Ballistics", 3, 0));
    meter.OptionNames.push_back(b.Text("Metering"));  // taken from the device type
    meter.ExtraValue = 1;
    meter.Ports.push_back(Port(b, "Input", false));
    ClassImplementation& m = b.AddImplementation(340, kProcessorType);
    Use(m, b, "Detector", kPrimMeter, 1);
    ToClassPort(m, b, 1, "Input", "Input");

    ClassDescriptor& router = b.AddClass(350, "Router 8x8", "Routers");
    for (int out = 1; out <= 8; ++out)
        router.Methods.push_back(DiscreteMethod(b, out, "Source " + std::to_string(out), 9,
                                                static_cast<std::uint16_t>(out)));
    router.Ports.push_back(RangedPort(b, "In", false, Constant(7)));
    router.Ports.push_back(RangedPort(b, "Out", true, Constant(7)));
    ClassImplementation& r = b.AddImplementation(350, kProcessorType);
    Use(r, b, "Crosspoints", kPrimRouter, 1);
    RangeToClassPorts(r, b, 1, "In", Constant(7));
    RangeToClassPorts(r, b, 1, "Out", Constant(7));

    ClassDescriptor& comp = b.AddClass(360, "Compressor", "Dynamics");
    comp.Methods.push_back(ContinuousMethod(b, 1, "Threshold", kDb, -40.0, 0.0, -10.0, kThreshold, 0.5));
    comp.Methods.push_back(ContinuousMethod(b, 2, "Ratio", kScalar, 1.0, 20.0, 2.0, kRatio, 0.1));
    comp.Methods.push_back(ContinuousMethod(b, 3, "Attack", kTime, 0.0001, 0.1, 0.005, kLog));
    comp.Methods.push_back(ContinuousMethod(b, 4, "Release", kTime, 0.01, 3.0, 0.2, kRelease));
    comp.Methods.push_back(ContinuousMethod(b, 5, "Makeup Gain", kDb, 0.0, 20.0, 0.0, kLinear, 0.5));
    comp.Methods.push_back(ContinuousMethod(b, 6, "Gain Reduction", kDb, -40.0, 0.0, 0.0, kLinear, 0.0,
                                            kMethodMeter));
    Inline(b, comp, kPrimDynamics, "Compressor");

    ClassDescriptor& tone = b.AddClass(370, "Tone Generator", "Generators");
    tone.Methods.push_back(ContinuousMethod(b, 1, "Frequency", kHz, 20.0, 20000.0, 1000.0, kFreq));
    tone.Methods.push_back(ContinuousMethod(b, 2, "Level", kDb, -10.0, 10.0, -10.0, kGain, 0.1));
    tone.Methods.push_back(DiscreteMethod(b, 3, "Waveform", 3, 0));
    tone.Ports.push_back(Port(b, "Output", true));
    ClassImplementation& t = b.AddImplementation(370, kProcessorType);
    Use(t, b, "Oscillator", kPrimToneGenerator, 1);
    ToClassPort(t, b, 1, "Output", "Output");

    // The silence source: no processing of its own and no network handle.
    ClassDescriptor& silence = b.AddClass(314, "Silence", "Generators");
    silence.DescriptorFlags = 2;
    silence.Ports.push_back(Port(b, "Output", true));
    b.AddImplementation(314, kProcessorType);

    ClassDescriptor& counter = b.AddClass(380, "Step Counter", "Generators");
    counter.Methods.push_back(ContinuousMethod(b, 1, "Count", kInteger, 0.0, 100.0, 0.0, kLinear, 1.0));
    counter.Ports.push_back(Port(b, "Output", true));
    ClassImplementation& c = b.AddImplementation(380, kProcessorType);
    Use(c, b, "Counter", kPrimToneGenerator, 1);
    ToClassPort(c, b, 1, "Output", "Output");
}
}  // namespace

std::vector<GraphValue> EqGraphValues(int bands)
{
    struct Aspect {
        const char* name;
        std::int32_t (*code)(int);
    };
    const Aspect aspects[] = {{"Frequency", EqFrequency}, {"Gain", EqGain},   {"Bandwidth", EqBandwidth},
                              {"Bypass", EqBypass},       {"Shape", EqShape}, {"Slope", EqSlope}};
    std::vector<GraphValue> values{{kSharedSelector, "Selected Band"}};
    std::int32_t selected = kSelectedBand;
    for (const Aspect& aspect : aspects) {
        values.push_back({selected, std::string("Selected ") + aspect.name});
        selected += 4;
        for (int band = 1; band <= bands; ++band)
            values.push_back({aspect.code(band), std::string(aspect.name) + " " + std::to_string(band)});
    }
    return values;
}

std::vector<GraphValue> CrossoverGraphValues(int ways)
{
    struct Aspect {
        const char* name;
        std::int32_t (*code)(int);
    };
    const Aspect aspects[] = {{"Low Frequency", CrossoverLow},   {"High Frequency", CrossoverHigh},
                              {"Output Level", CrossoverLevel},  {"Delay", CrossoverDelay},
                              {"Low Filter", CrossoverLowOn},    {"High Filter", CrossoverHighOn}};
    std::vector<GraphValue> values{{kSharedSelector, "Selected Output"},
                                   {kCrossoverSelected, "Selected Frequency"},
                                   {kCrossoverSelected + 1, "Selected Filter"}};
    std::int32_t selected = kCrossoverSelected + 2;
    for (const Aspect& aspect : aspects) {
        values.push_back({selected++, std::string("Selected ") + aspect.name});
        for (int way = 1; way <= ways; ++way)
            values.push_back({aspect.code(way), aspect.code == CrossoverHigh
                                                    ? CrossoverHighName(way, ways)
                                                    : std::string(aspect.name) + " " + std::to_string(way)});
    }
    return values;
}

std::vector<GraphValue> BandLevelGraphValues()
{
    std::vector<GraphValue> values{{kBandSharpness, "Sharpness"}, {kSelectedLevel, "Selected Level"}};
    for (int band = 1; band <= kBandLevelBands; ++band)
        values.push_back({BandLevel(band), "Level " + std::to_string(band)});
    return values;
}

void AddDefaultClasses(LibraryBuilder& b)
{
    Gains(b);
    Equalisers(b);
    Crossovers(b);
    Others(b);
}

}  // namespace korvalin::detail
