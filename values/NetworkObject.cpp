#include "values/NetworkObject.h"

#include "model/ObjectRegistry.h"

#include <cstddef>
#include <typeinfo>

namespace korvalin {

namespace {
ObjectRegistry* designRegistry = nullptr;
}

ValueNetwork* ValueNetwork::Find(ObjectRegistry* registry)
{
    if (!registry)
        return nullptr;
    // Every value asks for its network, each many times while a design opens: the answer
    // stands until an object is listed in the registry or taken off it.
    struct Memo {
        std::pair<std::uint64_t, std::uint64_t> stamp{};
        ValueNetwork* network = nullptr;
    };
    thread_local Memo memo;
    const auto stamp = registry->ListStamp();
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

namespace {

/// The possession that `from` is part of. A cast across the class tree searches the whole tree
/// of the object's class, and a save asks it for every value; but for one class the possession
/// always lies at the same distance from the part, so the distance found last is used again
/// while the objects are of that class.
template <class Part>
Possession* PossessionOf(Part* from)
{
    if (!from)
        return nullptr;
    thread_local const std::type_info* lastClass = nullptr;
    thread_local std::ptrdiff_t lastOffset = 0;
    thread_local bool lastIsPossession = false;
    const std::type_info& cls = typeid(*from);
    if (&cls != lastClass) {
        Possession* possession = dynamic_cast<Possession*>(from);
        lastClass = &cls;
        lastIsPossession = possession != nullptr;
        if (possession)
            lastOffset = reinterpret_cast<const char*>(possession) - reinterpret_cast<const char*>(from);
        return possession;
    }
    if (!lastIsPossession)
        return nullptr;
    return reinterpret_cast<Possession*>(reinterpret_cast<char*>(from) + lastOffset);
}

}  // namespace

Possession* AsPossession(ValueDevice* device)
{
    return PossessionOf(device);
}

Possession* AsPossession(ValueObject* object)
{
    return PossessionOf(object);
}

}  // namespace korvalin
