#include "model/ArchivedObjectList.h"

#include "model/StoredList.h"

#include <memory>
#include <new>

namespace korvalin {

const platform::RuntimeClass& ArchivedObjectList::Class()
{
    // A list the archive creates is owned by whoever read it, and owns the objects it read:
    // deleting it frees them, wherever it ends up.
    static const platform::RuntimeClass c{"ArchivedObjectList", 1, nullptr,
                                          [] { return static_cast<platform::Object*>(new ArchivedObjectList(kListFree)); }};
    return c;
}

void ArchivedObjectList::Serialize(platform::Archive& archive)
{
    if (archive.IsStoring()) {
        archive << static_cast<std::int32_t>(GetCount());
        CListNode* saved = GetCurrentNode();
        for (CListNode* node = GetHeadNode(); node; node = node->next)
            archive.WriteObject(PayloadOf(node));
        SetCurrentNode(saved);
        return;
    }

    // The list owns what it reads: an object owned elsewhere already (in this list, another
    // list or the archive) would be freed twice, so the reader refuses it as a corrupt file.
    StoredListReader(archive, "listed object").TakeEach<platform::Object>([this](std::unique_ptr<platform::Object>& object) {
        if (!AddTail(object.get()))
            throw std::bad_alloc();
        object.release();
    });
}

}  // namespace korvalin
