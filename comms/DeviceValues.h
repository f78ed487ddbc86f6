#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace korvalin::comms {

/// @brief A simulated device's parameter values and the designer's subscriptions to them.
///
/// A value is kept as the bytes it was set with (2 or 4), under its parameter handle and value
/// key. Presets are snapshots of every value under a 32-bit word (group << 16 | index).
class DeviceValues {
public:
    using Key = std::pair<std::uint32_t, std::uint32_t>;  // parameter handle, value key

    /// Keeps a value of at most 4 bytes (a device's parameters are 16 or 32 bits); false for a
    /// longer one, which is not kept.
    bool Set(std::uint32_t handle, std::uint32_t key, std::span<const std::uint8_t> data);
    /// The value's bytes, or null when it was never set.
    const std::vector<std::uint8_t>* Find(std::uint32_t handle, std::uint32_t key) const;
    const std::map<Key, std::vector<std::uint8_t>>& All() const { return values_; }

    /// Subscribes to one value, or with handle and key both 0xFFFFFFFF to every value.
    void Subscribe(std::uint32_t handle, std::uint32_t key);
    void Unsubscribe(std::uint32_t handle, std::uint32_t key);
    bool IsSubscribed(std::uint32_t handle, std::uint32_t key) const;
    /// The values that are subscribed and held, in handle and key order.
    std::vector<Key> SubscribedValues() const;
    /// The payload of a value report (type 1) of a held value: handle, key, the bytes.
    std::vector<std::uint8_t> Report(std::uint32_t handle, std::uint32_t key) const;

    /// Keeps every value as the preset `word`.
    void StorePreset(std::uint32_t word) { presets_[word] = values_; }
    /// Takes the values of preset `word`; the keys that changed. Nothing for an unknown preset.
    std::vector<Key> RecallPreset(std::uint32_t word);

    /// The device's parameter values as its system file 2: a "DF" value block (groups by
    /// handle, items by key, 16-bit values in the first two of their four bytes) and the
    /// end marker "**" with a 32-bit 0, all big-endian. Only tests call it.
    std::vector<std::uint8_t> ParameterValueBlock() const;

private:
    std::map<Key, std::vector<std::uint8_t>> values_;
    std::set<Key> subscribed_;
    bool everything_ = false;
    std::map<std::uint32_t, std::map<Key, std::vector<std::uint8_t>>> presets_;
};

/// @brief Faults a simulated device shows on request: replies of a type lost, replies held
/// back while it is busy, and leaving the network.
struct DeviceFaults {
    /// Reply type -> how many of the next replies of that type are lost (0xFFFFFFFF: all).
    std::map<std::uint32_t, std::uint32_t> lose;
    /// Every reply is held back this long.
    std::uint32_t busyMs = 0;
    /// Once set the device answers nothing.
    bool left = false;

    /// Whether a reply of that type goes out (counts a lost one).
    bool Allow(std::uint32_t type);
};

/// Reads a fault key of a network description ("lose = <type> <count>", "busy = <ms>",
/// "reportms = <ms>"); false when the key is not one of them or its value is wrong.
bool ApplyFaultKey(DeviceFaults& faults, std::uint32_t& reportMs, const std::string& key, const std::string& value);

}  // namespace korvalin::comms
