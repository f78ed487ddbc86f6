/*
 * Finds stored values by owner without walking the whole design. ValueIndex is a hash table with
 * linear probing, keyed by owner and method code; DeviceValueLists groups values by device or
 * object and returns them in the order of the design's list. Both hold plain pointers and a stale
 * flag: a stale ValueIndex ignores changes until Rebuild, while DeviceValueLists rebuilds itself
 * at the next Find.
 */
#include "network/ValueIndex.h"

#include "values/ManagedValue.h"
#include "values/NetworkObject.h"

#include <algorithm>
#include <bit>

namespace korvalin {

namespace {

/// A slot whose value was removed: a search goes on past it, a new value never takes it (so
/// that values of one key stay in the order they were added).
CCOMManagedAES24Link* const kRemoved = reinterpret_cast<CCOMManagedAES24Link*>(alignof(CCOMManagedAES24Link));

bool Holds(const CCOMManagedAES24Link* slot) { return slot != nullptr && slot != kRemoved; }

}  // namespace

// The processing object wins when a value has both an object and a device, so such a value is not
// found under its device.
const Possession* ValueIndex::OwnerOf(const CCOMManagedAES24Link& value)
{
    if (ValueObject* object = value.GetProcessingObject())
        return AsPossession(object);
    if (ValueDevice* device = value.GetDevice())
        return AsPossession(device);
    return nullptr;
}

// The table uses only the low bits of the result, and those of an address vary little because of
// alignment. The shifts and the multiplication bring the upper bits and the method code into them.
std::size_t ValueIndex::Hash(const Possession* owner, std::uint32_t methodCode)
{
    std::uint64_t h = reinterpret_cast<std::uintptr_t>(owner) ^ (std::uint64_t{methodCode} << 32 | methodCode);
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccdULL;
    h ^= h >> 33;
    return static_cast<std::size_t>(h);
}

// Needs a power-of-two table with a null slot, or the mask is wrong or the loop never ends; Add
// and Rebuild see to both. Removed slots are passed over.
void ValueIndex::Place(CCOMManagedAES24Link* value)
{
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t i = Hash(OwnerOf(*value), value->methodCode) & mask;; i = (i + 1) & mask)
        if (slots_[i] == nullptr) {
            slots_[i] = value;
            ++used_;
            ++count_;
            return;
        }
}

// Removed slots are not carried over, so used_ falls back to the number of values held.
void ValueIndex::Grow(std::size_t capacity)
{
    std::vector<CCOMManagedAES24Link*> old = std::move(slots_);
    slots_.assign(capacity, nullptr);
    used_ = count_ = 0;
    for (CCOMManagedAES24Link* value : old)
        if (Holds(value))
            Place(value);
}

void ValueIndex::Add(CCOMManagedAES24Link* value)
{
    if (stale_ || !OwnerOf(*value))
        return;  // a rebuild takes it; a value of no owner is never asked for
    // Doubling leaves the table a quarter full: four times as many slots (an eighth full) cost
    // a large design 4 MB for no shorter searches.
    if ((used_ + 1) * 2 > slots_.size())
        Grow(std::bit_ceil(std::max<std::size_t>(16, (count_ + 1) * 2)));
    Place(value);
}

void ValueIndex::Remove(const CCOMManagedAES24Link* value)
{
    if (stale_ || slots_.empty())
        return;
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t i = Hash(OwnerOf(*value), value->methodCode) & mask; slots_[i] != nullptr; i = (i + 1) & mask)
        if (slots_[i] == value) {
            // A null here would cut off values placed further along the same run. used_ stays as
            // it is, because the slot still lengthens searches.
            slots_[i] = kRemoved;
            --count_;
            return;
        }
    // Its owner or code changed since it was added: look everywhere.
    for (CCOMManagedAES24Link*& slot : slots_)
        if (slot == value) {
            slot = kRemoved;
            --count_;
            return;
        }
}

