#pragma once

#include "classlib/ClassDescriptor.h"

#include <string>
#include <vector>

namespace korvalin {

/// @brief A macro class: a saved group of processing objects that is placed like one class.
class MacroDescriptor : public ClassDescriptor {
public:
    bool IsMacro() const override { return true; }

    /// The macro file it was read from, shown when two macros share a name.
    std::string FileName;
    /// Class ids of the objects it contains, in order.
    std::vector<std::uint32_t> ContainedClassIds;
};

}  // namespace korvalin
