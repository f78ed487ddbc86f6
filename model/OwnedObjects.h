#pragma once

#include "model/StoredList.h"
#include "platform/Archive.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace korvalin {

/// The stored form of an archived object list (the count, then each object) for a vector that
/// owns its objects. Reading appends by the stored list's rules (`StoredListReader`), an
/// object that is not a T refused as "not a <what>".
template <class T>
void SerializeOwnedObjects(platform::Archive& archive, std::vector<std::unique_ptr<T>>& list, const char* what)
{
    if (archive.IsStoring()) {
        archive << static_cast<std::int32_t>(list.size());
        for (const auto& item : list)
            archive.WriteObject(item.get());
        return;
    }
    StoredListReader reader(archive, what);
    list.reserve(list.size() + reader.Count());
    reader.TakeEach<T>([&list](std::unique_ptr<T>& object) { list.push_back(std::move(object)); });
}

}  // namespace korvalin
