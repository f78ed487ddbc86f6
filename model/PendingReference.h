#pragma once

#include "model/Identity.h"

namespace korvalin {

class Possession;
class PossessionOwner;
class Possessor;

/// @brief A reference read from a design file, resolved once the whole file has been read.
struct PendingReference {
    Identity identity;
    /// Where the resolved object is stored; may be null.
    Possession** target = nullptr;
    /// The holder that is to hold the resolved object, or null.
    Possessor* holder = nullptr;
    PossessionOwner* owner = nullptr;
};

}  // namespace korvalin
