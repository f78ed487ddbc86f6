#pragma once

#include "platform/Archive.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace korvalin {

/// One event class of the event log with its events (name and subtype, the filter bit).
struct EventClassEntry {
    struct Event {
        std::string name;
        std::uint32_t subtype = 0;
    };
    std::string name;
    std::vector<Event> events;
};

/// The event classes and their events as the event-log viewer listed them when the designer
/// started (empty without a viewer): what the filter pages offer.
const std::vector<EventClassEntry>& EventClassTable();
void SetEventClassTable(std::vector<EventClassEntry> classes);

/// @brief The event subtypes that exist for a device model: bit n is bit n % 8 of byte n / 8.
struct DefinedEventMask {
    std::vector<std::uint8_t> bytes;
    std::uint32_t count = 0;
    bool IsSet(std::uint32_t bit) const { return bit < count && (bytes[bit / 8] >> (bit % 8) & 1) != 0; }
};

/// The mask of the device type with that id, as the event-log viewer built it; null when none
/// was built (no viewer). The event filters of the type's devices share it, so a mask once
/// given out stays where it is for the program's life.
const DefinedEventMask* DefinedEventMaskOf(std::uint32_t typeId);
void SetDefinedEventMask(std::uint32_t typeId, DefinedEventMask mask);

/// @brief Which event subtypes a device logs (the value bits) and which exist for its model
/// (the defined mask, usually shared with every device of the type), with an edit that can be
/// cancelled. Bit n is bit n % 8 of byte n / 8.
class CEventFilterBits {
public:
    /// Nothing when count is 0 or unchanged; else both sets take the new size, keep the bits
    /// both sizes have, and the new bits take the fills. A shared mask is given up.
    void Resize(std::uint32_t count, bool valueFill, bool definedFill);
    /// Uses the type's mask instead of an own one; only when the counts match.
    void ShareMask(const std::vector<std::uint8_t>* mask, std::uint32_t count);
    void SetBit(std::uint32_t bit, bool on);
    bool GetBit(std::uint32_t bit) const;
    bool IsDefined(std::uint32_t bit) const;
    void BeginEdit();
    /// True when the value bits differ from those at BeginEdit.
    bool EndEdit();
    void CancelEdit();
    /// Shared flag, bit count, the mask when not shared, the value bits.
    void Serialize(platform::Archive& ar);
    /// The device-data chunks: a little-endian 16-bit count, then per 256 bits 0x21 0x04 and
    /// 32 bytes.
    void WriteDownloadChunks(platform::Archive& ar) const;

    std::uint32_t GetBitCount() const { return count_; }
    bool IsMaskShared() const { return sharedMask_ != nullptr; }
    const std::vector<std::uint8_t>& GetValueBytes() const { return values_; }

private:
    const std::vector<std::uint8_t>* Mask() const { return sharedMask_ ? sharedMask_ : (ownMask_.empty() ? nullptr : &ownMask_); }

    std::optional<std::vector<std::uint8_t>> backup_;
    std::vector<std::uint8_t> values_;
    std::vector<std::uint8_t> ownMask_;
    const std::vector<std::uint8_t>* sharedMask_ = nullptr;
    bool storedShared_ = false;
    std::uint32_t count_ = 0;
};

/// @brief The filters of several devices seen as one tri-state per subtype: 0 logged by
/// none, 1 by all devices that define it, 2 mixed.
class CEventFilterMix {
public:
    void Clear();
    void Add(const CEventFilterBits& filter);
    int GetState(std::uint32_t bit) const;
    void SetState(std::uint32_t bit, int state);
    /// Writes the states 0 and 1 into the filter; true when a bit changed.
    bool ApplyTo(CEventFilterBits& filter) const;

private:
    std::vector<std::uint8_t> on_, off_;
    std::uint32_t count_ = 0;
};

}  // namespace korvalin
