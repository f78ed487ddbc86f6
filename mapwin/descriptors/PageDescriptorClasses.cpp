/*
 * Installs the morph functions and the panel opener through setters, so it has to run before
 * either feature is used.
 */
#include "mapwin/descriptors/PageDescriptorClasses.h"

#include "document/KorvalinDoc.h"
#include "mapwin/descriptors/ControlPanels.h"
#include "mapwin/MapObjectTypes.h"
#include "mapwin/descriptors/Morph.h"
#include "mapwin/view/CCVSView.h"

namespace korvalin {

void RegisterPageDescriptorClasses()
{
    mapwin::SetMapMorpher({mapwin::CanMorph, mapwin::Morph});
    SetControlPanelOpener(mapwin::OpenControlPanel);
}

}  // namespace korvalin
