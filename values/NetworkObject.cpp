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
    // Every value asks for its network, each many times while a design is built or opened: the
    // answer stands until a name-only object is listed in the registry, taken off or renamed
    // (values and other numbered objects come and go all the while).
    struct Memo {
        std::pair<std::uint64_t, std::uint64_t> stamp{};
        ValueNetwork* network = nullptr;
    };
    thread_local Memo memo;
    const auto stamp = registry->NameOnlyStamp();
    if (memo.stamp == stamp)
        return memo.network;
    static const Identity name(kRegisteredName);
    ValueNetwork* network = dynamic_cast<ValueNetwork*>(registry->Find(name));
    memo = {stamp, network};
    return network;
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

Possession* ValueDevice::GetPossession()
{
    return dynamic_cast<Possession*>(this);
}

Possession* ValueObject::GetPossession()
{
    return dynamic_cast<Possession*>(this);
}

Possession* AsPossession(ValueDevice* device)
{
    return device ? device->GetPossession() : nullptr;
}

Possession* AsPossession(ValueObject* object)
{
    return object ? object->GetPossession() : nullptr;
}

}  // namespace korvalin
