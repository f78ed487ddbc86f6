#pragma once

#include <cstdint>
#include <vector>

namespace korvalin {

class CCOMManagedAES24Link;
class Possession;

/// @brief The network's values by owner and method code, so that finding an object's value for
/// a method does not walk every value of the design.
///
/// An open-addressed table of value pointers (8 bytes a slot, at most half full): a value's key
/// is read from the value itself (its processing object, else its device, and its method code),
/// and a hit is checked against the key asked for. Of two values with the same key the one
/// added first is found, as a walk of the network's list in its order would find it. The owner
/// tells the index when a value comes or goes; where owners or codes change wholesale (reading
/// and repairing a design) it marks the index stale and it is rebuilt from the list at the next
/// look-up.
class ValueIndex {
public:
    void Add(CCOMManagedAES24Link* value);
    void Remove(const CCOMManagedAES24Link* value);
    /// Puts `replacement`, of the same owner and method code, in the place of `value`: a
    /// removal and an addition would leave a removed slot, and the searches lengthened by
    /// such slots had the table rebuilt at its size again and again while a design was built.
    void Replace(const CCOMManagedAES24Link* value, CCOMManagedAES24Link* replacement);
    /// The value with that owner and method code, or null. Call only when not stale.
    CCOMManagedAES24Link* Find(const Possession* owner, std::uint32_t methodCode) const;
    void Rebuild(const std::vector<CCOMManagedAES24Link*>& values);
    void MarkStale() { stale_ = true; }
    bool IsStale() const { return stale_; }

    /// The owner a value is found by: its processing object, else its device, else none.
    static const Possession* OwnerOf(const CCOMManagedAES24Link& value);

private:
    static std::size_t Hash(const Possession* owner, std::uint32_t methodCode);
    void Grow(std::size_t capacity);
    void Place(CCOMManagedAES24Link* value);

    std::vector<CCOMManagedAES24Link*> slots_;
    std::size_t used_ = 0;  // values and removed slots: both lengthen a search
    std::size_t count_ = 0;
    bool stale_ = false;
};

}  // namespace korvalin
