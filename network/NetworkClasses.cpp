#include "network/NetworkClasses.h"

#include "config/ConfigurationInstance.h"
#include "config/HandleAllocator.h"
#include "network/NetworkInfo.h"

namespace korvalin {

void RegisterNetworkClasses()
{
    auto& registry = platform::ClassRegistry::Instance();
    for (const platform::RuntimeClass* c :
         {&CDEVOptionSetting::Class(), &CDEVFreeHandleBlock::Class(), &CCOMAssociate::Class(),
          &CDEVProcessingObjectInstance::Class(), &CDEVConfigurationInstance::Class(), &CDEVDeviceInstance::Class(),
          &CDEVInfo::Class()})
        registry.Register(*c);
}

}  // namespace korvalin
