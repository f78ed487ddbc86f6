#pragma once

#include "model/Possessor.h"
#include "values/NetworkObject.h"

namespace korvalin::mapwin {

/// @brief The one holder part a map control shares among its bindings and attribute sets (a
/// virtual base), made in the registry of the design being edited.
class MapPossessor : public Possessor {
public:
    MapPossessor() : Possessor(GetDesignRegistry()) {}
};

}  // namespace korvalin::mapwin
