// Dragging between windows: the selection dropped on another map page or on a window that takes
// controls, a wire ending on another page's port, and a block's port dragged out into a connector.
#include "mapwin/view/CCVSView.h"

#include "diagram/CDiagramModel.h"
#include "document/KorvalinDoc.h"
#include "mapwin/MapObjectFactory.h"
#include "mapwin/cCVSControl.h"
#include "mapwin/cCVSWire.h"
#include "model/UndoHistory.h"

namespace korvalin::mapwin {

namespace {

/// How far below a port connector's top its port sits.
constexpr int kConnectorPortY = 10;

}  // namespace

namespace {
MapViewLocator& InstalledLocator()
{
    static MapViewLocator locator;
    return locator;
}
}  // namespace

void SetMapViewLocator(MapViewLocator locator) { InstalledLocator() = std::move(locator); }

WindowUnderCursor CCVSView::Under(gfx::Point client) const
{
    if (!InstalledLocator() || !Host())
        return {WindowUnderCursor::Self, const_cast<CCVSView*>(this)};
    WindowUnderCursor under = InstalledLocator()(*this, Host()->ClientToScreen(client));
    if (under.kind == WindowUnderCursor::MapView && under.view == this)
        under.kind = WindowUnderCursor::Self;
    return under;
}

bool CCVSView::AcceptsDrop() const
{
    return container_ && page_ && page_->IsMapWindow() && container_->mode == kModeDesign;
}

void CCVSView::EndDragInPlace(unsigned flags, gfx::Point client)
{
    // With editing off for that moment the framework cancels the drag instead of moving.
    const int designing = container_->designMode;
    container_->designMode = 0;
    container_->copyDrag = 0;
    container_->OnLButtonUp(flags, client, ScrollPosition());
    container_->designMode = designing;
}

void CCVSView::DropSelectionInto(CCVSView& target, gfx::Point client)
{
    diagram::CDiagramClipboard dragged;
    container_->Copy(dragged, ScrollPosition());
    const gfx::Point drop = target.Host()->ScreenToClient(Host()->ClientToScreen(client));
    dragged.Offset({drop.x - lastPress_.x, drop.y - lastPress_.y});
    target.container_->Paste(dragged, target.ScrollPosition());
    // Device blocks that arrived without a device of their own are left out.
    for (diagram::CDiagramItem* block : target.container_->RemoveDeviceBlocksWithoutDevice())
        delete block;
    target.InvalidateAll();
}

bool CCVSView::DropWireInto(CCVSView& target, gfx::Point client)
{
    if (!Host() || !target.Host() || target.container_->mode != kModeDesign)
        return false;
    const gfx::Point drop = target.Host()->ScreenToClient(Host()->ClientToScreen(client));
    auto* targetPort = dynamic_cast<cCVSPort*>(target.container_->HitTestPort(target.ClientToDocument(drop)));
    const auto* targetBlock =
        targetPort ? dynamic_cast<const MapDeviceBlock*>(target.container_->FindPortOwner(targetPort)) : nullptr;
    if (!targetBlock || !targetBlock->DevicePath())
        return false;
    auto* sourcePort = dynamic_cast<cCVSPort*>(container_->startPort);
    const auto* sourceBlock =
        sourcePort ? dynamic_cast<const MapDeviceBlock*>(container_->FindPortOwner(sourcePort)) : nullptr;
    const std::string targetLabel = targetBlock->DevicePath()->GetText() + "/" + targetPort->name;
    // A wire that began at no device's port has nothing to name on the other page.
    const bool named = sourceBlock && sourceBlock->DevicePath();
    const std::string sourceLabel = named ? sourceBlock->DevicePath()->GetText() + "/" + sourcePort->name : "Error";
    const int sourceKind = named ? sourcePort->kind : targetPort->kind;
    auto measureIn = [](uikit::WindowHost* host) {
        return [host](std::string_view text, const gfx::LogFont& font) { return host->MeasureText(text, font); };
    };
    std::unique_ptr<cCVSControl> here(MakePortConnector(targetPort->kind, targetLabel, measureIn(Host())));
    std::unique_ptr<cCVSControl> there(MakePortConnector(sourceKind, sourceLabel, measureIn(target.Host())));
    if (!here || !there || !container_->DropPortConnector(here.get(), ScrollPosition()))
        return false;
    here.release();  // the page took it
    if (target.container_->PlacePortConnector(there.get(), *targetPort, target.ScrollPosition()))
        there.release();
    UndoHistory::Instance().Clear();
    document_.SetModifiedFlag();
    InvalidateAll();
    target.InvalidateAll();
    return true;
}

bool CCVSView::DragPortOut(gfx::Point client)
{
    // Only the press that began a wire at a block's port, dragged away and let go where no
    // port or object is: a click on the port keeps drawing the wire as usual.
    auto* port = dynamic_cast<cCVSPort*>(container_->startPort);
    const diagram::CDiagramWirePath* path = container_->currentWire ? container_->currentWire->FirstPath() : nullptr;
    if (container_->mouseMode != diagram::kModeDrawWire || !port || !path || path->VertexCount() != 1 ||
        container_->nothingDrawnYet || !Host())
        return false;
    const gfx::Point doc = ClientToDocument(client);
    const auto* block = dynamic_cast<const MapDeviceBlock*>(container_->FindPortOwner(port));
    if (!block || !block->DevicePath() || container_->HitTestItem(doc) || container_->HitTestPort(doc))
        return false;
    const CAES24Path& device = *block->DevicePath();
    std::unique_ptr<cCVSControl> connector(MakePortConnector(
        port->kind, device.GetText() + device.GetSeparator() + port->name,
        [host = Host()](std::string_view text, const gfx::LogFont& font) { return host->MeasureText(text, font); }));
    if (!connector)
        return false;
    container_->CancelGesture(ScrollPosition());  // the connector stands for the port: no wire
    const gfx::Rect size = connector->ItemRect();
    const bool input = port->kind == 1 || port->kind == 4;
    const gfx::Point at{input ? doc.x : doc.x - size.Width(), doc.y - kConnectorPortY};
    connector->SetRect({at.x, at.y, at.x + size.Width(), at.y + size.Height()});
    cCVSControl* placed = connector.release();
    container_->AddItem(placed, ScrollPosition());
    placed->SetRect(placed->ItemRect());  // on its page now: its port takes its place there
    UndoHistory::Instance().Clear();
    document_.SetModifiedFlag();
    InvalidateAll();
    return true;
}

}  // namespace korvalin::mapwin
