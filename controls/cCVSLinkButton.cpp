/*
 * Ties a button to one link by identity: attaching a view looks the link up and remakes both
 * scripts and the shown state from it.
 */
#include "controls/cCVSLinkButton.h"

#include "platform/Text.h"
#include "values/Links.h"

namespace korvalin::controls {

cCVSLinkButton::cCVSLinkButton()
{
    forcedOff = 0;
    currentState = 0;
}

void cCVSLinkButton::Serialize(platform::Archive& ar)
{
    cCVSControl::Serialize(ar);
    cCVSButtonAttributes::Serialize(ar);
    target.Serialize(ar);
    faceColour = colour;
}

void cCVSLinkButton::AttachView(uikit::ScrollView* v)
{
    cCVSScriptButton::AttachView(v);
    auto* link = dynamic_cast<CLNKAssociation*>(Target());
    // The cast also gives null for a target that is no link, so such a button is removed as well.
    if (link == nullptr) {
        RemoveSelf();
        return;
    }
    scripts[0] = scripts[1] = Format("LINK %s", link->GetName().c_str());
    currentState = static_cast<std::int16_t>(link->IsEnabled() ? 1 : 0);
}

void cCVSLinkButton::SetLinkTarget(const Identity& link)
{
    target.AssignIdentity(link);
    currentState = 1;
}

}  // namespace korvalin::controls
