#pragma once

#include <functional>

namespace korvalin {

class CDEVConfigurationInstance;
class CDEVDeviceInstance;

/// Rebuilds a configuration's layout for its device: the port blocks of the device type's
/// connectors that apply under the device's current options. The configuration editor, which
/// owns the layouts, installs it.
using ConfigurationLayoutBuilder = std::function<void(CDEVDeviceInstance&, CDEVConfigurationInstance&)>;
void SetConfigurationLayoutBuilder(ConfigurationLayoutBuilder builder);

/// The configuration's layout rebuilt for the device (nothing without an installed builder).
void BuildLayout(CDEVDeviceInstance& device, CDEVConfigurationInstance& configuration);

}  // namespace korvalin
