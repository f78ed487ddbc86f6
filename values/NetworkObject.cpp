#include "values/NetworkObject.h"

#include "model/ObjectRegistry.h"

namespace korvalin {

namespace {
ObjectRegistry* designRegistry = nullptr;
}

ValueNetwork* ValueNetwork::Find(ObjectRegistry* registry)
{
    if (!registry)
        return nullptr;
    return dynamic_cast<ValueNetwork*>(registry->Find(Identity(kRegisteredName)));
}

ObjectRegistry* GetDesignRegistry()
{
    return designRegistry;
}

void SetDesignRegistry(ObjectRegistry* registry)
{
    designRegistry = registry;
}

ValueDevice* AsDevice(Possession* possession)
{
    if (!possession || possession->GetClassId() != kClassIdDeviceInstance)
        return nullptr;
    return dynamic_cast<ValueDevice*>(possession);
}

ValueObject* AsProcessingObject(Possession* possession)
{
    if (!possession || possession->GetClassId() != kClassIdProcessingObjectInstance)
        return nullptr;
    return dynamic_cast<ValueObject*>(possession);
}

Possession* AsPossession(ValueDevice* device)
{
    return dynamic_cast<Possession*>(device);
}

Possession* AsPossession(ValueObject* object)
{
    return dynamic_cast<Possession*>(object);
}

}  // namespace korvalin
