#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace korvalin {

class Identity;
class Possession;

/// @brief The registry's objects known by their name alone (every device and processing object
/// of a design), in the order they were registered, with a hash table to find them by name.
///
/// A design holds tens of thousands of them, so no object costs a heap block of its own: an
/// array keeps them in order (null where one was taken out), another the hash of each one's
/// name, and the table holds 4-byte positions in the arrays. The hashes are kept rather than
/// taken afresh from the objects, so that an object renamed behind the registry's back is still
/// found by the name it was listed under until it is taken out.
///
/// Positions stay where they are while a walk is under way or a `KeptPositions` is alive, so
/// that a walker can tell from an object's position alone, without touching the object, whether
/// it is still listed. Otherwise the holes are closed once they are half the array.
class NameOnlyIndex {
public:
    NameOnlyIndex() = default;
    NameOnlyIndex(const NameOnlyIndex&) = delete;
    NameOnlyIndex& operator=(const NameOnlyIndex&) = delete;

    /// Lists the object last, under its name as it is now.
    void Add(Possession* object);
    /// The first listed object equal to the identity, or null.
    Possession* Find(const Identity& identity) const;
    /// Takes the object out (without deleting it); false when it is not listed.
    bool Remove(Possession* object);
    /// Lists the object under its new name when it is listed under `oldName`; false otherwise.
    bool Rename(Possession* object, std::string_view oldName);
    /// Empties the index and hands back what it listed, in order.
    std::vector<Possession*> TakeAll();

    std::int32_t GetCount() const { return count_; }
    /// Whether `object` is still listed at `position` (given by a walk while positions are kept).
    bool Holds(const Possession* object, std::uint32_t position) const
    {
        return position < objects_.size() && objects_[position] == object;
    }
    /// Hands `visit` each listed object in order, with its position. Objects listed meanwhile
    /// are visited too, at the end; one taken out meanwhile is not visited once taken out.
    template <class Visit>
    void ForEach(Visit&& visit) const
    {
        KeptPositions kept(*this);
        for (std::size_t i = 0; i < objects_.size(); ++i)
            if (Possession* object = objects_[i])
                visit(object, static_cast<std::uint32_t>(i));
    }

    /// While one is alive no object moves to another position.
    class KeptPositions {
    public:
        explicit KeptPositions(const NameOnlyIndex& index) : index_(index) { ++index_.kept_; }
        ~KeptPositions() { --index_.kept_; }
        KeptPositions(const KeptPositions&) = delete;
        KeptPositions& operator=(const KeptPositions&) = delete;

    private:
        const NameOnlyIndex& index_;
    };

private:
    static constexpr std::uint32_t kEmpty = 0xFFFFFFFFu;
    static constexpr std::size_t kNoSlot = static_cast<std::size_t>(-1);

    static std::uint32_t KeyOf(std::string_view name);
    std::size_t Home(std::uint32_t key) const;
    std::size_t Next(std::size_t i) const { return i + 1 == slots_.size() ? 0 : i + 1; }
    /// The slot holding `object`, searched from the home of `key`, or kNoSlot.
    std::size_t SlotOf(const Possession* object, std::uint32_t key) const;
    void PutSlot(std::uint32_t key, std::uint32_t position);
    /// Empties the slot, moving later slots of its probe run back so that no search stops
    /// early at the hole.
    void EraseAt(std::size_t hole);
    /// A table of `size` slots for the listed objects.
    void Rebuild(std::size_t size);
    /// Closes the holes of the arrays.
    void Compact();

    /// The listed objects in order; null where one was taken out.
    std::vector<Possession*> objects_;
    /// The hash of each one's name, beside it.
    std::vector<std::uint32_t> keys_;
    /// Open addressing with linear probing, at most half full: positions in the arrays.
    std::vector<std::uint32_t> slots_;
    std::size_t holes_ = 0;
    std::int32_t count_ = 0;
    mutable std::int32_t kept_ = 0;
};

}  // namespace korvalin
