#pragma once

#include "classlib/ClassDescriptor.h"

#include <string>
#include <vector>

namespace korvalin {

/// @brief A macro class: a saved group of processing objects that is placed like one class.
class MacroDescriptor : public ClassDescriptor {
public:
    bool IsMacro() const override { return true; }
    const OptionExportRecord* FindOptionExportByName(std::uint16_t optionId, std::int64_t key) const override
    {
        for (const OptionExportRecord& e : OptionExports)
            if (e.NameId == optionId && (key == -1 || e.Code == static_cast<std::uint32_t>(key)))
                return &e;
        return nullptr;
    }

    /// The macro file it was read from, shown when two macros share a name.
    std::string FileName;
    /// Class ids of the objects it contains, in order.
    std::vector<std::uint32_t> ContainedClassIds;
    /// The options of contained objects as the macro shows them.
    std::vector<OptionExportRecord> OptionExports;
};

}  // namespace korvalin
