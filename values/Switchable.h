#pragma once

#include "model/Identity.h"
#include "model/IdentityList.h"
#include "model/Possessor.h"
#include "values/ValueKinds.h"

#include <vector>

namespace korvalin {

/// @brief The holder part of a switchable value: the value's targets and the one selected now.
/// Targets tell it of their changes because it holds them.
class SwitchTargetHolder : public Possessor {
public:
    /// What the switchable value does when its selection changes.
    class Client {
    public:
        virtual ~Client() = default;
        virtual Possession& SwitchedValue() = 0;
        virtual void OnTargetSelected() = 0;
        virtual void OnTargetDeselected() = 0;
    };

    SwitchTargetHolder(ObjectRegistry* registry, Client& client) : Possessor(registry), client_(client) {}
    ~SwitchTargetHolder() override;

    /// Selection (512), deselection (513) and the changes of the selected target.
    bool OnNotify(Possession* possession, PossessionNotice& notice) override;
    /// Appends the identity, takes a reference and selects the target when it is registered.
    /// With `holdBack` the selection waits for the next target added or for SelectHeldBack; a
    /// waiting one that a later target replaces is never told, for a caller that knows nothing
    /// but this holder hears the selection (a switchable value just made takes its members).
    void AddTarget(const Identity& identity, bool holdBack = false);
    /// Selects the target whose selection waits, if one does.
    void SelectHeldBack();
    /// Takes a reference to every target again after loading and selects the last one.
    void RebindTargets();
    /// Lets a change reach the switchable value's own holders without going back to the target.
    bool Reannounce(PossessionNotice& notice);
    /// Stores or reads the targets' identities as a counted list of objects.
    void SerializeTargets(platform::Archive& archive);
    /// The selected target changed what the switchable value shows of it.
    void ShowTargetAgain()
    {
        if (target)
            client_.OnTargetSelected();
    }

    Possession* target = nullptr;
    std::int32_t forwarding = 0;
    /// The targets' identities in the order they were added, kept by their fields: a show-size
    /// design has a hundred thousand of them.
    IdentityList targets;

private:
    static void Select(Possession& found);

    Client& client_;
    /// The target added last with its selection held back, until it is selected or replaced.
    Possession* heldBack_ = nullptr;
};

/// @brief A discrete value that stands for whichever of its targets is selected; it shows the
/// target's state and flag block (never its own) and forwards changes made on it.
class CCOMSwitchableDiscrete : public CCOMManagedDiscrete, private SwitchTargetHolder::Client {
public:
    CCOMSwitchableDiscrete();
    explicit CCOMSwitchableDiscrete(const Identity& identity);
    ~CCOMSwitchableDiscrete() override;

    static const platform::RuntimeClass& Class();
    const platform::RuntimeClass& GetRuntimeClass() const override { return Class(); }
    /// The value part, then the targets.
    void Serialize(platform::Archive& archive) override;
    std::int32_t GetClassIdAt(int level) const override
    {
        return level == 0 ? kClassIdSwitchableDiscrete : CCOMManagedDiscrete::GetClassIdAt(level - 1);
    }
    std::int32_t GetClassId() const override { return kClassIdSwitchableDiscrete; }
    bool OnNotify(PossessionNotice& notice) override;
    void Rebind() override;
    void AllocateData() override;
    /// The selected target's flags while it has one.
    std::uint8_t* WritableStateFlags() override;
    /// The selected target's state, count and flag block.
    void CopyFromTarget();
    void AddTarget(const Identity& identity) { holder.AddTarget(identity); }

    SwitchTargetHolder holder;

private:
    Possession& SwitchedValue() override { return *this; }
    void OnTargetSelected() override { CopyFromTarget(); }
    void OnTargetDeselected() override;
};

/// @brief A continuous value that stands for whichever of its targets is selected, through
/// the target's law.
class CCOMSwitchableContinuous : public CCOMManagedContinuous, private SwitchTargetHolder::Client {
public:
    CCOMSwitchableContinuous();
    explicit CCOMSwitchableContinuous(const Identity& identity);

    static const platform::RuntimeClass& Class();
    const platform::RuntimeClass& GetRuntimeClass() const override { return Class(); }
    void Serialize(platform::Archive& archive) override;
    std::int32_t GetClassIdAt(int level) const override
    {
        return level == 0 ? kClassIdSwitchableContinuous : CCOMManagedContinuous::GetClassIdAt(level - 1);
    }
    std::int32_t GetClassId() const override { return kClassIdSwitchableContinuous; }
    bool OnNotify(PossessionNotice& notice) override;
    void Rebind() override;
    void AddTarget(const Identity& identity) { holder.AddTarget(identity); }

    SwitchTargetHolder holder;

private:
    Possession& SwitchedValue() override { return *this; }
    void OnTargetSelected() override;
    void OnTargetDeselected() override;
};

}  // namespace korvalin
