#pragma once

#include "model/PossessionNotice.h"

namespace korvalin {

class ObjectRegistry;
class Possession;

/// @brief Keeps possessions alive regardless of their holders; its destructor removes from the
/// registry every object it owns.
class PossessionOwner {
public:
    explicit PossessionOwner(ObjectRegistry* registry) : registry_(registry) {}
    PossessionOwner(const PossessionOwner&) = delete;
    PossessionOwner& operator=(const PossessionOwner&) = delete;

    /// Called when an owned object is abandoned at registry shutdown; nothing by default.
    virtual void OnAbandoned() {}
    virtual ~PossessionOwner();
    /// Accepts kinds 0 to 2, refuses the rest.
    virtual bool OnNotify(Possession* possession, PossessionNotice& notice);

    ObjectRegistry* GetRegistry() const { return registry_; }

private:
    ObjectRegistry* registry_;
};

}  // namespace korvalin
