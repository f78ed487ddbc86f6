#include "mapwin/descriptors/PageDescriptorClasses.h"

#include "controls/cCVSParamPresetBar.h"
#include "doc/KorvalinDoc.h"
#include "mapwin/descriptors/ControlPanels.h"
#include "mapwin/MapObjectTypes.h"
#include "mapwin/descriptors/Morph.h"
#include "mapwin/view/CCVSView.h"

namespace korvalin {

void RegisterPageDescriptorClasses()
{
    mapwin::SetMapMorpher({mapwin::CanMorph, mapwin::Morph});
    SetControlPanelOpener(mapwin::OpenControlPanel);
    mapwin::SetDesignToolTip(mapwin::kMapParamPresetBar, [](mapwin::cCVSControl& control) {
        return static_cast<controls::cCVSParamPresetBar&>(control).GetStoreLabel();
    });
}

}  // namespace korvalin
