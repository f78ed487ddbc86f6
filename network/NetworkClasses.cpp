/*
 * Fills the shared class registry with the run-time classes of the network model, then lets the
 * configuration parts register their own, so that one call to RegisterNetworkClasses covers both
 * groups.
 */
#include "network/NetworkClasses.h"

#include "config/ConfigurationInstance.h"
#include "config/ConfigurationParts.h"
#include "config/HandleAllocator.h"
#include "network/DevicePage.h"
#include "network/NetworkInfo.h"

namespace korvalin {

void RegisterNetworkClasses()
{
    auto& registry = platform::ClassRegistry::Instance();
    for (const platform::RuntimeClass* c :
         {&CDEVOptionSetting::Class(), &CDEVFreeHandleBlock::Class(), &CCOMAssociate::Class(),
          &CDEVProcessingObjectInstance::Class(), &CDEVConfigurationInstance::Class(), &CDEVDeviceInstance::Class(),
          &CDEVInfo::Class(), &CDEVPage::Class()})
        registry.Register(*c);
    RegisterConfigurationPartClasses();
}

}  // namespace korvalin
