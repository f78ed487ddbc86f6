#pragma once

#include "classlib/PRSDescriptor.h"

#include <cstdint>
#include <vector>

namespace korvalin {

/// @brief A processing-object class of the library.
class ClassDescriptor : public PRSDescriptor {
public:
    /// True when one of the class's implementations uses only primitives of the list.
    virtual bool HasImplementationFitting(const std::vector<std::uint16_t>& primitives) const
    {
        (void)primitives;
        return false;
    }

    std::uint32_t ExtraValue = 0xFFFFFF;
    std::uint16_t GroupId = 0;
};

}  // namespace korvalin
