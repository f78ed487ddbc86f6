#pragma once

#include "platform/Archive.h"
#include "platform/RuntimeClass.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace korvalin {

/// The stored form of an archived object list (the count, then each object) for a vector that
/// owns its objects. Reading refuses a negative count, a count larger than the file could hold
/// and an object that is not a T ("not a <what>"): a corrupt file.
template <class T>
void SerializeOwnedObjects(platform::Archive& archive, std::vector<std::unique_ptr<T>>& list, const char* what)
{
    if (archive.IsStoring()) {
        archive << static_cast<std::int32_t>(list.size());
        for (const auto& item : list)
            archive.WriteObject(item.get());
        return;
    }
    std::int32_t count = 0;
    archive >> count;
    if (count < 0)
        throw platform::ArchiveException(platform::ArchiveException::Cause::BadFormat, std::string("a negative ") + what + " count");
    // An object takes two bytes at least.
    archive.RequireAvailable(static_cast<std::uint64_t>(count) * 2u);
    list.reserve(list.size() + static_cast<std::size_t>(count));
    for (std::int32_t i = 0; i < count; ++i) {
        std::unique_ptr<platform::Object> object(archive.TakeObject());
        auto* typed = dynamic_cast<T*>(object.get());
        if (!typed)
            throw platform::ArchiveException(platform::ArchiveException::Cause::BadFormat, std::string("not a ") + what);
        object.release();
        list.emplace_back(typed);
    }
}

}  // namespace korvalin
