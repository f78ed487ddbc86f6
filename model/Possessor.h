#pragma once

#include "model/ClassId.h"
#include "model/PossessionNotice.h"
#include "model/TLinkedList.h"

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace korvalin {

class ObjectRegistry;
class Possession;

/// @brief A holder: an object that uses possessions and keeps them alive by holding them.
///
/// A plain holder lets go of an object that goes away by queueing itself for deletion in the
/// registry; most holder classes override OnNotify and pass the kinds they do not handle here.
class Possessor {
public:
    explicit Possessor(ObjectRegistry* registry);
    Possessor(const Possessor&) = delete;
    Possessor& operator=(const Possessor&) = delete;

    /// Lets go of everything held without the registry (nothing is deleted; shutdown).
    virtual void DropAll();
    virtual std::int32_t GetClassIdAt(int level) const { return level == 0 ? 0 : kClassIdEnd; }
    /// Unless the registry is shutting down, releases everything held through the registry.
    virtual ~Possessor();
    /// Kind 1 queues this holder for deletion; kinds 0 to 2 are accepted, the rest refused.
    virtual bool OnNotify(Possession* possession, PossessionNotice& notice);
    /// The kinds of notice above 3 this holder acts on, for a holder that acts on a few and
    /// refuses the rest: an object held by many tells it of no other kind when the notice is
    /// forced. Nothing: it may act on any kind.
    virtual std::optional<std::span<const std::int32_t>> NoticeKindsActedOn() const { return std::nullopt; }

    bool IsKindOf(std::int32_t classId) const { return ClassIdChainContains(*this, classId); }
    /// Unless shutting down: releases every held object through the registry, then deletes the
    /// holders that the releases queued.
    void ReleaseAll();
    /// The same releases, leaving the queued holders for the caller's registry operation.
    void ReleaseAllThroughRegistry();

    ObjectRegistry* GetRegistry() const { return registry_; }
    std::int32_t GetHeldCount() const { return static_cast<std::int32_t>(held_.size()); }
    bool Holds(const Possession* possession) const;

private:
    friend class Possession;

    /// Takes the object held longest out of the held list; null when nothing is held.
    Possession* TakeFirstHeld();
    /// Takes `possession` out of the held list; false when it was not there.
    bool ForgetHeld(const Possession* possession);

    ObjectRegistry* registry_;
    /// What this holder holds, in the order it took hold. A vector rather than a linked list:
    /// a show-size design has a hundred thousand holds, mostly a switchable value's few targets,
    /// and a node each cost four words and the allocator's header.
    std::vector<Possession*> held_;
};

}  // namespace korvalin
