#pragma once

#include "controls/cCVSDiscreteControl.h"
#include "mapwin/MapObjectTypes.h"
#include "mapwin/cCVSStateAttributes.h"

namespace korvalin::controls {

/// @brief A discrete control that shows its value through a two-state look (`Look` is the
/// state or the button attribute set): the macro record and the "Operation" page carry the
/// look instead of the discrete attributes, and the look's picture hears its notices first.
template <class Look>
class StateControl : public cCVSDiscreteControl, public Look {
public:
    StateControl() = default;
    StateControl(StateControl& source) : mapwin::cCVSAttributeBase(source), cCVSDiscreteControl(source), Look(source) {}

    /// The discrete base's stream, then the look.
    void Serialize(platform::Archive& ar) override
    {
        cCVSDiscreteControl::Serialize(ar);
        Look::Serialize(ar);
        OnLookChanged();
    }
    std::uint32_t GetPropertyPageMask() const override { return 0x9; }
    int GetContextMenuId() const override { return mapwin::kMenuControl; }

    void ApplyDescriptor(const mapwin::DialogBoxElement& element) override
    {
        cCVSControl::ApplyDescriptor(element);
        Look::ApplyDescriptor(element);
        OnLookChanged();
    }
    mapwin::DialogBoxElement& FillDescriptor(mapwin::DialogBoxElement& element) const override
    {
        cCVSControl::FillDescriptor(element);
        return Look::FillDescriptor(element);
    }
    void LoadAttributes(mapwin::ControlPages& pages) const override
    {
        cCVSControl::LoadAttributes(pages);
        Look::LoadIntoPage(pages, false);
    }
    void StoreAttributes(const mapwin::ControlPages& pages) override
    {
        Look::StoreFromPage(pages, false);
        cCVSControl::StoreAttributes(pages);
        OnLookChanged();
    }
    bool OnNotify(Possession* possession, PossessionNotice& notice) override
    {
        return Look::OnNotify(possession, notice) || cCVSDiscreteControl::OnNotify(possession, notice);
    }

    /// The state shown lit, and the one shown unlit (kAnyState: every state).
    std::int32_t LitState() const { return this->offState; }
    std::int32_t UnlitState() const { return this->onState; }
    bool IsOneState() const { return this->forcedOff != 0; }
    /// The look's tests on the value's current state.
    bool IsLit() { return TakeShownState().IsOff(); }
    bool IsUnlit() { return TakeShownState().IsOn(); }

protected:
    /// Copies the value's state into the look before it is tested or drawn.
    Look& TakeShownState()
    {
        Look::currentState = cCVSDiscreteAttributes::currentState;
        return *this;
    }
    /// After a load or a store from the pages or a record.
    virtual void OnLookChanged() {}
};

}  // namespace korvalin::controls
