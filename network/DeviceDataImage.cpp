// A configuration's download image: its compiled image followed by the control-port, control-
// system and association sections, the initial values as a "DF" block, the end marker and the
// check word; and the "TI" block of value formats every device shares.
#include "network/DeviceData.h"

#include "classlib/BoxDescriptorRecord.h"
#include "classlib/ClassDescriptor.h"
#include "config/ConfigurationParts.h"
#include "model/WireEncoding.h"
#include "network/detail/DeviceDataWriters.h"
#include "network/DeviceInstance.h"
#include "network/NetworkInfo.h"
#include "platform/UiServices.h"
#include "platform/WireBytes.h"
#include "values/Links.h"
#include "values/ValueKinds.h"

#include <algorithm>
#include <cstdio>

namespace korvalin {

namespace detail {

// Assembles the bytes a configuration is loaded with and gathers the initial values that go into
// them. BuildDownloadImage copies the compiled image, appends the sections in a fixed order and
// closes with a check word over everything before it. For the values, packets made from a class
// are narrowed to those that apply to the instance, moved from local group numbers to network
// handles and given the current managed setting; WriteValueBlock then sorts and groups them.
// CollectDownloadValues and WriteValueBlock also produce the parameter values file, so a change to
// either alters both outputs.
void WriteByte(ByteOrderArchive& ar, std::uint8_t b)
{
    ar.Write(&b, 1);
}

}  // namespace detail

using detail::WriteAssociationSection;
using detail::WriteByte;
using detail::WriteControlPortSection;

namespace {
constexpr std::size_t kTextFieldMinimum = 6;

/// The text, its terminator, and zeros up to six bytes in all.
void WriteTextField(ByteOrderArchive& ar, const std::string& text)
{
    ar.Write(text.data(), text.size());
    // "kHz" gets three zeros and "Notch" one, six bytes each, and an empty text is six zeros. A
    // text of six characters or more gets just its terminator, so the field has a minimum width,
    // not a fixed one.
    const std::size_t zeros = text.size() < kTextFieldMinimum ? kTextFieldMinimum - text.size() : 1;
    for (std::size_t n = 0; n < zeros; ++n)
        WriteByte(ar, 0);
}

/// Takes the current setting of the instance's managed value for the packet's method, when
/// there is one; otherwise the packet keeps the method's default.
void TakeCurrentValue(CDEVInfo& network, const Possession* owner, std::uint32_t methodCode, CValuePacket& packet)
{
    // When no managed value is found, both casts give null and the packet is left as it came. A
    // continuous value passes through its law as a double, a discrete one as 16 bits.
    CCOMManagedAES24Link* value = network.FindManagedValue(owner, methodCode);
    if (auto* continuous = dynamic_cast<CCOMManagedContinuous*>(value))
        packet.SetFromDouble(continuous->law.GetValue());
    else if (auto* discrete = dynamic_cast<CCOMManagedDiscrete*>(value))
        packet.SetFromShort(static_cast<std::uint16_t>(discrete->intValue));
}

// Adds the packets of one processing object to the list; an object without a class adds none.
void CollectObjectValues(CDEVInfo& network, CDEVProcessingObjectInstance& object, ValuePacketList& out)
{
    const ClassDescriptor* cls = object.GetClass();
    if (!cls)
        return;
    ValuePacketList all = cls->CollectValuePackets();
    ValuePacketList kept;
    object.SelectApplicable(kept, all);
    for (auto& packet : kept) {
        // Saved before Group is overwritten below, because the managed value is looked up by its
        // local method code: the contained number in the upper 16 bits, Code added below it.
        // Contained 2 with Code 5 gives 0x00020005.
        const std::uint32_t contained = packet->Group;
        // A contained object of a macro is numbered from the macro's handle by its index.
        const auto offset = static_cast<std::int16_t>(cls->GetObjectIndex(contained * 65536u));
        packet->Group = static_cast<std::uint32_t>(object.Handle + offset);
        TakeCurrentValue(network, &object, contained * 65536u + packet->Code, *packet);
        out.push_back(std::move(packet));
    }
}

// One entry of the "TI" block. WriteTypeInformation writes the fields in the order they are
// declared here, and in each table entry bottom <= lowest <= highest <= top holds.
struct TypeFormat {
    const char* unit;
    const char* largerUnit;
    std::uint8_t decimals;
    std::uint8_t sign;
    std::uint16_t domain;
    std::int32_t bottom, lowest, highest, top;
    const char* bottomText;
    const char* topText;
};

// Entry 16 repeats entry 11.
const TypeFormat kTypeFormats[22] = {
    {"Hz", "kHz", 2, 0, 0, 13010, 13010, 43010, 43010, "OUT", "OUT"},
    {"dB", "", 1, 1, 1, -32768, -25600, 2560, 2560, "-INF", "OUT"},
    {"dBu", "", 1, 1, 1, -25600, -25600, 4864, 32767, "OUT", "OUT"},
    {"dB", "", 1, 1, 1, -25600, -25600, 2560, 2560, "OUT", "OUT"},
    {"dBu", "", 1, 1, 1, -25600, -25600, 2560, 2560, "OUT", "OUT"},
    {"Oct", "", 2, 0, 1, 13, 13, 768, 768, "OUT", "OUT"},
    {"", "", 0, 0, 7, 0, 0, 1, 1, "OUT", "OUT"},
    {"", "", 0, 0, 7, 0, 0, 1, 1, "OUT", "OUT"},
    {":1", "", 1, 0, 1, 1, 1, 5120, 32767, "OUT", "INF:1"},
    {":1", "", 2, 0, 1, 1, 1, 100, 100, "OUT", "INF:1"},
    {"ms", "s", 2, 0, 2, 0, 0, 32000000, 32000000, "OUT", "OUT"},
    {"ms", "s", 3, 0, 3, 0, 0, 32000000, 32000000, "OUT", "OUT"},
    {"\"", "", 2, 0, 4, 0, 0, 32000000, 32000000, "OUT", "OUT"},
    {"'", "", 3, 0, 5, 0, 0, 32000000, 32000000, "OUT", "OUT"},
    {"m", "km", 3, 0, 6, 0, 0, 32000000, 32000000, "OUT", "OUT"},
    {"ms", "s", 2, 0, 2, 0, 0, 32000000, 32000000, "OUT", "OUT"},
    {"", "", 0, 0, 8, 0, 0, 255, 255, "OUT", "OUT"},
    {"", "", 0, 0, 7, 0, 0, 30000, 30000, "OUT", "OUT"},
    {"dB", "", 1, 1, 1, -32768, -3840, 2560, 5120, "Notch", "OUT"},
    {"", "", 2, 0, 1, 0, 0, 512, 512, "", ""},
    {"dB", "", 1, 1, 1, -32768, -20480, 2560, 2560, "-INF", "OUT"},
    {"\x88", "", 0, 0, 8, 0, 0, 255, 255, "OUT", "OUT"},
};

}  // namespace

void WriteValueBlock(ByteOrderArchive& ar, ValuePacketList& packets)
{
    // The loop below joins only neighbouring packets of a group, so without the sort a group could
    // be written more than once. Groups 7, 3, 7 become 3, 7, 7 and give two groups, of one and two
    // items. The caller's list is left in the new order.
    std::stable_sort(packets.begin(), packets.end(), [](const auto& a, const auto& b) {
        if (a->Group != b->Group)
            return a->Group < b->Group;
        return a->GetKey() < b->GetKey();
    });
    WriteTag(ar, "DF");
    ArchiveSection section;
    section.Begin(ar);
    ar.WriteLong(0xFFFFFFFFu);
    std::uint16_t groups = 0;
    ArchiveCount groupCount;
    groupCount.Begin(ar, groups);
    for (std::size_t i = 0; i < packets.size();) {
        const std::uint32_t group = packets[i]->Group;
        ar.WriteLong(group);
        std::uint16_t items = 0;
        ArchiveCount itemCount;
        itemCount.Begin(ar, items);
        // The outer loop has no step of its own. The packet at i matches the group just read from
        // it, so this loop moves on by at least one and the outer one ends.
        for (; i < packets.size() && packets[i]->Group == group; ++i, ++items)
            packets[i]->WriteItem(ar);
        itemCount.End();
        ++groups;
    }
    groupCount.End();
    section.End();
}

void WriteImageEnd(ByteOrderArchive& ar)
{
    WriteTag(ar, "**");
    ar.WriteLong(0);
}

std::uint16_t ComputeImageCheckWord(const ByteBlock& bytes)
{
    std::uint32_t s = 0;
    // Masking at each step gives the sum modulo 16384 without the running value ever growing
    // large: 16380 plus 10 becomes 6. The top two bits of the result are zero.
    for (std::uint8_t b : bytes)
        s = (s + b) & 0x3FFF;
    return static_cast<std::uint16_t>(s);
}

void WriteTypeInformation(ByteOrderArchive& ar)
{
    WriteTag(ar, "TI");
    ArchiveSection section;
    section.Begin(ar);
    ar.WriteShort(0);
    for (const TypeFormat& f : kTypeFormats) {
        WriteTextField(ar, f.unit);
        WriteTextField(ar, f.largerUnit);
        WriteByte(ar, f.decimals);
        WriteByte(ar, f.sign);
        ar.WriteShort(f.domain);
        for (std::int32_t v : {f.bottom, f.lowest, f.highest, f.top})
            ar.WriteLong(static_cast<std::uint32_t>(v));
        WriteTextField(ar, f.bottomText);
        WriteTextField(ar, f.topText);
    }
    // The marker stands inside the section here and without the 32-bit 0, so WriteImageEnd cannot
    // take its place.
    WriteTag(ar, "**");
    section.End();
}

void CollectDeviceValues(CDEVInfo& network, CDEVDeviceInstance& device, ValuePacketList& out)
{
    if (!device.Type)
        return;
    ValuePacketList all = device.Type->CollectValuePackets();
    ValuePacketList kept;
    device.SelectApplicable(kept, all);
    for (auto& packet : kept) {
        // Groups from the device's type count from the device itself, so group 0 lands on the base
        // handle. The lookup that follows uses Code alone, with no contained number added as for
        // processing objects.
        packet->Group += device.BaseHandle;
        TakeCurrentValue(network, &device, packet->Code, *packet);
        out.push_back(std::move(packet));
    }
}

ValuePacketList CollectDownloadValues(CDEVInfo& network, CDEVDeviceInstance& device,
                                      CDEVConfigurationInstance& configuration,
                                      const std::vector<CLNKAssociation*>& links)
{
    ValuePacketList packets;
    // The order of gathering survives only among packets with the same group and key, since
    // WriteValueBlock sorts stably: objects first, then the device, then the links.
    for (CDEVProcessingObjectInstance* object : configuration.GetProcessingObjects())
        CollectObjectValues(network, *object, packets);
    CollectDeviceValues(network, device, packets);
    // The configuration's handle range and the device's base handle decide which links belong;
    // each of those adds one packet.
    for (CLNKAssociation* link : links)
        if (link->IsInAddressRange(configuration.HandleBase, configuration.HandleCount,
                                   static_cast<std::int32_t>(device.BaseHandle)))
            packets.push_back(link->MakeEnabledPacket());
    return packets;
}

bool BuildDownloadImage(CDEVInfo& network, CDEVDeviceInstance& device, CDEVConfigurationInstance& configuration,
                        DeviceDataSources& sources)
{
    // This exit leaves any earlier DownloadImage in place; GenerateDeviceData has already
    // discarded it before calling.
    if (configuration.CompiledImage.empty()) {
        platform::Ui().MessageBox("Internal error");
        return false;
    }
    ByteBlock image = WriteBlock([&](ByteOrderArchive& ar) {
        ar.Write(configuration.CompiledImage.data(), configuration.CompiledImage.size());
        WriteControlPortSection(network, device, configuration, ar);
        std::vector<AmxControl>& controls = sources.amxControls;
        std::int32_t counters[5];
        // Numbering has to come before the section is written. It changes the list in the sources,
        // which the device's other configurations share, so numbers given for the first are
        // claimed again for the next and stay the same. The counters are not used further here.
        CollectAmxControls(controls, counters);
        WriteAmxSection(ar, controls);
        WriteAssociationSection(configuration, sources.links, static_cast<std::int32_t>(device.BaseHandle), ar);
        ValuePacketList values = CollectDownloadValues(network, device, configuration, sources.links);
        WriteValueBlock(ar, values);
        WriteImageEnd(ar);
    });
    // Taken before the two bytes are appended, so the check word does not cover itself. It follows
    // high byte first: 0x1234 is appended as 12, 34.
    const std::uint16_t check = ComputeImageCheckWord(image);
    image.push_back(static_cast<std::uint8_t>(check >> 8));
    image.push_back(static_cast<std::uint8_t>(check & 0xFF));
    // The size is tested with the check word in place, which leaves at most 32766 bytes for
    // everything before it.
    if (image.size() > kMaxDownloadImage) {
        char text[160];
        // A long name is cut to the buffer; snprintf still ends the text with a zero.
        std::snprintf(text, sizeof text, "Configuration \"%s\" is too large for the device",
                      configuration.Name.c_str());
        platform::Ui().MessageBox(text);
        configuration.DiscardDownloadImage();
        configuration.InvalidateImages();
        return false;
    }
    // Stored only once complete and within the limit, so GetConfigurationImage does not hand out a
    // partial image.
    configuration.DownloadImage = std::move(image);
    return true;
}

}  // namespace korvalin
