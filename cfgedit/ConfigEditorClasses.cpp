/*
 * Installs two callbacks through which configurations get a CCFGLayoutModel and have it filled
 * with port blocks from the device's type and option settings.
 */
#include "cfgedit/ConfigEditorClasses.h"

#include "cfgedit/layout/CCFGLayoutModel.h"
#include "cfgedit/layout/PortBlockBuilding.h"
#include "classlib/BoxDescriptorRecord.h"
#include "network/DeviceInstance.h"
#include "network/LayoutBuilding.h"

namespace korvalin {

void RegisterConfigurationEditorClasses()
{
    SetConfigurationLayoutFactory([](CDEVConfigurationInstance& configuration) -> std::unique_ptr<CCFGLayout> {
        return std::make_unique<CCFGLayoutModel>(&configuration);
    });
    SetConfigurationLayoutBuilder([](CDEVDeviceInstance& device, CDEVConfigurationInstance& configuration) {
        // A missing layout, one of another class, or a device without a type leaves the
        // configuration untouched.
        auto* layout = dynamic_cast<CCFGLayoutModel*>(configuration.Layout.get());
        if (layout && device.GetType())
            BuildPortBlocks(*layout, *device.GetType(), device.GetOptionSettings());
    });
}

}  // namespace korvalin
