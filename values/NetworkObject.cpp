#include "values/NetworkObject.h"

#include "model/ObjectRegistry.h"

namespace korvalin {

namespace {
ObjectRegistry* designRegistry = nullptr;
}

CDEVInfo* CDEVInfo::Find(ObjectRegistry* registry)
{
    if (!registry)
        return nullptr;
    return dynamic_cast<CDEVInfo*>(registry->Find(Identity(kRegisteredName)));
}

ObjectRegistry* GetDesignRegistry()
{
    return designRegistry;
}

void SetDesignRegistry(ObjectRegistry* registry)
{
    designRegistry = registry;
}

CDEVDeviceInstance* AsDevice(Possession* possession)
{
    if (!possession || possession->GetClassId() != kClassIdDeviceInstance)
        return nullptr;
    return dynamic_cast<CDEVDeviceInstance*>(possession);
}

CDEVProcessingObjectInstance* AsProcessingObject(Possession* possession)
{
    if (!possession || possession->GetClassId() != kClassIdProcessingObjectInstance)
        return nullptr;
    return dynamic_cast<CDEVProcessingObjectInstance*>(possession);
}

Possession* AsPossession(CDEVDeviceInstance* device)
{
    return dynamic_cast<Possession*>(device);
}

Possession* AsPossession(CDEVProcessingObjectInstance* object)
{
    return dynamic_cast<Possession*>(object);
}

}  // namespace korvalin
