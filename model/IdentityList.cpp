/*
 * Keeps identities as bare 32-bit numbers: entry i has its number in words_[i + 1], and its kind,
 * flags and name come from the aside_ record with index i or, without one, from the shared form in
 * words_[0]. Contains and storing move a cursor through aside_ in step with the index, while
 * access by index uses a binary search. Both need aside_ sorted by index, which Add and
 * RemoveMarked preserve.
 */
#include "model/IdentityList.h"

#include "model/ObjectRegistry.h"
#include "model/StoredList.h"

#include <algorithm>
#include <charconv>
#include <cstdint>

namespace korvalin {

namespace {

/// The decimal text of `number`, written into `digits`.
std::string_view Decimal(std::uint32_t number, char (&digits)[10])
{
    // The largest value, 4294967295, fills the ten characters exactly; no terminator is written.
    const char* end = std::to_chars(digits, digits + sizeof digits, number).ptr;
    return {digits, static_cast<std::size_t>(end - digits)};
}

}  // namespace

std::uint32_t IdentityList::Pack(std::int32_t kind, std::uint32_t flags)
{
    // The limit on flags keeps the top bit clear, so no packed form can equal kNoForm. Kind -1
    // with flags 2 packs to 0x0002FFFF, and FieldsAt gets -1 back through its int16_t cast.
    if (kind < INT16_MIN || kind > INT16_MAX || flags > 0x7FFF)
        return kNoForm;
    return static_cast<std::uint16_t>(kind) | flags << 16;
}

IdentityList::Fields IdentityList::FieldsAt(std::size_t index,
                                            std::vector<Aside>::const_iterator& aside) const
{
    // Indexes must be asked for in rising order with one cursor. With kNoForm in words_[0] each
    // entry has a record, so the decoding below is not reached.
    if (aside != aside_.end() && aside->index == index) {
        const Aside& own = *aside++;
        return {own.kind, own.flags, &own.name};
    }
    const std::uint32_t form = words_[0];
    return {static_cast<std::int16_t>(form & 0xFFFF), form >> 16, nullptr};
}

IdentityList::Fields IdentityList::FieldsOf(std::size_t index) const
{
    auto aside = std::lower_bound(aside_.begin(), aside_.end(), index,
                                  [](const Aside& own, std::size_t at) { return own.index < at; });
    return FieldsAt(index, aside);
}

Identity IdentityList::Whole(std::uint32_t number, const Fields& fields)
{
    return fields.name ? Identity::WithFields(fields.kind, fields.flags, number, *fields.name)
                       : Identity::NamedByNumber(fields.kind, fields.flags, number);
}

Identity IdentityList::At(std::size_t index) const
{
    return Whole(words_[index + 1], FieldsOf(index));
}

Possession* IdentityList::FindIn(ObjectRegistry& registry, std::size_t index) const
{
    // The registry's number index holds the object of a listed value's number; it is the one
    // asked for when it is of the same kind (Identity::IsEqual by number), as the registry's
    // Find decides. Otherwise the registry is asked with the whole identity.
    const std::uint32_t number = words_[index + 1];
    const Fields fields = FieldsOf(index);
    if (fields.flags & Identity::kNumberValid)
        if (Possession* found = registry.GetNumberIndex().Find(number);
            found && found->GetKind() == fields.kind && found->HasNumber() && found->GetNumber() == number)
            return found;
    return registry.Find(At(index));
}

void IdentityList::Add(const Identity& identity)
{
    const std::uint32_t form = Pack(identity.GetKind(), identity.GetFlags());
    // The first identity sets the form; size() then still gives the new entry's place, as its
    // number is pushed last. With form 0x00030005 (kind 5, flags 3), an identity of kind 5 and
    // flags 1 goes aside.
    if (words_.empty())
        words_.push_back(form);
    if (form == kNoForm || form != words_[0] || !identity.IsNamedByNumber())
        aside_.push_back({static_cast<std::uint32_t>(size()), identity.GetKind(), identity.GetFlags(),
                          identity.GetName()});
    words_.push_back(identity.GetNumber());
}

bool IdentityList::Equal(std::uint32_t number, const Fields& fields, const Identity& identity) const
{
    // Identity::IsEqual, read from the entry: the kinds, then both numbers, else both names.
    if (fields.kind != identity.GetKind())
        return false;
    const bool hasNumber = fields.flags & Identity::kNumberValid;
    if (hasNumber && identity.HasNumber())
        return number == identity.GetNumber();
    const bool hasName = fields.flags & Identity::kNameValid;
    if (hasName && identity.HasName()) {
        if (fields.name)
            return identity.NameIs(*fields.name);
        char digits[10];
        return identity.NameIs(Decimal(number, digits));
    }
    return false;
}

bool IdentityList::Contains(const Identity& identity) const
{
    auto aside = aside_.cbegin();
    for (std::size_t i = 0; i < size(); ++i)
        if (Equal(words_[i + 1], FieldsAt(i, aside), identity))
            return true;
    return false;
}

std::size_t IdentityList::Remove(const Identity& identity)
{
    return RemoveIf([&](const Identity& own) { return own.IsEqual(identity); });
}

void IdentityList::Clear()
{
    words_.clear();
    aside_.clear();
}

std::size_t IdentityList::RemoveMarked(const std::vector<bool>& dropped)
{
    // Without entries words_ may be empty, and the resize below would then leave a zero word
    // standing as the shared form.
    if (dropped.empty())
        return 0;
    std::size_t kept = 0;
    std::size_t keptAside = 0;
    auto aside = aside_.begin();
    // Survivors slide down in place; kept never exceeds i, so nothing unread is overwritten.
    // Numbers 7, 8, 9 with the middle one dropped become 7, 9, and a record for index 2 is
    // renumbered 1.
    for (std::size_t i = 0; i < dropped.size(); ++i) {
        const bool own = aside != aside_.end() && aside->index == i;
        if (!dropped[i]) {
            if (own) {
                aside->index = static_cast<std::uint32_t>(kept);
                if (&aside_[keptAside] != &*aside)
                    aside_[keptAside] = std::move(*aside);
                ++keptAside;
            }
            words_[++kept] = words_[i + 1];
        }
        if (own)
            ++aside;
    }
    const std::size_t removed = dropped.size() - kept;
    // The form word stays even when no entry is left, unlike after Clear, and a later Add is
    // compared with it.
    words_.resize(kept + 1);
    aside_.resize(keptAside);
    return removed;
}

void IdentityList::Serialize(platform::Archive& archive)
{
    if (archive.IsStoring()) {
        archive << static_cast<std::uint32_t>(size());
        auto aside = aside_.cbegin();
        for (std::size_t i = 0; i < size(); ++i)
            archive.WriteUnreferencedObject(Whole(words_[i + 1], FieldsAt(i, aside)));
        return;
    }
    StoredListReader reader(archive, "identity");
    Clear();
    // The count comes from the archive, so the room taken in advance is capped at 4096 entries; a
    // longer list grows as it fills.
    Reserve(std::min<std::uint32_t>(reader.Count(), 4096));
    // Each identity is read into one object (an object of a class derived from it is made).
    reader.CopyEach<Identity>([this](const Identity& identity) { Add(identity); });
}

}  // namespace korvalin
