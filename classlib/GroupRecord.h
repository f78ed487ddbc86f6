#pragma once

#include <cstdint>

namespace korvalin {

/// @brief A named group of classes ("GROP" block); classes name their group by `NameId`.
struct GroupRecord {
    std::uint16_t FirstId = 0;  ///< stored as read; not interpreted
    std::uint16_t NameId = 0;   ///< string number of the group's name
    std::uintptr_t Handle = 0;  ///< the tree item the processing-object pane made for the group
};

}  // namespace korvalin
