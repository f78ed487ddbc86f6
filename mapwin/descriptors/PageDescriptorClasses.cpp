#include "mapwin/descriptors/PageDescriptorClasses.h"

#include "mapwin/descriptors/Morph.h"
#include "mapwin/view/CCVSView.h"

namespace korvalin {

void RegisterPageDescriptorClasses() { mapwin::SetMapMorpher({mapwin::CanMorph, mapwin::Morph}); }

}  // namespace korvalin
