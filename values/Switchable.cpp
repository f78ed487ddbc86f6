/*
 * Lets one value stand for whichever of several targets is selected, and carries changes both ways
 * between them. Selecting notifies the target, and the holder hears that notice in its OnNotify,
 * records the target, has its contents copied and tells the switchable value's own holders. A
 * change made on the switchable value is written into the target and sent on to it; a change of
 * the target is copied back and reannounced. The `forwarding` mark, set during a reannouncement,
 * keeps that notice from returning to the target.
 */
#include "values/Switchable.h"

#include "model/ObjectRegistry.h"
#include "values/NetworkObject.h"

#include <algorithm>
#include <memory>
#include <utility>

namespace korvalin {

namespace {

// Kinds a switchable value handles itself and never forwards to its target.
bool IsOwnKind(std::int32_t kind)
{
    // These concern the switchable value's own life, use and binding; passed on, they would tell
    // the target of a removal or use that is not its own.
    return kind == kNoticeGoingAway || kind == kNoticeRemoved || kind == kNoticeValueInUse ||
           kind == kNoticeValueNotInUse || kind == kNoticeRebindValue;
}

}  // namespace

// SwitchTargetHolder

SwitchTargetHolder::~SwitchTargetHolder() = default;

void SwitchTargetHolder::Select(Possession& found)
{
    PossessionNotice select(kNoticeMakeTarget);
    found.Notify(select, nullptr, true);
}

// With A and B both registered, adding both held back leaves only B waiting and A is never
// selected. Adding A held back and then B normally selects A first, then B.
void SwitchTargetHolder::AddTarget(const Identity& identity, bool holdBack)
{
    // A target told in its turn follows the waiting one's selection, as it always did.
    if (!holdBack)
        SelectHeldBack();
    // Kept even when nothing is registered under it yet, so that RebindTargets can find the target
    // later.
    targets.Add(identity);
    ObjectRegistry* registry = GetRegistry();
    Possession* found = registry ? registry->Lookup(identity, this) : nullptr;
    if (!found)
        return;
    // A waiting selection replaced before anyone heard it would only have been undone.
    heldBack_ = holdBack ? found : nullptr;
    if (!holdBack)
        Select(*found);
}

void SwitchTargetHolder::SelectHeldBack()
{
    // The pointer is cleared before the notice goes out, so a nested call finds nothing waiting
    // and cannot select the same target twice.
    if (Possession* waiting = std::exchange(heldBack_, nullptr))
        Select(*waiting);
}

void SwitchTargetHolder::RebindTargets()
{
    ObjectRegistry* registry = GetRegistry();
    if (!registry)
        return;
    Possession* last = registry->LookupEach(targets, this);
    if (last)
        Select(*last);
}

void SwitchTargetHolder::SerializeTargets(platform::Archive& archive)
{
    // Only identities name targets: a list holding anything else is a corrupt file.
    targets.Serialize(archive);
}

bool SwitchTargetHolder::Reannounce(PossessionNotice& notice)
{
    // Must be set before Notify, because the switchable value's OnNotify reads it during that
    // call; left set, it would stop later changes from reaching the target.
    forwarding = 1;
    const bool result = client_.SwitchedValue().Notify(notice, nullptr, true);
    forwarding = 0;
    return result;
}

bool SwitchTargetHolder::OnNotify(Possession* possession, PossessionNotice& notice)
{
    switch (notice.kind) {
    case kNoticeRebindValue:
        return true;
    case kNoticeGoingAway:
    case kNoticeRemoved:
        // Not an owned object: a pointer kept past this notice would have SelectHeldBack notify
        // something already gone.
        if (possession == heldBack_)
            heldBack_ = nullptr;
        // A target that goes away is no longer selected; the switchable value lives on.
        if (possession == target) {
            target = nullptr;
            client_.OnTargetDeselected();
        }
        return true;
    // The sender is not compared with `target`, so this notice from any held target clears the
    // selection.
    case kNoticeNoTarget:
        target = nullptr;
        client_.OnTargetDeselected();
        return true;
    case kNoticeMakeTarget: {
        // Set before the client is called, since the client copies from `target`.
        target = possession;
        client_.OnTargetSelected();
        PossessionValueNotice changed(kNoticeValueChanged, 0);
        return Reannounce(changed);
    }
    default:
        // Targets that are held but not selected are heard here and ignored.
        if (!target || possession != target)
            return true;
        // Copied before reannouncing, so that holders told of the change already find the new
        // contents.
        client_.OnTargetSelected();
        return Reannounce(notice);
    }
}

// CCOMSwitchableDiscrete

CCOMSwitchableDiscrete::CCOMSwitchableDiscrete() : holder(GetDesignRegistry(), *this) {}

CCOMSwitchableDiscrete::CCOMSwitchableDiscrete(const Identity& identity)
    : CCOMManagedDiscrete(identity), holder(GetDesignRegistry(), *this)
{
}

CCOMSwitchableDiscrete::~CCOMSwitchableDiscrete() = default;

const platform::RuntimeClass& CCOMSwitchableDiscrete::Class()
{
    static const platform::RuntimeClass c = platform::MakeRuntimeClass<CCOMSwitchableDiscrete>(
        "CCOMSwitchableDiscrete", 1, &CCOMManagedDiscrete::Class());
    return c;
}

void CCOMSwitchableDiscrete::Serialize(platform::Archive& archive)
{
    CCOMManagedDiscrete::Serialize(archive);
    holder.SerializeTargets(archive);
}

void CCOMSwitchableDiscrete::AllocateData()
{
    // Its flags are always the selected target's.
}

// Writing through to the target keeps both showing the same flags; the base takes over without a
// discrete target or once this value owns a block.
std::uint8_t* CCOMSwitchableDiscrete::WritableStateFlags()
{
    // The target shows this value its new block, if it makes one.
    if (auto* target = dynamic_cast<CCOMManagedDiscrete*>(holder.target); target && !ownsStateFlags)
        return target->WritableStateFlags();
    return CCOMManagedDiscrete::WritableStateFlags();
}

void CCOMSwitchableDiscrete::CopyFromTarget()
{
    auto* from = dynamic_cast<CCOMManagedDiscrete*>(holder.target);
    if (!from)
        return;
    // Let go before the pointer is replaced, as a block this value owned could not be reached
    // afterwards.
    ReleaseStateFlags();
    intValue = from->intValue;
    stateCount = from->stateCount;
    stateFlags = from->stateFlags;
}

// Unlike the continuous value, this one announces no change when its target goes.
void CCOMSwitchableDiscrete::OnTargetDeselected()
{
    ReleaseStateFlags();
}

void CCOMSwitchableDiscrete::Rebind()
{
    CCOMManagedDiscrete::Rebind();
    holder.RebindTargets();
}

bool CCOMSwitchableDiscrete::OnNotify(PossessionNotice& notice)
{
    const bool result = CCOMManagedDiscrete::OnNotify(notice);
    if (IsOwnKind(notice.kind))
        return result;
    auto* selected = dynamic_cast<CCOMManagedDiscrete*>(holder.target);
    if (!selected)
        return result;
    // The base has handled the notice by now, so `intValue` is already the new one.
    selected->intValue = intValue;
    // During a reannouncement the change came from the target, and sending it back would go round
    // in a circle.
    if (holder.forwarding)
        return result;
    return selected->Notify(notice, &holder, true);
}

// CCOMSwitchableContinuous

CCOMSwitchableContinuous::CCOMSwitchableContinuous() : holder(GetDesignRegistry(), *this) {}

CCOMSwitchableContinuous::CCOMSwitchableContinuous(const Identity& identity)
    : CCOMManagedContinuous(identity), holder(GetDesignRegistry(), *this)
{
}

const platform::RuntimeClass& CCOMSwitchableContinuous::Class()
{
    static const platform::RuntimeClass c = platform::MakeRuntimeClass<CCOMSwitchableContinuous>(
        "CCOMSwitchableContinuous", 1, &CCOMManagedContinuous::Class());
    return c;
}

void CCOMSwitchableContinuous::Serialize(platform::Archive& archive)
{
    CCOMManagedContinuous::Serialize(archive);
    holder.SerializeTargets(archive);
}

void CCOMSwitchableContinuous::OnTargetSelected()
{
    if (auto* from = dynamic_cast<CCOMManagedContinuous*>(holder.target))
        law = from->law;
}

void CCOMSwitchableContinuous::OnTargetDeselected()
{
    // Without a target the law falls back to a linear one with empty ranges, so nothing of the
    // former target remains visible.
    law.SetLawType(kLawLinear);
    law.SetValueRange(0.0, 0.0);
    law.SetPositionRange(0.0, 0.0);
    law.position = 0.0;
    law.value = 0.0;
    law.RecomputeLogCoefficients();
    PossessionValueNotice changed(kNoticeValueChanged, 0);
    changed.isReal = 1;
    // The holder clears `target` before calling here, so this notice finds no target to be
    // forwarded to.
    holder.Reannounce(changed);
}

void CCOMSwitchableContinuous::Rebind()
{
    CCOMManagedContinuous::Rebind();
    holder.RebindTargets();
}

bool CCOMSwitchableContinuous::OnNotify(PossessionNotice& notice)
{
    const bool result = CCOMManagedContinuous::OnNotify(notice);
    if (IsOwnKind(notice.kind))
        return result;
    auto* selected = dynamic_cast<CCOMManagedContinuous*>(holder.target);
    if (!selected)
        return result;
    // The direction of the copy depends on where the change began: from the target, its law is
    // taken again; from this value, the law goes into the target before it is told.
    if (holder.forwarding) {
        law = selected->law;
        return result;
    }
    selected->law = law;
    return selected->Notify(notice, &holder, true);
}

}  // namespace korvalin
