#pragma once

#include "controls/cCVSContinuousControl.h"
#include "mapwin/cCVSNumericAttributes.h"
#include "mapwin/cCVSTextAttributes.h"

namespace korvalin::controls {

/// @brief What the edit control and the text meter share: a continuous control in values that
/// shows its value as text in its numeric format, font and colour, and repaints only when
/// that text changes.
class NumericTextControl : public cCVSContinuousControl,
                           public mapwin::cCVSTextAttributes,
                           public mapwin::cCVSNumericAttributes {
public:
    NumericTextControl() { positionMode = 0; }
    NumericTextControl(NumericTextControl& source)
        : cCVSAttributeBase(source), cCVSContinuousControl(source), cCVSTextAttributes(source),
          cCVSNumericAttributes(source)
    {
    }

    using cCVSContinuousControl::Serialize;

    /// Border, marks and option, then the text and the numeric settings.
    void ApplyDescriptor(const mapwin::DialogBoxElement& element) override;
    mapwin::DialogBoxElement& FillDescriptor(mapwin::DialogBoxElement& element) const override;
    /// A new value redraws only when its text differs from the text shown.
    bool OnNotify(Possession* possession, PossessionNotice& notice) override;

    /// The text of the bound value's current value; the text as it stands without a value.
    std::string ValueText();

protected:
    /// The text in the rectangle less 3 pixels, over the background and inside the edge;
    /// `edgeFirst` draws the edge before the text.
    void DrawFace(gfx::DeviceContext& dc, bool edgeFirst);
    /// The page's "Text" and "Numeric" fields.
    void StoreTextPages(const mapwin::ControlPages& pages);
    void LoadTextPages(mapwin::ControlPages& pages) const;

private:
    std::string shownText_;
};

}  // namespace korvalin::controls
