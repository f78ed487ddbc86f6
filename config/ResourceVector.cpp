// DSP resource amounts and capacities.
#include "config/ResourceVector.h"

#include "classlib/PrimitiveRecord.h"

#include <algorithm>
#include <bit>

namespace korvalin {

// Leaves the pool unit sizes alone, so a cleared vector can still price its pool counts.
// CopyLimits zeroes them itself.
void ResourceVector::Clear()
{
    Valid = 0;
    std::fill(std::begin(Entries), std::begin(Entries) + kPoolUnitSizes, 0);
}

void ResourceVector::Accumulate(const ResourceVector& other)
{
    // Unit sizes describe the pools and are not amounts, so they are copied rather than added.
    for (int k = 0; k < 4; ++k)
        Entries[kPoolUnitSizes + k] = other.Entries[kPoolUnitSizes + k];
    // Only the two processor entries are added. The sums and kPooledDram stay out of date until
    // ComputeTotals runs.
    for (int base : kPerProcessor)
        for (int p = 0; p < 2; ++p)
            Entries[base + p] += other.Entries[base + p];
    for (int k = 0; k < 8; ++k)
        Entries[kPoolCounts + k] += other.Entries[kPoolCounts + k];
    Entries[kDram] += other.Entries[kDram];
    Valid = 1;
}

void ResourceVector::CopyLimits(const ResourceVector& other)
{
    Clear();
    std::fill(std::begin(Entries) + kPoolUnitSizes, std::end(Entries), 0);
    // Unlike Accumulate this includes the third entry, the sum over both processors, so limits
    // need no ComputeTotals.
    for (int base : kPerProcessor)
        for (int p = 0; p < 3; ++p)
            Entries[base + p] += other.Entries[base + p];
    Entries[kDram] += other.Entries[kDram];
    Valid = 1;
}

std::uint32_t NextPowerOfTwo(std::uint32_t n)
{
    // Above 2^31 no larger power of two fits: 0, as the doubling wraps.
    return n == 0 || n > 0x80000000u ? 0 : std::bit_ceil(n);
}

void ResourceVector::ComputeTotals()
{
    if (!Valid)
        return;
    for (int base : kPerProcessor)
        Entries[base + 2] = Entries[base] + Entries[base + 1];
    std::int64_t pooled = 0;
    for (int k = 0; k < 4; ++k)
        for (int p = 0; p < 2; ++p) {
            // Each pool is rounded up separately on each processor: 3 units of 1000 bytes take
            // 4096, not 3000. The clamp turns negative products into 0 and keeps the rounding
            // within 32 bits, while the eight parts are summed in 64 bits.
            const std::int64_t bytes =
                static_cast<std::int64_t>(Entries[kPoolCounts + 2 * k + p]) * Entries[kPoolUnitSizes + k];
            pooled += NextPowerOfTwo(static_cast<std::uint32_t>(std::clamp<std::int64_t>(bytes, 0, 0x40000000)));
        }
    Entries[kPooledDram] = static_cast<std::int32_t>(std::min<std::int64_t>(pooled, 0x7FFFFFFF));
}

// Index 0 or 1 tests one processor and 2 tests the sums, where DRAM joins in because it is not
// split by processor. Reaching a limit exactly is allowed, and Coeffs are not tested.
bool ResourceVector::Exceeds(const ResourceVector& limits, int index) const
{
    if (!Valid)
        return false;
    for (int base : {kXMemory, kYMemory, kCycles, kDmaCycles, kDramCycles})
        if (Entries[base + index] > limits.Entries[base + index])
            return true;
    return index == 2 &&
           static_cast<std::int64_t>(Entries[kPooledDram]) + Entries[kDram] > limits.Entries[kDram];
}

// Tests each processor on its own, since spare cycles on one cannot help the other. An invalid
// vector counts as fitting.
bool ResourceVector::Fits(const ResourceVector& limits) const
{
    if (!Valid)
        return true;
    return !Exceeds(limits, 0) && !Exceeds(limits, 1) &&
           static_cast<std::int64_t>(Entries[kPooledDram]) + Entries[kDram] <= limits.Entries[kDram];
}

namespace {
std::int32_t Percent(std::int64_t used, std::int64_t capacity)
{
    // Without capacity, any use reads as full instead of dividing by zero.
    if (capacity <= 0)
        return used > 0 ? 100 : 0;
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(used * 100 / capacity, 0, 0x7FFFFFFF));
}
}  // namespace

// Gives the tightest resource, measured on sums and rounded down, so it cannot replace Fits: 900
// and 100 cycles against 800 each give 62 percent, yet processor 0 is over its limit.
std::int32_t ResourceVector::UsagePercent(const ResourceVector& limits) const
{
    std::int32_t b = 0;
    for (int base : {kXMemory, kYMemory, kCycles, kDmaCycles, kDramCycles})
        b = std::max(b, Percent(Entries[base + 2], limits.Entries[base + 2]));
    return std::max(b, Percent(static_cast<std::int64_t>(Entries[kPooledDram]) + Entries[kDram],
                               limits.Entries[kDram]));
}

ResourceVector EvaluatePrimitiveAmounts(const PrimitiveRecord& record, const OptionSettings* instance,
                                        const ClassDescriptor* cls, std::uint32_t key, std::uint32_t useIndex,
                                        bool shared)
{
    ResourceVector v;
    const std::pair<const char*, int> names[] = {
        {"Cycles", ResourceVector::kCycles},          {"DRAM Cycles", ResourceVector::kDramCycles},
        {"DMA Cycles", ResourceVector::kDmaCycles},   {"X-memory", ResourceVector::kXMemory},
        {"Coeffs", ResourceVector::kCoeffs},          {"Y-memory", ResourceVector::kYMemory},
        {"DRAM", ResourceVector::kDram}};
    for (auto [name, entry] : names) {
        if (shared && entry == ResourceVector::kCoeffs)
            continue;
        v.Entries[entry] = shared ? record.EvaluateSharedResource(name, instance, cls, key, useIndex)
                                  : record.EvaluateResource(name, instance, cls, key, useIndex);
    }
    // Shared amounts are marked invalid, so ComputeTotals and the limit tests ignore them when
    // used alone.
    v.Valid = shared ? 0 : 1;
    return v;
}

}  // namespace korvalin
