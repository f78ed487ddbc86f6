#pragma once

#include "platform/Archive.h"
#include "platform/RuntimeClass.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <typeinfo>

namespace korvalin {

/// `object` as a T, or null when it is none. The T part of an object lies at the same distance
/// from its object part in every object of one type, so the cast across the class tree (a
/// search of it, where a design reads hundreds of thousands of values of a few types) is made
/// for the first object of a type read in a row on a thread, and that distance taken after.
template <class T>
T* CastReadObject(platform::Object* object)
{
    thread_local const std::type_info* lastType = nullptr;
    thread_local std::ptrdiff_t lastDistance = 0;
    const std::type_info* type = &typeid(*object);
    if (type == lastType)
        return reinterpret_cast<T*>(reinterpret_cast<char*>(object) + lastDistance);
    T* typed = dynamic_cast<T*>(object);
    if (typed) {
        lastType = type;
        lastDistance = reinterpret_cast<char*>(typed) - reinterpret_cast<char*>(object);
    }
    return typed;
}

/// @brief The one reader of a stored list, "a count, then each object": every list of a
/// design file is read through it, so that every list refuses the same damage.
///
/// The refusal rules, each a corrupt file (an archive exception, "Unexpected file format."):
/// - a count above 2^31 - 1 (a negative count as the writer's 32-bit signed number), or more
///   entries than the bytes left could hold at `leastBytes` an entry: checked before anything
///   is read or allocated;
/// - a null entry;
/// - an entry of another class than the list's (its stored class, and the object made);
/// - an entry read before (a back-reference): every entry has one owner, the list's.
/// An entry that fails while it is read is deleted by the archive; the entries read before it
/// stay with the list's owner. An entry the list does not keep (`TakeEach`'s keeper leaves it)
/// and an entry read only to be copied (`CopyEach`) are forgotten by the archive, with every
/// object read inside them, before they are freed: a later reference to any of them is a
/// corrupt file, never freed memory.
class StoredListReader {
public:
    /// The least an entry takes: its tag word.
    static constexpr std::uint32_t kLeastEntryBytes = 2;

    /// Reads the count. `what` names an entry in the refusals ("not a <what>").
    StoredListReader(platform::Archive& archive, const char* what, std::uint32_t leastBytes = kLeastEntryBytes);

    std::uint32_t Count() const { return count_; }

    /// Reads each entry as a T the list owns and hands it to `keep(std::unique_ptr<T>&)`, which
    /// moves out what it keeps; an entry it leaves is forgotten and freed.
    template <class T, class Keep>
    void TakeEach(Keep&& keep)
    {
        for (std::uint32_t i = 0; i < count_; ++i) {
            entryMark_ = archive_.ReadMark();
            std::unique_ptr<T> entry = Take<T>(archive_, what_);
            keep(entry);
            if (entry) {
                ForgetEntry();
                entry.reset();
            }
        }
    }

    /// For a keeper that frees the entry it was given in its own way: the archive forgets the
    /// entry and what was read inside it.
    void ForgetEntry() { archive_.ForgetObjectsSince(entryMark_); }

    /// Reads each entry into `scratch` when it is of T's class exactly (an object of a class
    /// derived from T is made) and hands it to `copy(const T&)`; the archive forgets it.
    template <class T, class Copy>
    void CopyEach(Copy&& copy)
    {
        T scratch;
        std::unique_ptr<platform::Object> made;
        for (std::uint32_t i = 0; i < count_; ++i) {
            platform::Object* object = archive_.TakeObjectToCopy(&T::Class(), scratch, made);
            if (!object)
                RefuseEmpty(what_);
            const T* typed = object == &scratch ? &scratch : dynamic_cast<const T*>(object);
            if (!typed)
                RefuseClass(what_);
            copy(*typed);
        }
    }

    /// Reads one entry of a list, or one object a reader owns alone: a T, never null, never
    /// read before.
    template <class T>
    static std::unique_ptr<T> Take(platform::Archive& archive, const char* what)
    {
        std::unique_ptr<platform::Object> object(archive.TakeObject(ClassOf<T>()));
        if (!object)
            RefuseEmpty(what);
        T* typed = CastReadObject<T>(object.get());
        if (!typed)
            RefuseClass(what);
        object.release();
        return std::unique_ptr<T>(typed);
    }

    [[noreturn]] static void RefuseEmpty(const char* what);
    [[noreturn]] static void RefuseClass(const char* what);

private:
    /// The stored class an entry must have: T's own record, when T has one.
    template <class T>
    static const platform::RuntimeClass* ClassOf()
    {
        if constexpr (requires { T::Class(); })
            return &T::Class();
        else
            return nullptr;
    }

    platform::Archive& archive_;
    const char* what_;
    std::uint32_t count_ = 0;
    std::size_t entryMark_ = 0;  // where the entry being kept was read
};

}  // namespace korvalin
