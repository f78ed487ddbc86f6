#pragma once

#include "controls/ValueControls.h"
#include "controls/cCVSContinuousControl.h"
#include "mapwin/cCVSStateAttributes.h"

namespace korvalin::controls {

/// @brief A continuous control that looks like a button (the push button and the spin button):
/// the continuous stream followed by the button look, the look's "Operation" page, the look's
/// picture hearing notices first, and the mouse held from the press to the release.
class ContinuousButton : public cCVSContinuousControl, public mapwin::cCVSButtonAttributes {
public:
    ContinuousButton();
    ContinuousButton(ContinuousButton& source);

    int GetContextMenuId() const override { return mapwin::kMenuControl; }
    /// The continuous stream, then the button look.
    void Serialize(platform::Archive& ar) override;
    void ApplyDescriptor(const mapwin::DialogBoxElement& element) override;
    mapwin::DialogBoxElement& FillDescriptor(mapwin::DialogBoxElement& element) const override;
    /// The General page, then the look through the momentary or the two-state "Operation" page.
    void LoadAttributes(mapwin::ControlPages& pages) const override;
    void StoreAttributes(const mapwin::ControlPages& pages) override;
    bool OnNotify(Possession* possession, PossessionNotice& notice) override;

    bool IsOperateTracking() const override { return holding_; }

protected:
    /// Whether the look is set up on the momentary "Operation" page.
    virtual bool UsesMonostatePage() const = 0;
    /// Background, edge and the button's face, drawn pressed while the pressed flag is set.
    void DrawFace(gfx::DeviceContext& dc) { DrawButtonFace(*this, *this, dc); }
    /// Captures the mouse (and starts timer 1 at `timerPeriod` ms unless 0) until LetGo.
    void Hold(int timerPeriod);
    void LetGo();
    /// The face takes the General page's colour.
    void TakeFaceColour() { faceColour = colour; }

    static constexpr int kTimerId = 1;

private:
    bool holding_ = false;
};

}  // namespace korvalin::controls
