#pragma once

#include "uikit/MenuTable.h"

namespace korvalin::mapwin {

/// Pop-up `popupIndex` of the map windows' menu `menuId` (151 the z-order commands, 152 the
/// page's pop-ups, 155 a device block's, 156 a control's, 207 an equaliser band's); a pop-up
/// with no items when there is no such menu.
uikit::MenuItem MapPopupMenu(int menuId, int popupIndex);

}  // namespace korvalin::mapwin
