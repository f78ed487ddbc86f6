/*
 * Answers kind questions by walking base links from a class up to its root, and keeps one
 * process-wide table from stored names to class records.
 */
#include "platform/RuntimeClass.h"

namespace korvalin::platform {

bool RuntimeClass::IsDerivedFrom(const RuntimeClass& other) const
{
    for (const RuntimeClass* c = this; c; c = c->base)
        if (c == &other)
            return true;
    return false;
}

void Object::Serialize(Archive&) {}

ClassRegistry& ClassRegistry::Instance()
{
    static ClassRegistry registry;
    return registry;
}

void ClassRegistry::Register(const RuntimeClass& c)
{
    auto [entry, added] = classes_.try_emplace(c.name, &c);
    // A repeat is told by the record's address, so an equal copy elsewhere counts as a clash.
    if (!added && entry->second != &c) {
        clashes_.push_back(c.name);
        entry->second = &c;
    }
}

const RuntimeClass* ClassRegistry::Find(const std::string& name) const
{
    auto it = classes_.find(name);
    return it == classes_.end() ? nullptr : it->second;
}

}  // namespace korvalin::platform
