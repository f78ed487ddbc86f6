#include "model/IdentityList.h"

#include "model/ObjectRegistry.h"

#include <algorithm>
#include <charconv>
#include <memory>

namespace korvalin {

namespace {

/// The decimal text of `number`, written into `digits`.
std::string_view Decimal(std::uint32_t number, char (&digits)[10])
{
    const char* end = std::to_chars(digits, digits + sizeof digits, number).ptr;
    return {digits, static_cast<std::size_t>(end - digits)};
}

}  // namespace

Identity IdentityList::At(std::size_t index) const
{
    const Entry& entry = entries_[index];
    return Identity::WithFields(entry.kind, entry.flags, entry.number, NameOf(entry));
}

Possession* IdentityList::FindIn(ObjectRegistry& registry, std::size_t index) const
{
    // The registry's number index holds the object of a listed value's number; it is the one
    // asked for when it is of the same kind (Identity::IsEqual by number), as the registry's
    // Find decides. Otherwise the registry is asked with the whole identity.
    const Entry& entry = entries_[index];
    if (entry.flags & Identity::kNumberValid)
        if (Possession* found = registry.GetNumberIndex().Find(entry.number);
            found && found->GetKind() == entry.kind && found->HasNumber() &&
            found->GetNumber() == entry.number)
            return found;
    return registry.Find(At(index));
}

std::string IdentityList::NameOf(const Entry& entry) const
{
    char digits[10];
    return entry.name == 0 ? std::string(Decimal(entry.number, digits)) : names_[entry.name - 1];
}

void IdentityList::Add(const Identity& identity)
{
    Entry entry{identity.GetNumber(), identity.GetKind(), identity.GetFlags(), 0};
    char digits[10];
    if (!identity.NameIs(Decimal(identity.GetNumber(), digits))) {
        names_.push_back(identity.GetName());
        entry.name = static_cast<std::uint32_t>(names_.size());
    }
    entries_.push_back(entry);
}

bool IdentityList::Equal(const Entry& entry, const Identity& identity) const
{
    // Identity::IsEqual, read from the entry: the kinds, then both numbers, else both names.
    if (entry.kind != identity.GetKind())
        return false;
    const bool hasNumber = entry.flags & Identity::kNumberValid;
    if (hasNumber && identity.HasNumber())
        return entry.number == identity.GetNumber();
    const bool hasName = entry.flags & Identity::kNameValid;
    if (hasName && identity.HasName())
        return identity.NameIs(NameOf(entry));
    return false;
}

bool IdentityList::Contains(const Identity& identity) const
{
    for (const Entry& entry : entries_)
        if (Equal(entry, identity))
            return true;
    return false;
}

std::size_t IdentityList::Remove(const Identity& identity)
{
    return RemoveIf([&](const Identity& own) { return own.IsEqual(identity); });
}

void IdentityList::Clear()
{
    entries_.clear();
    names_.clear();
}

void IdentityList::DropUnusedNames()
{
    if (names_.empty())
        return;
    std::vector<std::string> kept;
    for (Entry& entry : entries_)
        if (entry.name != 0) {
            kept.push_back(std::move(names_[entry.name - 1]));
            entry.name = static_cast<std::uint32_t>(kept.size());
        }
    names_ = std::move(kept);
}

void IdentityList::Serialize(platform::Archive& archive)
{
    if (archive.IsStoring()) {
        archive << static_cast<std::uint32_t>(entries_.size());
        for (std::size_t i = 0; i < entries_.size(); ++i)
            archive.WriteUnreferencedObject(At(i));
        return;
    }
    std::uint32_t count = 0;
    archive >> count;
    // An object takes two bytes at least: a count never has the reader allocate beyond what
    // the file holds.
    archive.RequireAvailable(std::uint64_t{count} * 2);
    Clear();
    entries_.reserve(std::min<std::uint32_t>(count, 4096));
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::unique_ptr<platform::Object> object = archive.TakeObjectToCopy(&Identity::Class());
        if (!object)
            throw platform::ArchiveException(platform::ArchiveException::Cause::BadFormat, "a missing object");
        const auto* identity = dynamic_cast<const Identity*>(object.get());
        if (!identity)
            throw platform::ArchiveException(platform::ArchiveException::Cause::BadFormat, "an object of another class");
        Add(*identity);
    }
}

}  // namespace korvalin
