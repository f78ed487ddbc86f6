#pragma once

#include "controls/cCVSScriptButton.h"
#include "mapwin/linking/MapLinking.h"

namespace korvalin::controls {

/// @brief A toggling button that switches one link on and off and shows whether it is on. Its
/// two scripts ("LINK <name>") are made from the link's name on every attach, so a renamed link
/// keeps its button; the link's notices keep every button of it in step.
class cCVSLinkButton : public cCVSScriptButton, public mapwin::MapLinkTarget {
public:
    cCVSLinkButton();
    cCVSLinkButton(cCVSLinkButton& source) : cCVSAttributeBase(source), cCVSScriptButton(source) {}

    /// The control part, the look, the link's identity; scripts and state are rebuilt.
    void Serialize(platform::Archive& ar) override;
    int GetKind() const override { return mapwin::kMapLinkButton; }
    diagram::CDiagramItem* Duplicate() override { return new cCVSLinkButton(*this); }
    /// Holds the link; a button whose link is gone leaves its page.
    void AttachView(uikit::ScrollView* v) override;
    void SetLinkTarget(const Identity& link) override;
};

}  // namespace korvalin::controls
