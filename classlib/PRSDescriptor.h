#pragma once

#include "classlib/OptionDescriptorRecord.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace korvalin {

/// @brief What classes, macros and device types (boxes) have in common: id, name, header
/// value, descriptor flags and options. Instances, macros and the compiler query a class
/// through it.
class PRSDescriptor {
public:
    virtual ~PRSDescriptor() = default;
    virtual bool IsMacro() const { return false; }

    std::uint32_t Id = 0;
    std::uint16_t NameId = 0;
    std::uint16_t SecondNameId = 0;
    std::uint32_t HeaderValue = 0;
    /// In a class, bit 0 keeps it out of the all-classes configuration and bit 1 gives its
    /// objects no network handle; device types use further bits.
    std::uint16_t DescriptorFlags = 0;
    std::vector<std::unique_ptr<OptionDescriptorRecord>> KeyedOptions;
    std::vector<std::unique_ptr<OptionDescriptorRecord>> Options;
    std::vector<std::uint16_t> OptionNames;
};

}  // namespace korvalin
