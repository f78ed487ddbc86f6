/*
 * Holds one process-wide callback that rebuilds layouts and passes each request to it; with none
 * installed, or an empty one, a request does nothing.
 */
#include "network/LayoutBuilding.h"

namespace korvalin {

namespace {
ConfigurationLayoutBuilder& Installed()
{
    static ConfigurationLayoutBuilder builder;
    return builder;
}
}  // namespace

void SetConfigurationLayoutBuilder(ConfigurationLayoutBuilder builder)
{
    Installed() = std::move(builder);
}

void BuildLayout(CDEVDeviceInstance& device, CDEVConfigurationInstance& configuration)
{
    if (const ConfigurationLayoutBuilder& builder = Installed())
        builder(device, configuration);
}

}  // namespace korvalin
