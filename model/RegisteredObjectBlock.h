#pragma once

#include "model/ObjectRegistry.h"
#include "platform/Archive.h"

#include <cstdint>
#include <vector>

namespace korvalin {

/// A design-file block of the registered objects of one class id: a 32-bit count, then each
/// object as an archived object. Reading registers each object read (`AddLoaded`); one whose
/// identity is registered already is dropped. A record of another class refuses the block
/// with `what` named ("not a <what>").
template <class T>
void SerializeRegisteredObjects(platform::Archive& archive, ObjectRegistry& registry, std::int32_t classId,
                                const char* what)
{
    if (archive.IsStoring()) {
        TDirectLinkedList<Possession> found;
        registry.CollectByClassId(classId, found);
        std::vector<T*> objects;
        for (CListNode* node = found.GetHeadNode(); node; node = node->next)
            if (auto* object = dynamic_cast<T*>(static_cast<CObjectNode<Possession>*>(node)->payload))
                objects.push_back(object);
        archive << static_cast<std::int32_t>(objects.size());
        for (T* object : objects)
            archive.WriteObject(object);
        return;
    }
    std::int32_t count = 0;
    archive >> count;
    if (count < 0)
        throw platform::ArchiveException(platform::ArchiveException::Cause::BadFormat,
                                         std::string("a negative count of ") + what + "s");
    // Each record takes at least its class tag and the identity's fixed part.
    archive.RequireAvailable(static_cast<std::uint64_t>(count) * 8u);
    for (std::int32_t i = 0; i < count; ++i) {
        platform::Object* read = archive.ReadObject(&T::Class());
        auto* object = dynamic_cast<T*>(read);
        if (!object) {
            delete read;
            throw platform::ArchiveException(platform::ArchiveException::Cause::BadFormat, std::string("not a ") + what);
        }
        registry.AddLoaded(object, false);
        if (object->IsUnregistered())
            delete object;
    }
}

}  // namespace korvalin
