#include "model/ArchivedObjectList.h"

#include <memory>
#include <new>
#include <unordered_set>

namespace korvalin {

const platform::RuntimeClass& ArchivedObjectList::Class()
{
    static const platform::RuntimeClass c = platform::MakeRuntimeClass<ArchivedObjectList>("ArchivedObjectList", 1);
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

    std::int32_t count = 0;
    archive >> count;
    if (count < 0)
        throw platform::ArchiveException(platform::ArchiveException::Cause::BadFormat, "negative object count");
    // The same object twice would be freed twice by an owner that frees with mode 1.
    std::unordered_set<const platform::Object*> seen;
    for (CListNode* node = GetHeadNode(); node; node = node->next)
        seen.insert(PayloadOf(node));
    for (std::int32_t i = 0; i < count; ++i) {
        platform::Object* object = archive.ReadObject();
        if (object && !seen.insert(object).second)
            throw platform::ArchiveException(platform::ArchiveException::Cause::BadFormat,
                                             "the same object twice in one list");
        std::unique_ptr<platform::Object> pending(object);
        if (!AddTail(object))
            throw std::bad_alloc();
        pending.release();
    }
}

}  // namespace korvalin
