#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

namespace korvalin {

class CCOMManagedAES24Link;
class Possession;
class ValueDevice;
class ValueObject;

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

/// @brief The network's values by the device a load sends them to: those that name the device,
/// and those of an object that name no device, kept in the order of the network's list, so
/// that sending a loaded device its values does not walk every value of the design (which
/// made a Load All cost the square of the design's size).
///
/// Built from the list at the first look-up after it went stale, and dropped when it does: the
/// owner marks it stale wherever a value joins, leaves or is replaced in its list and where
/// owners change wholesale (reading and repairing a design). Loads change none of that, so a
/// Load All builds it once. Until the first look-up it holds nothing.
class DeviceValueLists {
public:
    /// The values of `list` that name `device`, and those that name no device and belong to
    /// one of `objects`, in the list's order (a value listed twice comes twice, an object
    /// named twice counts once).
    std::vector<CCOMManagedAES24Link*> Find(const ValueDevice* device, std::vector<const ValueObject*> objects,
                                            const std::vector<CCOMManagedAES24Link*>& list);
    void MarkStale();
    bool IsStale() const { return stale_; }

private:
    struct Listed {
        std::size_t place;
        CCOMManagedAES24Link* value;
    };
    void Rebuild(const std::vector<CCOMManagedAES24Link*>& list);

    std::unordered_map<const ValueDevice*, std::vector<Listed>> byDevice_;
    std::unordered_map<const ValueObject*, std::vector<Listed>> byObject_;
    bool stale_ = true;
};

}  // namespace korvalin
