#pragma once

#include <cstdint>
#include <string>

namespace korvalin {

class ClassDescriptor;
class OptionSettings;
class PrimitiveRecord;

/// @brief DSP amounts or capacities per processor (0, 1) with totals, the device's DRAM, the
/// delay pools and their unit sizes. A vector that is not valid is within every limit.
struct ResourceVector {
    enum Entry : int {
        kCycles = 0,
        kXMemory = 3,
        kYMemory = 6,
        kDmaCycles = 9,
        kDram = 12,
        kDramCycles = 13,
        kCoeffs = 16,
        kPooledDram = 19,
        kPoolCounts = 20,
        kPoolUnitSizes = 28,
    };
    static constexpr int kPerProcessor[6] = {kCycles, kXMemory, kYMemory, kDmaCycles, kDramCycles, kCoeffs};

    void Clear();
    /// Adds `factor` times the per-instance amounts of `source` to the processor's entries
    /// and the DRAM; what it added to the DRAM. Inline: the placement search calls it for
    /// every trial.
    std::int32_t AddScaled(const ResourceVector& source, int processor, std::int32_t factor)
    {
        for (int base : kPerProcessor)
            Entries[base + processor] += factor * source.Entries[base];
        Entries[kDram] += factor * source.Entries[kDram];
        Valid = 1;
        return factor * source.Entries[kDram];
    }
    void Accumulate(const ResourceVector& other);
    void CopyLimits(const ResourceVector& other);
    void ComputeTotals();
    bool Exceeds(const ResourceVector& limits, int index) const;
    bool Fits(const ResourceVector& limits) const;
    /// The highest use of a limited resource in percent; a capacity of 0 counts as fully used
    /// when anything uses it and as unused otherwise.
    std::int32_t UsagePercent(const ResourceVector& limits) const;

    std::uint8_t Valid = 0;
    std::int32_t Entries[32] = {};
};

/// 0 for 0, n for a power of two, else the next larger power of two.
std::uint32_t NextPowerOfTwo(std::uint32_t n);

/// A primitive's per-instance (or, with `shared`, per-processor) amounts for one use.
ResourceVector EvaluatePrimitiveAmounts(const PrimitiveRecord& record, const OptionSettings* instance,
                                        const ClassDescriptor* cls, std::uint32_t key, std::uint32_t useIndex,
                                        bool shared);

}  // namespace korvalin
