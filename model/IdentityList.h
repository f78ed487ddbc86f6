#pragma once

#include "model/Identity.h"
#include "platform/Archive.h"

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

namespace korvalin {

class ObjectRegistry;
class Possession;

/// @brief A list of identities kept by their fields: what a device or processing object lists
/// of its managed values. A show-size design lists hundreds of thousands of them, nearly each
/// named by the decimal text of its number, so an entry is four words (where an identity object
/// of its own took nine, and its pointer one more) and only a name that is not that text is
/// kept, aside. An identity is made whole as it is read from the list.
///
/// Stored as a 32-bit count, then each identity as an archived object: the form a list of
/// identity objects has.
class IdentityList {
public:
    /// Gives each identity by value, made from its entry.
    class Iterator {
    public:
        using iterator_category = std::input_iterator_tag;
        using value_type = Identity;
        using difference_type = std::ptrdiff_t;
        using pointer = void;
        using reference = Identity;

        Iterator() = default;
        Identity operator*() const { return list_->At(index_); }
        Iterator& operator++()
        {
            ++index_;
            return *this;
        }
        Iterator operator++(int)
        {
            Iterator before = *this;
            ++index_;
            return before;
        }
        bool operator==(const Iterator& other) const { return index_ == other.index_; }

    private:
        friend class IdentityList;
        Iterator(const IdentityList* list, std::size_t index) : list_(list), index_(index) {}

        const IdentityList* list_ = nullptr;
        std::size_t index_ = 0;
    };

    Iterator begin() const { return Iterator(this, 0); }
    Iterator end() const { return Iterator(this, entries_.size()); }
    std::size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }
    Identity At(std::size_t index) const;
    /// What `registry` finds for the identity at `index` (ObjectRegistry::Find), found by its
    /// number without the identity made whole where the number finds it.
    Possession* FindIn(ObjectRegistry& registry, std::size_t index) const;

    /// Appends the identity part of `identity`.
    void Add(const Identity& identity);
    /// Whether the list holds an identity equal to `identity` (by Identity::IsEqual), found
    /// without making the identities whole.
    bool Contains(const Identity& identity) const;
    /// Removes every identity for which `drop` (given the identity) is true, keeping the order
    /// of the others; returns how many went.
    template <class Predicate>
    std::size_t RemoveIf(Predicate drop)
    {
        std::size_t kept = 0;
        for (std::size_t i = 0; i < entries_.size(); ++i)
            if (!drop(At(i)))
                entries_[kept++] = entries_[i];
        const std::size_t removed = entries_.size() - kept;
        entries_.resize(kept);
        if (removed != 0)
            DropUnusedNames();
        return removed;
    }
    /// Removes every identity equal to `identity`.
    std::size_t Remove(const Identity& identity);
    void Clear();
    void Reserve(std::size_t count) { entries_.reserve(count); }
    /// Gives back the room a list filled one by one keeps beyond its size.
    void ShrinkToFit() { entries_.shrink_to_fit(); }

    /// Storing writes each identity as an object nothing else refers to; loading replaces
    /// the list. A null, or an object that is no identity, makes the file corrupt.
    void Serialize(platform::Archive& archive);

private:
    struct Entry {
        std::uint32_t number;
        std::int32_t kind;
        std::uint32_t flags;
        /// 0: the decimal text of the number; else the name is names_[name - 1].
        std::uint32_t name;
    };
    bool Equal(const Entry& entry, const Identity& identity) const;
    std::string NameOf(const Entry& entry) const;
    void DropUnusedNames();

    std::vector<Entry> entries_;
    std::vector<std::string> names_;
};

}  // namespace korvalin
