#pragma once

// The files a device is loaded with, byte for byte: a configuration's download image ("CP",
// "AX", "IR", "DF" and the end marker after the compiled image, closed by a check word) and the
// device's own sections ("LP" presets, "FI" event filter, configuration names, page count, the
// "TI" type information and the parameter values file). Every number is big-endian.

#include "classlib/ValuePacket.h"
#include "model/ByteOrderArchive.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace korvalin {

class CDEVConfigurationInstance;
class CDEVDeviceInstance;
class CDEVInfo;
class CLNKAssociation;
class cLocalPresetStore;
class ObjectRegistry;

using ByteBlock = std::vector<std::uint8_t>;
using ValuePacketList = std::vector<std::unique_ptr<CValuePacket>>;

/// The largest download image a device takes, its check word included.
inline constexpr std::size_t kMaxDownloadImage = 0x8000;

/// @brief The description a value gives a control for the control system and the ports: a
/// format word, the value, two 16-bit and two 32-bit words.
struct ControlDescription {
    std::uint16_t format = 0;
    std::uint32_t value = 0;
    std::uint16_t word1 = 0, word2 = 0;
    std::uint32_t long1 = 0, long2 = 0;
};

/// @brief One control of the device's control-system page, as the "AX" section needs it.
/// Kinds 4, 5, 12, 13, 14 and 20 drive a value, 17 is a design-preset button and 24 a
/// parameter-preset bar. Numbers are 1-255; -1 is unnumbered.
struct AmxControl {
    struct BarState {
        std::int32_t channel = -1;
        std::uint16_t storeNumber = 0;
        std::uint16_t stateIndex = 0;
    };

    std::int32_t kind = 0;
    std::int32_t deviceHandle = 0;  ///< the network handle of the device owning the value
    std::int32_t valueHandle = 0;
    std::uint32_t valueKey = 0;
    std::int32_t level = -1;         ///< the value's level number (kinds 4, 5, 12)
    std::int32_t secondNumber = -1;  ///< the value's second number (kind 20)
    std::int32_t channel = -1;       ///< kinds 14, 17 and 20
    std::vector<std::int32_t> items; ///< channel numbers of a kind-13 control's items
    std::int32_t stateCount = 0;     ///< a kind-13 control's states
    std::int32_t presetIndex = 0;    ///< kind 17: index of the named design preset
    std::vector<BarState> states;    ///< kind 24
    ControlDescription description;
};

/// @brief What a design preset holds for one device: the index of the configuration the device
/// runs in it and the values that lie in that configuration's handles (none: the preset leaves
/// the device out).
struct DesignPresetImage {
    std::uint16_t number = 0;
    std::optional<ValuePacketList> values;
};

/// @brief A parameter-preset store: per state the stored values of the device.
struct LocalStoreImage {
    std::vector<ValuePacketList> states;
};

/// @brief What a device's load data needs of the design beyond the network: its links, its
/// design presets, its parameter-preset stores and the device's control-system page. The
/// design document fills it; an empty one is a design without any.
struct DeviceDataSources {
    std::vector<CLNKAssociation*> links;
    std::vector<DesignPresetImage> designPresets;
    std::vector<LocalStoreImage> localStores;
    std::vector<AmxControl> amxControls;
};

// Writers shared by the image and the device's sections.

/// Sorts the packets by unsigned group, then unsigned key, keeping equal ones in order, and
/// writes the "DF" value block.
void WriteValueBlock(ByteOrderArchive& ar, ValuePacketList& packets);
/// The end marker: "**" and a 32-bit 0.
void WriteImageEnd(ByteOrderArchive& ar);
/// The sum of the bytes, each unsigned, kept within 14 bits.
std::uint16_t ComputeImageCheckWord(const ByteBlock& bytes);
/// The "TI" block: the 22 value formats every device shares.
void WriteTypeInformation(ByteOrderArchive& ar);
/// Numbers the controls for the control system (levels and channels 1-255, duplicates and
/// numbers out of range renumbered to the lowest free) and fills the five counters; returns
/// the highest channel number in use (1 when none).
std::int32_t CollectAmxControls(std::vector<AmxControl>& controls, std::int32_t counters[5]);
/// The "AX" section of the numbered controls.
void WriteAmxSection(ByteOrderArchive& ar, const std::vector<AmxControl>& controls);
/// The "LP" presets section.
void WritePresetsSection(ByteOrderArchive& ar, std::vector<DesignPresetImage>& designPresets,
                         std::vector<LocalStoreImage>& localStores);

