#pragma once

#include "classlib/ConfigurationDescriptorRecord.h"
#include "classlib/PRSDescriptor.h"

#include <memory>
#include <vector>

namespace korvalin {

class ClassDescriptor;
class MacroDescriptor;

/// @brief A device type of the product family: what a device of that type offers and the
/// configurations it can run.
class BoxDescriptorRecord : public PRSDescriptor {
public:
    BoxDescriptorRecord() { DescriptorFlags = 13; }

    /// Offers every plain class, in library order, to each configuration in turn.
    void AddLibraryClassesToConfigurations(const std::vector<const ClassDescriptor*>& classes);
    void AddMacroToConfigurations(const MacroDescriptor& macro);

    std::uint32_t ExtraValue = 0xFFFFFF;
    /// In file order; the position is the configuration index used throughout the design.
    std::vector<std::unique_ptr<ConfigurationDescriptorRecord>> Configurations;
};

}  // namespace korvalin