void ValueIndex::Replace(const CCOMManagedAES24Link* value, CCOMManagedAES24Link* replacement)
{
    if (stale_ || slots_.empty())
        return;
    const Possession* owner = OwnerOf(*value);
    // With an unchanged key the replacement takes the same slot and so keeps its place among
    // values of that key. Otherwise it is added afresh, behind those already there.
    if (owner && owner == OwnerOf(*replacement) && value->methodCode == replacement->methodCode) {
        const std::size_t mask = slots_.size() - 1;
        for (std::size_t i = Hash(owner, value->methodCode) & mask; slots_[i] != nullptr; i = (i + 1) & mask)
            if (slots_[i] == value) {
                slots_[i] = replacement;
                return;
            }
    }
    Remove(value);
    Add(replacement);
}

// Returns the first match along the run. The owner and code are read from the value itself, so one
// whose code has changed no longer answers to the old code. The stale flag is not looked at here:
// a caller must rebuild a stale index first.
CCOMManagedAES24Link* ValueIndex::Find(const Possession* owner, std::uint32_t methodCode) const
{
    if (slots_.empty() || !owner)
        return nullptr;
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t i = Hash(owner, methodCode) & mask; slots_[i] != nullptr; i = (i + 1) & mask) {
        CCOMManagedAES24Link* value = slots_[i];
        if (value != kRemoved && value->methodCode == methodCode && OwnerOf(*value) == owner)
            return value;
    }
    return nullptr;
}

void ValueIndex::Rebuild(const std::vector<CCOMManagedAES24Link*>& values)
{
    // At least twice as many slots as values: 100 values ask for 202 and get 256.
    slots_.assign(std::bit_ceil(std::max<std::size_t>(16, values.size() * 2 + 2)), nullptr);
    used_ = count_ = 0;
    stale_ = false;
    for (CCOMManagedAES24Link* value : values)
        if (OwnerOf(*value))
            Place(value);
}

void DeviceValueLists::MarkStale()
{
    if (stale_)
        return;
    stale_ = true;
    byDevice_.clear();
    byObject_.clear();
}

void DeviceValueLists::Rebuild(const std::vector<CCOMManagedAES24Link*>& list)
{
    byDevice_.clear();
    byObject_.clear();
    // An object's values lie together in the list: the last owner's entry is kept at hand.
    const void* lastOwner = nullptr;
    // Renewed at each change of owner, the only point where a map can gain an entry, so an
    // insertion cannot leave it pointing at a moved one.
    std::vector<Listed>* lastEntries = nullptr;
    for (std::size_t place = 0; place < list.size(); ++place) {
        CCOMManagedAES24Link* value = list[place];
        const ValueDevice* device = value->GetDevice();
        // Here the device wins over the object, the reverse of OwnerOf, so each value is listed
        // under one owner only.
        const ValueObject* object = device ? nullptr : value->GetProcessingObject();
        const void* owner = device ? static_cast<const void*>(device) : static_cast<const void*>(object);
        if (!owner)
            continue;
        if (owner != lastOwner) {
            lastOwner = owner;
            lastEntries = device ? &byDevice_[device] : &byObject_[object];
        }
        lastEntries->push_back({place, value});
    }
    stale_ = false;
}

// The list passed in is read only when the groups are stale; otherwise the places recorded at the
// last rebuild are used, so changes to the list must be announced through MarkStale.
std::vector<CCOMManagedAES24Link*> DeviceValueLists::Find(const ValueDevice* device,
                                                          std::vector<const ValueObject*> objects,
                                                          const std::vector<CCOMManagedAES24Link*>& list)
{
    if (stale_)
        Rebuild(list);
    std::vector<Listed> found;
    auto take = [&found](const auto& lists, const auto* owner) {
        if (auto entries = lists.find(owner); entries != lists.end())
            found.insert(found.end(), entries->second.begin(), entries->second.end());
    };
    take(byDevice_, device);
    // Sorting brings repeated objects together so that unique can drop them; an object named twice
    // would otherwise yield its values twice.
    std::sort(objects.begin(), objects.end());
    objects.erase(std::unique(objects.begin(), objects.end()), objects.end());
    for (const ValueObject* object : objects)
        take(byObject_, object);
    // Groups were gathered owner by owner. Places 2 and 7 from the device and 4 from an object
    // come out as 2, 4, 7, the order of the list.
    std::sort(found.begin(), found.end(), [](const Listed& a, const Listed& b) { return a.place < b.place; });
    std::vector<CCOMManagedAES24Link*> values;
    values.reserve(found.size());
    for (const Listed& listed : found)
        values.push_back(listed.value);
    return values;
}

}  // namespace korvalin
