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
/// of its managed values. A show-size design lists hundreds of thousands of them, nearly all of
/// one kind and flags and each named by the decimal text of its number, so an entry is its
/// 32-bit number alone (where an identity object of its own took nine words, and its pointer
/// one more): the kind and flags the list's identities share are kept once, packed into the
/// word before the first entry. An identity of another kind or flags, or with another name,
/// keeps its fields aside. An identity is made whole as it is read from the list.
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
    Iterator end() const { return Iterator(this, size()); }
    std::size_t size() const { return words_.empty() ? 0 : words_.size() - 1; }
    bool empty() const { return size() == 0; }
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
        std::vector<bool> dropped(size());
        for (std::size_t i = 0; i < dropped.size(); ++i)
            dropped[i] = drop(At(i));
        return RemoveMarked(dropped);
    }
    /// Removes every identity equal to `identity`.
    std::size_t Remove(const Identity& identity);
    void Clear();
    void Reserve(std::size_t count)
    {
        if (count > 0)
            words_.reserve(count + 1);
    }
    /// Gives back the room a list filled one by one keeps beyond its size.
    void ShrinkToFit() { words_.shrink_to_fit(); }

    /// Storing writes each identity as an object nothing else refers to; loading replaces
    /// the list, by the stored list's rules (`StoredListReader`): a null, or an object that is
    /// no identity, makes the file corrupt.
    void Serialize(platform::Archive& archive);

private:
    /// The fields of an identity whose kind, flags or name are not the shared ones.
    struct Aside {
        std::uint32_t index;  ///< its place in the list
        std::int32_t kind;
        std::uint32_t flags;
        std::string name;
    };
    /// Kind (low 16 bits, signed) and flags (the next 15) packed; kNoForm when the first
    /// identity's do not pack, and then every identity is kept aside.
    static constexpr std::uint32_t kNoForm = 0xFFFFFFFFu;
    static std::uint32_t Pack(std::int32_t kind, std::uint32_t flags);

    /// The kind, flags and name of the identity at `index` (the name only when it is not the
    /// number's text).
    struct Fields {
        std::int32_t kind;
        std::uint32_t flags;
        const std::string* name;  ///< null: the decimal text of the number
    };
    Fields FieldsOf(std::size_t index) const;
    static Identity Whole(std::uint32_t number, const Fields& fields);
    /// The fields of the identity at `index`, found from `aside`: the first record at or after
    /// the index, moved on past it when it is that identity's.
    Fields FieldsAt(std::size_t index, std::vector<Aside>::const_iterator& aside) const;
    bool Equal(std::uint32_t number, const Fields& fields, const Identity& identity) const;
    std::size_t RemoveMarked(const std::vector<bool>& dropped);

    /// The shared form, then each identity's number: empty while the list is.
    std::vector<std::uint32_t> words_;
    /// In the order of the list.
    std::vector<Aside> aside_;
};

}  // namespace korvalin
