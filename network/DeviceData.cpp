// A device's load data: built on the network's request from the writers of its download
// image and presets file (DeviceDataImage.cpp, DeviceDataPorts.cpp, DeviceDataControlSystem.cpp,
// DeviceDataPresets.cpp), kept with the device, and the packet conversions and checks its
// transfers use.
#include "network/DeviceData.h"

#include "classlib/BoxDescriptorRecord.h"
#include "config/ConfigurationParts.h"
#include "network/DeviceInstance.h"
#include "network/NetworkInfo.h"
#include "platform/WireBytes.h"
#include "values/PresetStores.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace korvalin {

namespace {
// The builders here store their files in the CDEVDeviceData that the device owns and that is made
// on first use, while download images sit in the configurations themselves, so a discard has to
// clear both places. GenerateDeviceData starts with such a discard, which also drops the presets
// and the parameter values; these two have to be built after it, through BuildPresetsSection and
// BuildParametersFile. UpdateParameterChecksum runs the parameter path as a whole: build the file,
// take its CRC, then clear the offline flags.
constexpr std::size_t kNameField = 22;
}  // namespace

CDEVDeviceData& DeviceDataOf(CDEVDeviceInstance& device)
{
    if (!device.LoadData)
        device.LoadData = std::make_unique<CDEVDeviceData>();
    return *device.LoadData;
}

void DiscardDeviceData(CDEVDeviceInstance& device)
{
    for (auto& configuration : device.Configurations)
        configuration->DiscardDownloadImage();
    device.LoadData.reset();
}

void GenerateDeviceData(CDEVInfo& network, CDEVDeviceInstance& device, DeviceDataSources& sources)
{
    DiscardDeviceData(device);
    // Fetched only after the discard, which destroys the previous data object; a reference taken
    // earlier would dangle.
    CDEVDeviceData& data = DeviceDataOf(device);
    data.imagesBuilt = true;
    // A device whose type lacks bit 0 of DescriptorFlags gets no images and still ends with
    // imagesBuilt true. One failed configuration clears the flag, but the loop goes on so that the
    // others get their images.
    if (device.Type && (device.Type->DescriptorFlags & 1))
        for (auto& configuration : device.Configurations)
            if (!BuildDownloadImage(network, device, *configuration, sources))
                data.imagesBuilt = false;
    data.eventFilter = WriteBlock([&](ByteOrderArchive& ar) {
        WriteTag(ar, "FI");
        ArchiveSection section;
        section.Begin(ar);
        ar.WriteLong(0);
        device.EventFilter.WriteDownloadChunks(ar);
        section.End();
    });
    data.configurationNames = WriteBlock([&](ByteOrderArchive& ar) {
        ar.WriteShort(static_cast<std::uint16_t>(device.Configurations.size()));
        for (auto& configuration : device.Configurations) {
            // Names are cut to the field, keeping one terminating zero byte.
            std::array<char, kNameField> field{};
            // A 30-character name keeps its first 21 bytes, and a shorter one is filled up with
            // zeros, so each entry takes exactly 22 bytes.
            std::memcpy(field.data(), configuration->Name.data(), std::min(configuration->Name.size(), kNameField - 1));
            ar.Write(field.data(), field.size());
        }
    });
    data.pageCount =
        WriteBlock([&](ByteOrderArchive& ar) { ar.WriteShort(static_cast<std::uint16_t>(device.Pages.size())); });
}

const ByteBlock& BuildPresetsSection(CDEVDeviceInstance& device, DeviceDataSources& sources)
{
    CDEVDeviceData& data = DeviceDataOf(device);
    data.presets = WriteBlock(
        [&](ByteOrderArchive& ar) { WritePresetsSection(ar, sources.designPresets, sources.localStores); });
    // The reference points into the device's own data, so DiscardDeviceData or GenerateDeviceData
    // ends its life.
    return *data.presets;
}

bool BuildParametersFile(CDEVInfo& network, CDEVDeviceInstance& device, DeviceDataSources& sources)
{
    CDEVDeviceData& data = DeviceDataOf(device);
    // Cleared first, so a device without a current configuration is left with no file instead of
    // an earlier build's values. UpdateParameterChecksum depends on this to arrive at 0.
    data.parameterValues.reset();
    CDEVConfigurationInstance* current = device.GetCurrentConfiguration();
    if (!current)
        return false;
    data.parameterValues = WriteBlock([&](ByteOrderArchive& ar) {
        ValuePacketList values = CollectDownloadValues(network, device, *current, sources.links);
        WriteValueBlock(ar, values);
        WriteImageEnd(ar);
    });
    return true;
}

void UpdateParameterChecksum(CDEVInfo& network, CDEVDeviceInstance& device, DeviceDataSources& sources)
{
    BuildParametersFile(network, device, sources);
    const CDEVDeviceData& data = DeviceDataOf(device);
    device.ParameterChecksum = data.parameterValues ? ComputeFileCrc16(*data.parameterValues) : 0;
    SetConfigurationsOffline(device, false);
}

void SetConfigurationsOffline(CDEVDeviceInstance& device, bool offline)
{
    if (!device.Type || !(device.Type->DescriptorFlags & 1))
        return;
    for (auto& configuration : device.Configurations)
        configuration->Offline = offline;
}

const ByteBlock* GetConfigurationImage(CDEVDeviceInstance& device, std::size_t index, bool& missing)
{
    missing = false;
    if (index >= device.Configurations.size())
        return nullptr;
    const ByteBlock& image = device.Configurations[index]->DownloadImage;
    // A built image holds at least its compiled image and the check word, so an empty one can only
    // mean that none is kept.
    if (image.empty()) {
        missing = true;
        return nullptr;
    }
    return &image;
}

std::uint16_t ComputeFileCrc16(const std::uint8_t* bytes, std::size_t count)
{
    return wire::Crc16Arc(bytes, count);
}

}  // namespace korvalin
