#include "mapwin/cCVSControl.h"
#include "mapwin/cCVSObjectList.h"
#include "mapwin/cCVSWire.h"

#include "diagram/DiagramConstants.h"
#include "diagram/CDiagramWire.h"
#include "model/Possession.h"

#include <algorithm>

namespace korvalin::mapwin {

namespace {
/// How far a connector stands from the port it is placed beside.
constexpr int kConnectorGap = 20;
/// How far below a connector's top its port sits.
constexpr int kConnectorPortY = 10;

bool IsLeftSide(int portKind) { return portKind == 1 || portKind == 4; }

/// The connector's rectangle beside a port at `at` of that kind (on `block`, when the port is a
/// block's), snapped when the page snaps.
gfx::Rect BesidePort(const cCVSObjectList& page, cCVSControl& connector, gfx::Point at, int portKind,
                     diagram::CDiagramItem* block = nullptr)
{
    gfx::Rect r = connector.ItemRect();
    const int width = r.Width(), height = r.Height();
    const int wantedLeft = IsLeftSide(portKind) ? at.x - width - kConnectorGap : at.x + kConnectorGap;
    // Never past the page's top or left edge, where no scrolling reaches it.
    const int left = std::max(wantedLeft, 0);
    int top = std::max(at.y - kConnectorPortY, 0);
    // Held on the page, a connector wider than the room left of the block would cover the
    // block's left side: it stands below the block instead, still left of the port.
    if (left != wantedLeft && block != nullptr) {
        const gfx::Rect blockRect = block->ItemRect();
        if (left + width + kConnectorGap > blockRect.left)
            top = std::max(top, blockRect.bottom + kConnectorGap);
    }
    r = {left, top, left + width, top + height};
    if (page.snapToGrid) {
        gfx::Rect snapped = page.SnapRect(r, 1);
        if (snapped.Width() < width)
            snapped.right += page.gridX;
        if (snapped.Height() < height)
            snapped.bottom += page.gridY;
        r = snapped;
    }
    return r;
}

/// The page takes the connector at `r`; its ports take their places there.
void AddAt(cCVSObjectList& page, cCVSControl* connector, const gfx::Rect& r, diagram::Point offset)
{
    connector->SetRect(r);
    page.AddItem(connector, offset);
    connector->SetRect(connector->ItemRect());
}
}  // namespace

bool cCVSObjectList::PlacePortConnector(cCVSControl* connector, cCVSPort& port, diagram::Point offset)
{
    // Only a page in Design takes new objects.
    if (mode != kModeDesign)
        return false;
    diagram::CDiagramItem* block = FindPortOwner(&port);
    AddAt(*this, connector, BesidePort(*this, *connector, port.Position(), port.kind, block), offset);
    if (block == nullptr || connector->ports.empty())
        return true;
    auto* wire = dynamic_cast<cCVSWire*>(CreateWire());
    if (wire == nullptr)
        return true;
    auto* path = new diagram::CDiagramWirePath;
    for (const auto& [item, end] :
         {std::pair<diagram::CDiagramItem*, diagram::CDiagramPort*>{block, &port}, {connector, connector->ports[0].get()}}) {
        auto* vertex = new diagram::CDiagramPortVertex(end->x, end->y);
        vertex->item = item;
        vertex->port = end;
        path->Append(vertex);
    }
    wire->AddPath(path);
    AddWire(wire, offset);
    wire->Update();
    return true;
}

bool cCVSObjectList::DropPortConnector(cCVSControl* connector, diagram::Point offset)
{
    if (mode != kModeDesign || mouseMode != diagram::kModeDrawWire || currentWire == nullptr ||
        currentWire->paths.empty())
        return false;
    // The end being drawn: the tail of the last path, or the head of the first.
    const diagram::CDiagramWirePath& path =
        extendAtTail != 0 ? *currentWire->paths.back() : *currentWire->paths.front();
    const diagram::CDiagramVertex* end = extendAtTail != 0 ? path.Last() : path.First();
    if (end == nullptr)
        return false;
    const auto* from = dynamic_cast<const cCVSPort*>(startPort);
    AddAt(*this, connector, BesidePort(*this, *connector, end->Position(), from ? from->kind : 0), offset);
    if (connector->ports.empty())
        return true;
    // The wire goes on to the connector's port and ends there, as a release on it would end it.
    const diagram::Point at = connector->ports[0]->Position() - offset;
    nothingDrawnYet = 1;
    OnMouseMove(0, at, offset);
    OnLButtonUp(0, at, offset);
    return true;
}

}  // namespace korvalin::mapwin
