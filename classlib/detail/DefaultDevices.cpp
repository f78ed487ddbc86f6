// The device types of the product family in the default library: the main DSP device 4760
// and its second edition 4760II, the smaller 4700, and the remote control panel 4730.
#include "classlib/detail/DefaultParts.h"

#include "classlib/ChannelPins.h"

#include <vector>

namespace korvalin::detail {

namespace {
// Flags of device types: a program (configurations of processing objects), button setup,
// serial setup, control ports; banked channels and input conditioning.
constexpr std::uint16_t kHasProgram = 0x01;
// The flags are single bits, so a device type combines them with a bitwise or, and a new one needs
// a bit of its own.
constexpr std::uint16_t kButtonSetup = 0x02;
constexpr std::uint16_t kSerialSetup = 0x04;
constexpr std::uint16_t kControlPorts = 0x08;
constexpr std::uint16_t kInputConditioning = 0x10;
constexpr std::uint16_t kBankedChannels = 0x20;

// Takes the list by value and moves it into the record, so a caller that passes a shared list such
// as kStandardPrimitives keeps it unchanged. Configurations stay in the order of the calls.
void Configuration(LibraryBuilder& b, BoxDescriptorRecord& box, const std::string& name,
                   std::vector<std::uint16_t> primitives)
{
    auto c = std::make_unique<ConfigurationDescriptorRecord>();
    c->NameId = b.Text(name);
    c->Primitives = std::move(primitives);
    box.Configurations.push_back(std::move(c));
}

// The DSP devices use this for their "DRAM" figure: 0x100000 for the 4760, four times that for the
// 4760II and a quarter of it for the 4700.
void NamedValue(LibraryBuilder& b, BoxDescriptorRecord& box, const std::string& name, std::int32_t value)
{
    auto v = std::make_unique<NamedValueRecord>();
    v->NameId = b.Text(name);
    v->Value = value;
    box.NamedValues.push_back(std::move(v));
}

// Describes inputs and outputs in a single block. Each name list gets as many entries as its count
// says, and the counts are narrowed to 16 bits, so they must lie between 0 and 65535.
void Channels(LibraryBuilder& b, BoxDescriptorRecord& box, int inputs, int outputs)
{
    auto block = std::make_unique<DevicePortDescriptorRecord>();
    block->NameId = b.Text("Audio Channels");
    // Port types 771, 772 and 773 tell the audio channels, the contact closures and the control
    // port connector apart. The same numbers are also passed to AddBox below, where they are a
    // different field, so change one use without the other.
    block->PortType = 771;
    block->InputCount = static_cast<std::uint16_t>(inputs);
    block->OutputCount = static_cast<std::uint16_t>(outputs);
    // The block numbers its channels from 1, while the index given to ChannelPinName below runs
    // from 0.
    block->InputNumber = 1;
    block->OutputNumber = 1;
    // The channels are named as the configuration pins that carry them.
    for (int i = 0; i < inputs; ++i)
        block->InputNames.push_back(b.Text(ChannelPinName(i, false)));
    for (int i = 0; i < outputs; ++i)
        block->OutputNames.push_back(b.Text(ChannelPinName(i, true)));
    box.DevicePorts.push_back(std::move(block));
}

/// Two groups of contact-closure control ports, six inputs and two lamp outputs each.
void ContactClosures(LibraryBuilder& b, BoxDescriptorRecord& box)
{
    // Both groups use the same port names, "1" to "6" and "L1" to "L2", so only the block's own
    // name tells them apart.
    for (const char* group : {"Port A", "Port B"}) {
        auto block = std::make_unique<DevicePortDescriptorRecord>();
        block->NameId = b.Text(group);
        block->PortType = 772;
        block->InputCount = 6;
        block->OutputCount = 2;
        // The loop bounds must match the counts set above. They start at 1 because the number
        // itself is the name.
        for (int i = 1; i <= 6; ++i)
            block->InputNames.push_back(b.Text(std::to_string(i)));
        for (int i = 1; i <= 2; ++i)
            block->OutputNames.push_back(b.Text("L" + std::to_string(i)));
        box.DevicePorts.push_back(std::move(block));
    }
}

/// The connector of the device's control ports that a map window's device block shows: one
/// input and one output, named by the first entries of the name lists.
void ControlPortConnector(LibraryBuilder& b, BoxDescriptorRecord& box)
{
    auto connector = std::make_unique<DevicePortDescriptorRecord>();
    connector->NameId = b.Text("Control Ports");
    connector->PortType = 773;
    connector->InputCount = 1;
    connector->OutputCount = 1;
    connector->InputNames.push_back(b.Text("Control In"));
    connector->OutputNames.push_back(b.Text("Control Out"));
    box.DevicePorts.push_back(std::move(connector));
}

// Adds two entries that differ only in their name; the type and the cycle figure are the same for
// both processors.
void Processors(LibraryBuilder& b, BoxDescriptorRecord& box, std::int32_t cycles)
{
    for (const char* name : {"Processor A", "Processor B"}) {
        auto entry = std::make_unique<BoxImplementationEntry>();
        entry->FirstId = b.Text(kProcessorType);
        entry->SecondId = b.Text(name);
        entry->Value = cycles;
        box.ImplementationEntries.push_back(std::move(entry));
    }
}

// Shared by the three DSP device types. Method codes belong to one device type: code 1 is the
// master level here but the button brightness on the 4730.
void DeviceMethods(LibraryBuilder& b, BoxDescriptorRecord& box)
{
    // The step is left out and so takes its default of 0.0.
    box.Methods.push_back(ContinuousMethod(b, 1, "Master Level", 128, -10.0, 10.0, 0.0, 2));
    box.Methods.push_back(DiscreteMethod(b, 2, "Master Mute", 2, 0));
    box.Methods.push_back(DiscreteMethod(b, 3, "Front Panel Lock", 2, 0));
    // Direction is the last parameter, so the step has to be written out here to reach it. This is
    // the one output among the device methods.
    box.Methods.push_back(ContinuousMethod(b, 10, "Temperature", 133, 0.0, 100.0, 25.0, 0, 1.0, kMethodOutput));
}

// Built during static initialisation, so AddDefaultDeviceTypes must not be called from another
// file's static initialiser, which could run before this list exists.
const std::vector<std::uint16_t> kStandardPrimitives = {
    kPrimWire,     kPrimInputConditioning, kPrimLongDelayPool, kPrimShortDelay, kPrimMeter,
    kPrimAnalogIn, kPrimChannelIn,         kPrimAnalogOut,     kPrimChannelOut, kPrimTransferOut,
    kPrimTransferIn, kPrimSync,            kPrimGain,          kPrimMixer,      kPrimBiquad,
    kPrimCrossover, kPrimRouter,           kPrimDynamics,      kPrimToneGenerator};
}  // namespace

void AddDefaultDeviceTypes(LibraryBuilder& b)
{
    // Each device type is filled in completely before the next AddBox call, so no reference to an
    // earlier record is used after a later one is added.
    BoxDescriptorRecord& main = b.AddBox(768, "4760");
    main.SecondNameId = b.Text("Digital Audio Processor");
    // Gives 0x01 + 0x04 + 0x08 + 0x10 = 0x1D.
    main.DescriptorFlags = kHasProgram | kSerialSetup | kControlPorts | kInputConditioning;
    DeviceMethods(b, main);
    main.Options.push_back(Option(b, "Sample Rate", {"44.1 kHz", "48 kHz"}, 1, 0));
    // Goes into KeyedOptions with flags 1, whereas the sample rate goes into Options with flags 0.
    main.KeyedOptions.push_back(Option(b, "Metering", {"Off", "On"}, 1, 1));
    Configuration(b, main, "Standard", kStandardPrimitives);
    // Every configuration type lists the primitives the compiler inserts itself (delays,
    // transfers between the processors, inputs and outputs), so each has its place in the frame.
    Configuration(b, main, "Matrix",
                  {kPrimWire, kPrimInputConditioning, kPrimShortDelay, kPrimMeter, kPrimAnalogIn, kPrimChannelIn,
                   kPrimAnalogOut, kPrimChannelOut, kPrimGain, kPrimMixer, kPrimRouter, kPrimLongDelayPool,
                   kPrimTransferOut, kPrimTransferIn});
    Channels(b, main, 8, 8);
    ContactClosures(b, main);
    ControlPortConnector(b, main);
    NamedValue(b, main, "DRAM", 0x100000);
    Processors(b, main, 0);
    // Every layout of the 4760 starts with a meter fed by an input trim.
    auto fixed = std::make_unique<InstanceDescriptorRecord>();
    // The meter is pushed first and the trim second, which makes them objects 0 and 1 for the
    // connection below. Reordering them means renumbering the connection.
    auto meter = std::make_unique<ContainedInstanceRecord>();
    meter->ClassId = 340;  // Meter: port 0 "Input"
    meter->NameId = b.Text("Input Meter");
    meter->Code = 0x00010000;
    fixed->Instances.push_back(std::move(meter));
    auto trim = std::make_unique<ContainedInstanceRecord>();
    trim->ClassId = 300;  // Gain: port 0 "Input", port 1 "Output"
    trim->NameId = b.Text("Input Trim");
    trim->Code = 0x00020000;
    fixed->Instances.push_back(std::move(trim));
    auto wire = std::make_unique<InstanceConnectionRecord>();
    // Runs from object 1, port 1, the trim's "Output", to object 0, port 0, the meter's "Input".
    wire->FromObject = 1, wire->FromPort = 1, wire->ToObject = 0, wire->ToPort = 0;
    fixed->Connections.push_back(std::move(wire));
    main.InstanceDescriptors.push_back(std::move(fixed));
    main.ExtraValue = 0x4760;

    BoxDescriptorRecord& second = b.AddBox(773, "4760II");
    second.SecondNameId = b.Text("Digital Audio Processor II");
    second.DescriptorFlags = kHasProgram | kSerialSetup | kControlPorts | kInputConditioning | kBankedChannels;
    DeviceMethods(b, second);
    second.Options.push_back(Option(b, "Sample Rate", {"44.1 kHz", "48 kHz"}, 1, 0));
    second.KeyedOptions.push_back(Option(b, "Metering", {"Off", "On"}, 1, 1));
    // Extends a copy, so the 4760 keeps its 19 primitives while this list grows to 24.
    std::vector<std::uint16_t> extended = kStandardPrimitives;
    for (std::uint16_t id : {kPrimDelayPoolB, kPrimDelayPoolC, kPrimDelayPoolD, kPrimAnalogOutChain, kPrimBankSelect})
        extended.push_back(id);
    Configuration(b, second, "Standard", extended);
    // The 4760's "Matrix" list plus kPrimBankSelect, which goes with the kBankedChannels flag set
    // above. The additional delay pools are listed only in "Standard".
    Configuration(b, second, "Matrix",
                  {kPrimWire, kPrimInputConditioning, kPrimShortDelay, kPrimMeter, kPrimAnalogIn, kPrimChannelIn,
                   kPrimAnalogOut, kPrimChannelOut, kPrimGain, kPrimMixer, kPrimRouter, kPrimBankSelect,
                   kPrimLongDelayPool, kPrimTransferOut, kPrimTransferIn});
    Channels(b, second, 16, 16);
    ContactClosures(b, second);
    ControlPortConnector(b, second);
    NamedValue(b, second, "DRAM", 0x400000);
    Processors(b, second, 3072);

    BoxDescriptorRecord& small = b.AddBox(771, "4700");
    small.SecondNameId = b.Text("Compact Audio Processor");
    // Has no kInputConditioning flag, and accordingly kPrimInputConditioning is absent from the
    // configuration below.
    small.DescriptorFlags = kHasProgram | kSerialSetup | kControlPorts;
    DeviceMethods(b, small);
    Configuration(b, small, "Standard",
                  {kPrimWire, kPrimMeter, kPrimAnalogIn, kPrimAnalogOut, kPrimGain, kPrimMixer, kPrimBiquad,
                   kPrimShortDelay, kPrimLongDelayPool, kPrimChannelIn, kPrimChannelOut, kPrimTransferOut,
                   kPrimTransferIn});
    Channels(b, small, 4, 4);
    ContactClosures(b, small);
    ControlPortConnector(b, small);
    NamedValue(b, small, "DRAM", 0x40000);
    Processors(b, small, 1024);

    // The panel has no program flag and gets no channels, control ports or processors.
    BoxDescriptorRecord& panel = b.AddBox(772, "4730");
    panel.SecondNameId = b.Text("Remote Control Panel");
    panel.DescriptorFlags = kButtonSetup | kSerialSetup;
    // Four states, numbered 0 to 3, starting in state 2.
    panel.Methods.push_back(DiscreteMethod(b, 1, "Button Brightness", 4, 2));
    panel.Methods.push_back(DiscreteMethod(b, 2, "Panel Lock", 2, 0));
    // The empty list still adds a configuration record, one without primitives.
    Configuration(b, panel, "Panel", {});
}

}  // namespace korvalin::detail