/// Runs `write` on a big-endian archive over a fresh memory file and returns the bytes.
template <class Write>
ByteBlock WriteBlock(Write&& write)
{
    platform::MemFile file;
    {
        ByteOrderArchive ar(file, platform::Archive::Mode::Store);
        ar.SetSwap(true);
        write(ar);
        ar.Close();
    }
    return file.Detach();
}

/// The initial values of a configuration: its objects' input values, the device's own, then
/// the enabled state of each link that belongs to it.
ValuePacketList CollectDownloadValues(CDEVInfo& network, CDEVDeviceInstance& device,
                                      CDEVConfigurationInstance& configuration,
                                      const std::vector<CLNKAssociation*>& links);
/// The device's own input values with their current settings, grouped at its base handle.
void CollectDeviceValues(CDEVInfo& network, CDEVDeviceInstance& device, ValuePacketList& out);

/// Builds the configuration's download image from its compiled image. False, with the user
/// told, when it has no compiled image ("Internal error") or the image would exceed 32768
/// bytes: then the compiled image is dropped (it must be compiled again) and no download
/// image is kept, so an oversized image can never be sent.
bool BuildDownloadImage(CDEVInfo& network, CDEVDeviceInstance& device, CDEVConfigurationInstance& configuration,
                        DeviceDataSources& sources);

/// @brief The files a device builds for a load and for parameter synchronisation. None of
/// them is stored in the design.
struct CDEVDeviceData {
    /// The device's system file of its parameter values.
    static constexpr std::uint16_t kParameterFile = 2;
    std::optional<ByteBlock> presets;          ///< "*Presets*"
    std::optional<ByteBlock> eventFilter;      ///< "*EventFilter*"
    std::optional<ByteBlock> configurationNames;  ///< "*Configs*"
    std::optional<ByteBlock> pageCount;        ///< "*Pages*"
    std::optional<ByteBlock> parameterValues;  ///< system file 2
    /// Whether every configuration's download image was built (false: a configuration lacks a
    /// compiled image or is too large).
    bool imagesBuilt = false;
};

/// Gives the registry's parameter-preset stores, in registry order, the store numbers 1, 2,
/// 3, ...: the group numbers by which devices recall their states. Answers them in that order.
std::vector<cLocalPresetStore*> NumberParameterPresetStores(ObjectRegistry& registry);
/// Each store's states holding only the stored values whose handles are the device's (its base
/// handle to base + 0xFFFFF), in the stores' order.
std::vector<LocalStoreImage> CollectLocalStoreImages(const std::vector<cLocalPresetStore*>& stores,
                                                     const CDEVDeviceInstance& device);

/// The device's data, made on first use.
CDEVDeviceData& DeviceDataOf(CDEVDeviceInstance& device);
/// Drops every configuration's download image and the device's built files.
void DiscardDeviceData(CDEVDeviceInstance& device);
/// Builds everything a load needs apart from the presets.
void GenerateDeviceData(CDEVInfo& network, CDEVDeviceInstance& device, DeviceDataSources& sources);
/// Builds the presets file ("LP") and returns it.
const ByteBlock& BuildPresetsSection(CDEVDeviceInstance& device, DeviceDataSources& sources);
/// The current configuration's values as a "DF" block and the end marker; false without a
/// current configuration (nothing to synchronise).
bool BuildParametersFile(CDEVInfo& network, CDEVDeviceInstance& device, DeviceDataSources& sources);
/// Rebuilds the parameter values file; the parameter checksum becomes its CRC-16 (0 without one).
void UpdateParameterChecksum(CDEVInfo& network, CDEVDeviceInstance& device, DeviceDataSources& sources);
/// Sets (the link stopped) or clears (it started) the offline flag of every configuration of
/// a processing device; other devices' configurations keep theirs.
void SetConfigurationsOffline(CDEVDeviceInstance& device, bool offline = true);
/// The download image of the configuration at `index`: null with `missing` set when that
/// configuration has none, null with `missing` clear past the list.
const ByteBlock* GetConfigurationImage(CDEVDeviceInstance& device, std::size_t index, bool& missing);

/// The CRC-16 of the bytes: reflected polynomial 0xA001, initial value 0, no final inversion.
std::uint16_t ComputeFileCrc16(const std::uint8_t* bytes, std::size_t count);
inline std::uint16_t ComputeFileCrc16(const ByteBlock& bytes) { return ComputeFileCrc16(bytes.data(), bytes.size()); }

}  // namespace korvalin
