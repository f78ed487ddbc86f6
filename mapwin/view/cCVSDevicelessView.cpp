/*
 * Lets the base view initialise first, then bars device blocks on its object list, if any.
 */
#include "mapwin/view/cCVSDevicelessView.h"

#include "mapwin/cCVSObjectList.h"

namespace korvalin::mapwin {

void cCVSDevicelessView::OnInitialUpdate()
{
    CCVSView::OnInitialUpdate();
    if (cCVSObjectList* container = Container())
        container->acceptsDeviceBlocks = 0;
}

}  // namespace korvalin::mapwin
