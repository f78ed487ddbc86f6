#pragma once

#include "model/ObjectRegistry.h"
#include "model/StoredList.h"
#include "platform/Archive.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace korvalin {

/// A design-file block of the registered objects of one class id: a 32-bit count, then each
/// object as an archived object. Reading, by the stored list's rules (`StoredListReader`),
/// registers each object read (`AddLoaded`); one whose identity is registered already is
/// dropped. A record of another class refuses the block with `what` named ("not a <what>").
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
    // Each record takes at least its class tag and the identity's fixed part.
    constexpr std::uint32_t kLeastRecordBytes = 8;
    StoredListReader(archive, what, kLeastRecordBytes).TakeEach<T>([&registry](std::unique_ptr<T>& object) {
        registry.AddLoaded(object.get(), false);
        if (!object->IsUnregistered())
            object.release();
    });
}

}  // namespace korvalin
