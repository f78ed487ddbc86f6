#pragma once
// What the writers of a device's load data share: the control system's number range, the
// preset recall key, and the sections the download image takes from the port writer.

#include "model/ByteOrderArchive.h"

#include <cstdint>
#include <vector>

namespace korvalin {
class CDEVConfigurationInstance;
class CDEVDeviceInstance;
class CDEVInfo;
class CLNKAssociation;
}  // namespace korvalin

namespace korvalin::detail {

/// The highest level or channel number the control system takes; numbers run from 1.
inline constexpr std::int32_t kHighestNumber = 255;
/// The value key of a record that recalls a preset.
inline constexpr std::uint32_t kPresetValueKey = 11;

void WriteByte(ByteOrderArchive& ar, std::uint8_t b);

/// The "CP" control-port table: one record per port, built from the configuration's port
/// items in list order, then the list of presets the recall records refer to.
void WriteControlPortSection(CDEVInfo& network, const CDEVDeviceInstance& device,
                             const CDEVConfigurationInstance& configuration, ByteOrderArchive& ar);
/// The "IR" section: the links whose values lie in the configuration's handles, numbered from
/// its association base.
void WriteAssociationSection(const CDEVConfigurationInstance& configuration, const std::vector<CLNKAssociation*>& links,
                             std::int32_t deviceAddress, ByteOrderArchive& ar);

}  // namespace korvalin::detail
