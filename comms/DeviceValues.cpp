/*
 * Holds a simulated device's values, each a few bytes under a pair of handle and key, and which of
 * them are subscribed. Set and RecallPreset change the stored bytes, Report and
 * ParameterValueBlock turn them into messages, and SubscribedValues picks those due for reporting.
 * Nothing here sends anything: the callers do that with the results. The end of the file decides
 * which messages a faulty device loses and reads the settings for it.
 */
#include "comms/DeviceValues.h"

#include "platform/WireBytes.h"

#include <cstdlib>
#include <sstream>

namespace korvalin::comms {

namespace {
// Has two uses: as both handle and key it means every value, and as a loss count it means the loss
// never ends.
constexpr std::uint32_t kEvery = 0xFFFFFFFFu;
constexpr std::size_t kMaxValueBytes = 4;

bool ParseNumber(const std::string& word, std::uint32_t& out)
{
    if (word.empty())
        return false;
    char* end = nullptr;
    unsigned long long value = std::strtoull(word.c_str(), &end, 0);
    if (*end != '\0' || value > 0xFFFFFFFFull)
        return false;
    out = static_cast<std::uint32_t>(value);
    return true;
}
}  // namespace

bool DeviceValues::Set(std::uint32_t handle, std::uint32_t key, std::span<const std::uint8_t> data)
{
    // ParameterValueBlock gives each value a four-byte slot, so a longer one is refused here.
    if (data.size() > kMaxValueBytes)
        return false;
    values_[{handle, key}].assign(data.begin(), data.end());
    return true;
}

const std::vector<std::uint8_t>* DeviceValues::Find(std::uint32_t handle, std::uint32_t key) const
{
    auto found = values_.find({handle, key});
    return found == values_.end() ? nullptr : &found->second;
}

void DeviceValues::Subscribe(std::uint32_t handle, std::uint32_t key)
{
    // Only the pair together means everything. One of the two alone is stored like any other
    // subscription.
    if (handle == kEvery && key == kEvery)
        everything_ = true;
    else
        subscribed_.insert({handle, key});
}

void DeviceValues::Unsubscribe(std::uint32_t handle, std::uint32_t key)
{
    if (handle == kEvery && key == kEvery)
        everything_ = false;
    else
        subscribed_.erase({handle, key});
}

bool DeviceValues::IsSubscribed(std::uint32_t handle, std::uint32_t key) const
{
    return everything_ || subscribed_.count({handle, key}) != 0;
}

std::vector<DeviceValues::Key> DeviceValues::SubscribedValues() const
{
    std::vector<Key> keys;
    // Goes through the stored values, so a subscription to a value that was never set yields
    // nothing until it is.
    for (const auto& [key, bytes] : values_)
        if (IsSubscribed(key.first, key.second))
            keys.push_back(key);
    return keys;
}

std::vector<std::uint8_t> DeviceValues::Report(std::uint32_t handle, std::uint32_t key) const
{
    std::vector<std::uint8_t> report(8);
    wire::PutBe32(report.data(), handle);
    wire::PutBe32(report.data() + 4, key);
    // A value that was never set gives a report of just the 8 bytes of handle and key.
    if (const auto* bytes = Find(handle, key))
        report.insert(report.end(), bytes->begin(), bytes->end());
    return report;
}

std::vector<DeviceValues::Key> DeviceValues::RecallPreset(std::uint32_t word)
{
    std::vector<Key> changed;
    auto preset = presets_.find(word);
    if (preset == presets_.end())
        return changed;
    for (const auto& [key, bytes] : preset->second) {
        auto& held = values_[key];
        // Values that already match are left out of the result, so the caller learns only of real
        // changes.
        if (held != bytes) {
            held = bytes;
            changed.push_back(key);
        }
    }
    return changed;
}

std::vector<std::uint8_t> DeviceValues::ParameterValueBlock() const
{
    std::vector<std::uint8_t> out = {'D', 'F', 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0};
    std::uint16_t groups = 0;
    auto value = values_.begin();
    while (value != values_.end()) {
        const std::uint32_t handle = value->first.first;
        // Kept as an index, because the buffer may move as it grows. The count is filled in once
        // the group's items are known.
        const std::size_t countAt = out.size() + 4;
        out.resize(out.size() + 6);
        wire::PutBe32(out.data() + countAt - 4, handle);
        std::uint16_t items = 0;
        // Relies on values with the same handle lying next to each other in values_.
        for (; value != values_.end() && value->first.first == handle; ++value, ++items) {
            // Shorter values are padded with zeros at the end: the single byte 5 becomes 5 0 0 0.
            std::uint8_t item[8] = {};
            wire::PutBe32(item, value->first.second);
            std::copy(value->second.begin(), value->second.end(), item + 4);
            out.insert(out.end(), item, item + 8);
        }
        wire::PutBe16(out.data() + countAt, items);
        ++groups;
    }
    // Leaves out the first 6 bytes and the trailer added below. One handle with two keys makes 12
    // + 6 + 16 = 34 bytes, so the length is 28 and the whole block 40.
    wire::PutBe32(out.data() + 2, static_cast<std::uint32_t>(out.size() - 6));
    wire::PutBe16(out.data() + 10, groups);
    out.insert(out.end(), {'*', '*', 0, 0, 0, 0});
    return out;
}

bool DeviceFaults::Allow(std::uint32_t type)
{
    if (left)
        return false;
    auto lost = lose.find(type);
    if (lost == lose.end() || lost->second == 0)
        return true;
    // A count of 2 loses the next two messages of this type, then lets the rest through.
    if (lost->second != kEvery)
        --lost->second;
    return false;
}

bool ApplyFaultKey(DeviceFaults& faults, std::uint32_t& reportMs, const std::string& key, const std::string& value)
{
    std::istringstream words(value);
    std::string first, second, extra;
    words >> first >> second >> extra;
    std::uint32_t a = 0, b = 0;
    // The comma expression stores the value only after all checks have passed, so a bad line
    // changes nothing. A third word is refused.
    if (key == "lose")
        return extra.empty() && ParseNumber(first, a) && ParseNumber(second, b) && b > 0 && (faults.lose[a] = b, true);
    if (key == "busy")
        return second.empty() && ParseNumber(first, a) && a <= 600000 && (faults.busyMs = a, true);
    if (key == "reportms")
        return second.empty() && ParseNumber(first, a) && a >= 10 && (reportMs = a, true);
    return false;
}

}  // namespace korvalin::comms
