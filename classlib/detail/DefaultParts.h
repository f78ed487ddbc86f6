#pragma once

#include "classlib/detail/LibraryBuilder.h"

#include <string>
#include <vector>

namespace korvalin::detail {

/// The processor type every DSP device of the family carries.
inline constexpr const char* kProcessorType = "DSP56";

/// Primitive ids the configurations and classes of the default library refer to.
enum DefaultPrimitive : std::uint16_t {
    kPrimWire = 0,
    kPrimInputConditioning = 1,
    kPrimLongDelayPool = 3,
    kPrimDelayPoolB = 4,
    kPrimDelayPoolC = 5,
    kPrimDelayPoolD = 6,
    kPrimShortDelay = 7,
    kPrimMeter = 9,
    kPrimAnalogIn = 10,
    kPrimChannelIn = 11,
    kPrimAnalogOut = 12,
    kPrimChannelOut = 13,
    kPrimAnalogOutChain = 14,
    kPrimTransferOut = 16,
    kPrimTransferIn = 17,
    kPrimSync = 19,
    kPrimGain = 20,
    kPrimMixer = 21,
    kPrimBiquad = 22,
    kPrimCrossover = 23,
    kPrimRouter = 24,
    kPrimDynamics = 25,
    kPrimToneGenerator = 26,
    kPrimBankSelect = 28,
};

/// Variable numbers of the primitives' expressions, given by the classes' bindings.
inline constexpr std::uint16_t kVarChannels = 1;

/// The bands the parametric equaliser processes under each setting of its "Bands" option, as
/// many as its panel's response graph draws and drags under that setting.
inline constexpr int kEqBands[] = {4, 6};
// The state of the parametric equaliser's own parameter presets that sets every band to 0 dB,
// and that its panel's Reset button recalls.
inline constexpr const char* kEqFlatState = "Flat";
inline constexpr const char* kEqSpeechState = "Speech";

/// The range of the gain's level in dB, over the upper half of its fader's travel.
inline constexpr double kGainLowest = -10.0;
inline constexpr double kGainHighest = 10.0;
/// Where the gain law's lower half starts, at the bottom of the fader's travel just above its
/// "off": the lowest level the fader shows, which the gain panel's Min button sets. (The
/// library stores a press value as a 4-byte real, in which "off" has no exact form.)
inline constexpr double kGainBottom = -100.0;

/// A value a response graph binds, by its method code and name.
struct GraphValue {
    std::int32_t code;
    std::string name;
};

/// The values the equaliser's response graph binds, in the order it takes them: the group's
/// shared selector as the graph's master, then for each aspect (frequency, gain, bandwidth,
/// bypass, shape, slope) the switchable value that stands for the selected band, followed by
/// that aspect of bands 1 to `bands`. The equaliser's method group makes the same values for
/// all its bands in the same order, less the selector, which the group makes last.
std::vector<GraphValue> EqGraphValues(int bands);
/// The values a crossover's response graph binds, in the order it takes them: the group's
/// shared selector as the graph's master, the selected handle's frequency and its filter on or
/// off, then for each aspect (low and high frequency, output level, delay, low and high filter
/// on) the switchable value that stands for the selected output, followed by that aspect of
/// outputs 1 to `ways`. The crossover's method group makes the same values in the same order,
/// less the selector.
std::vector<GraphValue> CrossoverGraphValues(int ways);
/// The octave bands of the band levels, as many as a graphic-EQ graph has.
inline constexpr int kBandLevelBands = 10;
/// The values the band levels' graphic-EQ graph binds, in its order, which is also the order
/// of the class's method group: the sharpness, the switchable level that stands for the
/// selected band, then the level of each band.
std::vector<GraphValue> BandLevelGraphValues();

void AddDefaultProcessorsAndPrimitives(LibraryBuilder& b);
void AddDefaultDeviceTypes(LibraryBuilder& b);
void AddDefaultClasses(LibraryBuilder& b);
/// Classes with link records and value tables.
void AddDefaultLinkedClasses(LibraryBuilder& b);
/// Control dialogs (every element kind, a region), a named style and a macro.
void AddDefaultControlDialogs(LibraryBuilder& b);

// Record helpers shared by the parts.
std::unique_ptr<MethodDescriptorRecord> ContinuousMethod(LibraryBuilder& b, std::int32_t code, const std::string& name,
                                                         std::int32_t dataType, double min, double max, double def,
                                                         std::uint16_t law, double step = 0.0,
                                                         std::int32_t direction = kMethodInput);
std::unique_ptr<MethodDescriptorRecord> DiscreteMethod(LibraryBuilder& b, std::int32_t code, const std::string& name,
                                                       std::uint16_t states, std::uint16_t def,
                                                       std::int32_t direction = kMethodInput);
/// What applies only while the option `option` has the setting `value`.
OptionCondition When(LibraryBuilder& b, const std::string& option, std::int16_t value);
std::unique_ptr<OptionDescriptorRecord> Option(LibraryBuilder& b, const std::string& name,
                                               const std::vector<std::string>& values, std::uint16_t def,
                                               std::uint16_t flags);
std::unique_ptr<PortDescriptorRecord> Port(LibraryBuilder& b, const std::string& name, bool output,
                                           std::int32_t type = 1);
/// A port standing for prefix1 .. prefixN, N given by `last` + 1.
std::unique_ptr<PortDescriptorRecord> RangedPort(LibraryBuilder& b, const std::string& prefix, bool output,
                                                 Expression last);

}  // namespace korvalin::detail
