/*
 * Keeps device event filters as packed bits, next to two program-wide tables: the event classes
 * and one defined mask per device type. A filter holds its value bits and either its own mask or a
 * pointer to the type's mask. Only the fact of sharing is stored, so a filter loaded as shared has
 * no mask until ShareMask gives it one. CEventFilterMix gathers filters through Add, is changed
 * through SetState, and writes its unmixed states back with ApplyTo.
 */
#include "network/EventFilterBits.h"

#include <algorithm>

namespace korvalin {

namespace {

std::vector<EventClassEntry>& Table()
{
    static std::vector<EventClassEntry> table;
    return table;
}

struct Masks {
    std::map<std::uint32_t, std::unique_ptr<DefinedEventMask>> byType;
    /// Masks replaced by a new build: devices made before may still share them.
    std::vector<std::unique_ptr<DefinedEventMask>> retired;
};

Masks& DefinedMasks()
{
    static Masks masks;
    return masks;
}

std::size_t BytesFor(std::uint32_t count)
{
    // Rounds up without adding to the count first, so no count can overflow: 9 bits give 8 / 8 + 1
    // = 2 bytes.
    return count == 0 ? 0 : (std::size_t{count} - 1) / 8 + 1;
}

// Does no range check, so callers compare with their count first. Bit 10 is bit 2 of byte 1.
bool Bit(const std::vector<std::uint8_t>& bytes, std::uint32_t n)
{
    return (bytes[n / 8] >> (n % 8)) & 1;
}

void Put(std::vector<std::uint8_t>& bytes, std::uint32_t n, bool on)
{
    const auto mask = static_cast<std::uint8_t>(1u << (n % 8));
    if (on)
        bytes[n / 8] |= mask;
    else
        bytes[n / 8] &= static_cast<std::uint8_t>(~mask);
}

}  // namespace

const std::vector<EventClassEntry>& EventClassTable()
{
    return Table();
}

void SetEventClassTable(std::vector<EventClassEntry> classes)
{
    Table() = std::move(classes);
}

const DefinedEventMask* DefinedEventMaskOf(std::uint32_t typeId)
{
    const auto& byType = DefinedMasks().byType;
    const auto it = byType.find(typeId);
    return it == byType.end() ? nullptr : it->second.get();
}

void SetDefinedEventMask(std::uint32_t typeId, DefinedEventMask mask)
{
    Masks& masks = DefinedMasks();
    std::unique_ptr<DefinedEventMask>& slot = masks.byType[typeId];
    if (slot && slot->count == mask.count) {
        slot->bytes = std::move(mask.bytes);  // same size: the sharing filters read the new bits
        return;
    }
    // Filters keep their old count and a bare pointer to the old bytes, so destroying them here
    // would leave IsDefined reading freed memory.
    if (slot)
        masks.retired.push_back(std::move(slot));
    slot = std::make_unique<DefinedEventMask>(std::move(mask));
}

void CEventFilterBits::Resize(std::uint32_t count, bool valueFill, bool definedFill)
{
    if (count == 0 || count == count_)
        return;
    // Copied before the shared pointer is dropped. A filter that has no mask yet starts from one
    // with no bit defined.
    std::vector<std::uint8_t> oldMask = sharedMask_ ? *sharedMask_ : ownMask_;
    sharedMask_ = nullptr;
    storedShared_ = false;
    std::vector<std::uint8_t> values(BytesFor(count), 0), mask(BytesFor(count), 0);
    std::copy_n(values_.begin(), std::min(values_.size(), values.size()), values.begin());
    std::copy_n(oldMask.begin(), std::min(oldMask.size(), mask.size()), mask.begin());
    // Runs only when growing: from 10 to 20 bits it fills bits 10 to 19.
    for (std::uint32_t n = count_; n < count; ++n) {
        Put(values, n, valueFill);
        Put(mask, n, definedFill);
    }
    // Bits beyond a smaller count are cleared so that stored and sent bytes hold nothing stale.
    for (std::uint32_t n = count; n < BytesFor(count) * 8; ++n) {
        Put(values, n, false);
        Put(mask, n, false);
    }
    values_ = std::move(values);
    ownMask_ = std::move(mask);
    count_ = count;
}

void CEventFilterBits::ShareMask(const std::vector<std::uint8_t>* mask, std::uint32_t count)
{
    // A mask that does not fit is refused and the filter keeps what it had.
    if (count != count_ || !mask || mask->size() < BytesFor(count))
        return;
    ownMask_.clear();
    // Only the pointer is kept, so the vector must outlive its use by this filter.
    sharedMask_ = mask;
    storedShared_ = true;
}

void CEventFilterBits::SetBit(std::uint32_t bit, bool on)
{
    if (bit < count_)
        Put(values_, bit, on);
}

bool CEventFilterBits::GetBit(std::uint32_t bit) const
{
    return bit < count_ && Bit(values_, bit);
}

bool CEventFilterBits::IsDefined(std::uint32_t bit) const
{
    const std::vector<std::uint8_t>* mask = Mask();
    return bit < count_ && mask && Bit(*mask, bit);
}

// A second call overwrites the first backup, so edits do not nest.
void CEventFilterBits::BeginEdit()
{
    backup_ = values_;
}

bool CEventFilterBits::EndEdit()
{
    if (!backup_)
        return false;
    // Compares the bits themselves, so one switched on and off again counts as unchanged.
    bool changed = *backup_ != values_;
    backup_.reset();
    return changed;
}

void CEventFilterBits::CancelEdit()
{
    if (backup_)
        values_ = *backup_;
    backup_.reset();
}

void CEventFilterBits::Serialize(platform::Archive& ar)
{
    if (ar.IsStoring()) {
        // A filter loaded as shared stays marked even if no mask was attached, so saving it again
        // does not write an empty mask as its own.
        const bool shared = sharedMask_ != nullptr || storedShared_;
        ar << static_cast<std::uint8_t>(shared ? 1 : 0) << count_;
        const std::size_t n = (std::size_t{count_} + 7) / 8;
        if (!shared) {
            std::vector<std::uint8_t> mask = ownMask_;
            mask.resize(n, 0);
            ar.Write(mask.data(), n);
        }
        std::vector<std::uint8_t> values = values_;
        values.resize(n, 0);
        ar.Write(values.data(), n);
        return;
    }
    std::uint8_t shared = 0;
    std::uint32_t count = 0;
    ar >> shared >> count;
    const std::size_t n = (std::size_t{count} + 7) / 8;
    // Asked before the buffers are sized from the stored count. 20 bits with an own mask need 3 +
    // 3 bytes.
    ar.RequireAvailable(shared ? n : 2 * n);
    sharedMask_ = nullptr;
    storedShared_ = shared != 0;
    ownMask_.assign(shared ? 0 : n, 0);
    if (!shared)
        ar.ReadExact(ownMask_.data(), n);
    values_.assign(n, 0);
    ar.ReadExact(values_.data(), n);
    count_ = count;
    backup_.reset();
}

void CEventFilterBits::WriteDownloadChunks(platform::Archive& ar) const
{
    // 255 bits give one chunk; 256 give two, the last one empty. GetBit is false past the count,
    // so the unused bits go out as zero.
    const std::uint32_t chunks = count_ / 256 + 1;
    const std::uint16_t count = static_cast<std::uint16_t>(chunks);
    const std::uint8_t le[2] = {static_cast<std::uint8_t>(count & 0xFF), static_cast<std::uint8_t>(count >> 8)};
    ar.Write(le, 2);
    for (std::uint32_t k = 0; k < chunks; ++k) {
        std::uint8_t chunk[34] = {0x21, 0x04};
        for (std::uint32_t i = 0; i < 256; ++i) {
            std::uint32_t n = k * 256 + i;
            if (GetBit(n))
                chunk[2 + i / 8] |= static_cast<std::uint8_t>(1u << (i % 8));
        }
        ar.Write(chunk, sizeof chunk);
    }
}

void CEventFilterMix::Clear()
{
    on_.clear();
    off_.clear();
    count_ = 0;
}

void CEventFilterMix::Add(const CEventFilterBits& filter)
{
    // The first filter sets the size; later ones of another size are left out.
    if (count_ == 0) {
        count_ = filter.GetBitCount();
        on_.assign((std::size_t{count_} + 7) / 8, 0);
        off_.assign(on_.size(), 0);
    }
    if (filter.GetBitCount() != count_)
        return;
    for (std::uint32_t n = 0; n < count_; ++n) {
        // A device without this subtype has no vote, so it cannot make the state mixed.
        if (!filter.IsDefined(n))
            continue;
        if (filter.GetBit(n))
            Put(on_, n, true);
        else
            Put(off_, n, true);
    }
}

int CEventFilterMix::GetState(std::uint32_t bit) const
{
    if (bit >= count_ || !Bit(on_, bit))
        return 0;
    return Bit(off_, bit) ? 2 : 1;
}

void CEventFilterMix::SetState(std::uint32_t bit, int state)
{
    if (bit >= count_ || state < 0 || state > 2)
        return;
    // State 0 sets only the off bit, 1 only the on bit and 2 both, which is how GetState reads
    // them.
    Put(on_, bit, state != 0);
    Put(off_, bit, state != 1);
}

bool CEventFilterMix::ApplyTo(CEventFilterBits& filter) const
{
    bool changed = false;
    for (std::uint32_t n = 0; n < count_ && n < filter.GetBitCount(); ++n) {
        int state = GetState(n);
        // A mixed bit keeps the value each filter already has.
        if (state == 2)
            continue;
        if (filter.GetBit(n) != (state == 1)) {
            filter.SetBit(n, state == 1);
            changed = true;
        }
    }
    return changed;
}

}  // namespace korvalin
