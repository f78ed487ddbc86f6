#pragma once

#include "comms/SimulatedDevice.h"

namespace korvalin::comms {

/// @brief A device type whose announcement fields came with given software versions (times
/// 100): the designer version it needs, its configuration and texts, its load counter.
/// 0 means every version has the field, 0xFFFF that none has.
template <std::uint16_t TypeCode, std::uint16_t DesignerVersionFrom, std::uint16_t ConfigurationFrom,
          std::uint16_t LoadCounterFrom>
class GatedDevice : public SimulatedDevice {
public:
    static constexpr std::uint16_t kTypeCode = TypeCode;
    using SimulatedDevice::SimulatedDevice;

protected:
    bool HasDesignerVersionField() const override { return settings_.version >= DesignerVersionFrom; }
    bool HasConfigurationFields() const override { return settings_.version >= ConfigurationFrom; }
    bool HasLoadCounterField() const override { return settings_.version >= LoadCounterFrom; }
};

}  // namespace korvalin::comms
