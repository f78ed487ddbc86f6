/*
 * Finds objects by name through a table of positions into two parallel arrays, the objects in
 * order and their name hashes. Add appends to the arrays, Remove leaves a null in them, and
 * Compact alone moves entries. A slot refers to a live entry, since Remove empties the slot before
 * it nulls the object, so searches use the entry without a null test. Add keeps at least half the
 * slots empty, and an empty slot is what ends a probe.
 */
#include "model/NameOnlyIndex.h"

#include "model/Possession.h"

#include <algorithm>
#include <functional>

namespace korvalin {

std::uint32_t NameOnlyIndex::KeyOf(std::string_view name)
{
    const std::uint64_t hash = std::hash<std::string_view>{}(name);
    return static_cast<std::uint32_t>(hash ^ (hash >> 32));
}

std::size_t NameOnlyIndex::Home(std::uint32_t key) const
{
    // Fibonacci hashing scaled to the table, as the number index does.
    const std::uint32_t hash = key * 0x9E3779B9u;
    // The high half of the product falls in 0 to size - 1 for a table of whatever size: key 1
    // hashes to 0x9E3779B9, which among 16 slots gives 9.
    return static_cast<std::size_t>((std::uint64_t{hash} * slots_.size()) >> 32);
}

std::size_t NameOnlyIndex::SlotOf(const Possession* object, std::uint32_t key) const
{
    if (slots_.empty())
        return kNoSlot;
    for (std::size_t i = Home(key); slots_[i] != kEmpty; i = Next(i))
        if (objects_[slots_[i]] == object)
            return i;
    return kNoSlot;
}

void NameOnlyIndex::PutSlot(std::uint32_t key, std::uint32_t position)
{
    std::size_t i = Home(key);
    while (slots_[i] != kEmpty)
        i = Next(i);
    slots_[i] = position;
}

void NameOnlyIndex::EraseAt(std::size_t hole)
{
    const std::size_t size = slots_.size();
    auto distance = [size](std::size_t from, std::size_t to) { return to >= from ? to - from : to + size - from; };
    for (std::size_t j = Next(hole); slots_[j] != kEmpty; j = Next(j)) {
        // An entry may fill the hole only if its home is not after the hole, or a search from its
        // home would miss it. With 16 slots and the hole at 15, an entry at 1 moves if its home is
        // 14 (3 >= 2) and stays if it is 0 (1 < 2).
        if (distance(Home(keys_[slots_[j]]), j) >= distance(hole, j)) {
            slots_[hole] = slots_[j];
            hole = j;
        }
    }
    slots_[hole] = kEmpty;
}

void NameOnlyIndex::Rebuild(std::size_t size)
{
    slots_.assign(size, kEmpty);
    for (std::size_t i = 0; i < objects_.size(); ++i)
        if (objects_[i])
            PutSlot(keys_[i], static_cast<std::uint32_t>(i));
}

void NameOnlyIndex::Compact()
{
    std::size_t live = 0;
    for (std::size_t i = 0; i < objects_.size(); ++i)
        if (objects_[i]) {
            objects_[live] = objects_[i];
            keys_[live] = keys_[i];
            ++live;
        }
    objects_.resize(live);
    keys_.resize(live);
    holes_ = 0;
    Rebuild(slots_.size());
}

void NameOnlyIndex::Add(Possession* object)
{
    if (kept_ == 0 && holes_ * 2 > objects_.size())
        Compact();
    const std::uint32_t key = KeyOf(object->GetName());
    const auto position = static_cast<std::uint32_t>(objects_.size());
    objects_.push_back(object);
    keys_.push_back(key);
    ++count_;
    constexpr std::size_t kFirstTableSize = 16;
    // The object is in the arrays already, so Rebuild lists it too. The ninth object in 16 slots
    // (18 > 16) brings a table of 36.
    if (static_cast<std::size_t>(count_) * 2 > slots_.size())
        Rebuild(std::max(kFirstTableSize, static_cast<std::size_t>(count_) * 4));
    else
        PutSlot(key, position);
}

Possession* NameOnlyIndex::Find(const Identity& identity) const
{
    if (slots_.empty())
        return nullptr;
    // Several objects may share a name (of other kinds, or renamed to it): the first listed of
    // those equal to the identity answers.
    const std::uint32_t key = KeyOf(identity.GetName());
    std::uint32_t first = kEmpty;
    // Probe order is not list order, so the run is searched to its end for the lowest position.
    for (std::size_t i = Home(key); slots_[i] != kEmpty; i = Next(i)) {
        const std::uint32_t position = slots_[i];
        if (position < first && keys_[position] == key && objects_[position]->IsEqual(identity))
            first = position;
    }
    return first == kEmpty ? nullptr : objects_[first];
}

bool NameOnlyIndex::Remove(Possession* object)
{
    std::size_t slot = SlotOf(object, KeyOf(object->GetName()));
    if (slot == kNoSlot) {
        // Renamed since it was listed: its name no longer leads to it.
        const auto at = std::find(objects_.begin(), objects_.end(), object);
        if (at == objects_.end())
            return false;
        // The hash kept from its listing still leads to its slot.
        slot = SlotOf(object, keys_[static_cast<std::size_t>(at - objects_.begin())]);
    }
    const std::uint32_t position = slots_[slot];
    EraseAt(slot);
    objects_[position] = nullptr;
    ++holes_;
    --count_;
    return true;
}

bool NameOnlyIndex::Rename(Possession* object, std::string_view oldName)
{
    const std::uint32_t oldKey = KeyOf(oldName);
    const std::size_t slot = SlotOf(object, oldKey);
    // Runs of different hashes can overlap, so SlotOf may meet the object though it is listed
    // under another name; the kept hash tells.
    if (slot == kNoSlot || keys_[slots_[slot]] != oldKey)
        return false;
    const std::uint32_t position = slots_[slot];
    EraseAt(slot);
    keys_[position] = KeyOf(object->GetName());
    PutSlot(keys_[position], position);
    return true;
}

std::vector<Possession*> NameOnlyIndex::TakeAll()
{
    std::vector<Possession*> listed;
    listed.reserve(static_cast<std::size_t>(count_));
    for (Possession* object : objects_)
        if (object)
            listed.push_back(object);
    // Swapped out rather than cleared, which would keep their memory.
    std::vector<Possession*>().swap(objects_);
    std::vector<std::uint32_t>().swap(keys_);
    std::vector<std::uint32_t>().swap(slots_);
    holes_ = 0;
    count_ = 0;
    return listed;
}

}  // namespace korvalin
