// The mouse half of the editing controller: press dispatch, selection, dragging (with Ctrl
// copies), resizing through the handles, the rubber band and "Make same size".
#include "diagram/CDiagramModel.h"
#include "diagram/DiagramUndo.h"
#include "platform/ModalWatch.h"
#include "uikit/ScrollView.h"

#include <algorithm>
#include <cstdlib>

namespace korvalin::diagram {

// Turns the pointer position into a horizontal or vertical line from wireStartPoint while a wire
// is drawn. The longer distance wins: from (100, 100), a pointer at (130, 110) becomes (130, 100).
// Equal distances give a vertical line. Both points are in window coordinates.
void CDiagramModel::Constrain(Point& p) const
{
    if (!noDiagonalLines || mouseMode != kModeDrawWire)
        return;
    int dx = p.x - wireStartPoint.x;
    int dy = p.y - wireStartPoint.y;
    if (std::abs(dx) > std::abs(dy))
        dy = 0;
    else
        dx = 0;
    p = wireStartPoint + Point{dx, dy};
}

// Draws a feedback line that a second identical call removes again. Callers therefore have to keep
// the exact end points of the last line. The pen and raster mode are put back because the context
// is shared with the other feedback drawing.
void CDiagramModel::XorLine(Point a, Point b)
{
    if (!feedback_)
        return;
    gfx::Pen old = feedback_->SelectPen(gfx::Pen::Styled(gfx::PenStyle::Dot, gfx::kBlack));
    gfx::RasterOp oldOp = feedback_->SetRasterOp(gfx::RasterOp::XorPen);
    feedback_->MoveTo(a);
    feedback_->LineTo(b);
    feedback_->SetRasterOp(oldOp);
    feedback_->SelectPen(old);
}

// Finds what lies under a document point and drops the hits that must not take the press. More
// than one result can remain set, so callers also depend on the order in which they test them. The
// layout tool leaves all hits as they are.
void CDiagramModel::ResolveHitPriority(Point doc, CDiagramItem*& item, CDiagramPort*& port, CDiagramWire*& wire) const
{
    item = HitTestItem(doc);
    port = HitTestPort(doc);
    wire = HitTestWire(doc);
    int tool = DiagramToolMode();
    // Worked case with item, port and wire all under the pointer: if item and wire are both
    // unselected, each yields and the port remains. If the item is selected, the port is dropped
    // first, then the item gives way to the wire.
    if (tool == kToolEditWires) {
        // A selected item or wire keeps the press; an unselected one yields to the port; a
        // wire wins over an item.
        if (item && port) {
            if (item->selected)
                port = nullptr;
            else
                item = nullptr;
        }
        if (wire && port) {
            if (wire->selected)
                port = nullptr;
            else
                wire = nullptr;
        }
        if (item && wire) {
            item = nullptr;
            port = nullptr;
        }
    } else if (tool == kToolAddWires) {
        // This test needs `item`, so it stands before the one that clears it. With a port and a
        // wire alone both stay set, and the port wins because callers look at it first.
        if (item && wire && port)
            wire = nullptr;
        if (item && port)
            item = nullptr;
    }
}

// Sends a press to the handler for a port, an item, a wire or empty ground, in that order. In run
// mode the tool is set to editing first, because both the hit priorities and the click handlers
// read it.
void CDiagramModel::OnLButtonDown(unsigned flags, Point p, Point offset)
{
    if (readOnly)
        return;
    if (designMode == 0)
        DiagramToolMode() = kToolEditWires;
    Constrain(p);
    if (view_ && view_->Host())
        view_->Host()->SetFocus();
    Point doc = p + offset;
    CDiagramItem* item = nullptr;
    CDiagramPort* port = nullptr;
    CDiagramWire* wire = nullptr;
    ResolveHitPriority(doc, item, port, wire);
    if (port)
        OnPortClick(port, flags, p, offset);
    else if (item)
        OnItemClick(item, flags, p, offset);
    else if (wire)
        OnWireClick(wire, flags, p, offset);
    else
        OnEmptyClick(flags, p, offset);
}

// Handles selecting, starting a drag, resizing by a handle and completing "Make same size",
// depending on the tool, the keys and the mode found at the press.
void CDiagramModel::OnItemClick(CDiagramItem* item, unsigned flags, Point p, Point offset)
{
    lastPoint = p;
    // With the add tool an item is no place for a wire: a wire being drawn gets this point as an
    // empty click followed by a double click, and the tool changes to editing.
    if (DiagramToolMode() == kToolAddWires) {
        if (mouseMode == kModeDrawWire) {
            OnEmptyClick(flags, p, offset);
            OnLButtonDblClk(flags, p.x, p.y, offset);
        }
        DiagramToolMode() = kToolEditWires;
    }
    if (flags & kFlagShift) {
        ClearHighlightExcept(offset, nullptr);
        InvalidateItem(item, offset);
        // Shift toggles this item and leaves the rest of the selection alone. A drag begins only
        // if the item ended up selected.
        item->selected = item->selected ? 0 : 1;
        InvalidateItem(item, offset);
        if (item->selected) {
            nothingDrawnYet = 1;
            mouseMode = kModeDragSelection;
            Capture(true);
            BeginDrag();
        }
    } else if (mouseMode == kModeIdle) {
        int wasSelected = item->selected;
        int wasHighlighted = item->highlighted;
        // A press on an item that is already selected keeps the others selected, so that a group
        // can be dragged by any of its members.
        if (!wasSelected) {
            DeselectAllExcept(offset, item);
            ClearHighlightExcept(offset, item);
        }
        item->selected = 1;
        // The highlight is given when the item is the only thing selected, wires included.
        if (designMode && CountSelectedItems() + CountSelectedWires() == 1)
            item->highlighted = 1;
        bool changed = wasSelected != item->selected || wasHighlighted != item->highlighted;
        if (item->HitHandle(p, offset)) {
            if (changed)
                InvalidateItem(item, offset);
            Rect before = item->ItemRect();
            // The handle is held in a loop where the item or this model may go (cut by its
            // key, the design closed): then neither is touched after.
            platform::ModalWatch watch({item, this});
            item->Track(view_, p, offset);
            if (watch.Lost())
                return;
            // Init records the rectangle the item has at that moment. The old one is therefore put
            // back briefly, recorded, and replaced by the new one.
            if (item->ItemRect() != before) {
                auto* record = new CDiagramEditUndo(kUndoItemMoved);
                Rect now = item->ItemRect();
                item->SetRect(before);
                record->Init(this, item);
                item->SetRect(now);
                AddUndo(record);
                CommitUndo();
            }
            // Snapping can change the rectangle again, so the areas before and after it are both
            // repainted. The wires follow once the final size is known.
            InvalidateItem(item, offset);
            if (snapToGrid)
                item->SetRect(SnapRect(item->ItemRect(), item->sizeSnaps));
            InvalidateItem(item, offset);
            MoveWireEndsWithItem(item, offset);
            TidyConnections(offset);
            UpdateExtent();
            OnModified(8);
        } else {
            // A press alone is not a move yet: OnMouseMove ignores the first pixel, and
            // OnLButtonUp leaves everything in place while this flag is still set. BeginDrag reads
            // the flag, so it is set first.
            nothingDrawnYet = 1;
            mouseMode = kModeDragSelection;
            Capture(true);
            BeginDrag();
            if (changed)
                InvalidateItem(item, offset);
        }
    }
    if (mouseMode == kModeMatchSize) {
        // The pressed item supplies the size. Every selected item keeps its left and top and gets
        // the width, the height or both: with a width of 80, an item from 10 to 50 becomes 10 to
        // 90. All rectangles are recorded before they change.
        Rect model = item->ItemRect();
        for (CDiagramItem* other : items_) {
            if (!other->selected)
                continue;
            RecordItem(kUndoItemMoved, this, other);
            Rect r = other->ItemRect();
            if (matchWidth)
                r.right = r.left + model.Width();
            if (matchHeight)
                r.bottom = r.top + model.Height();
            other->SetRect(r);
        }
        CommitUndo();
        mouseMode = kModeIdle;
        InvalidateAll();
    }
    OnSetCursor(p + offset, offset);
}

// A press on empty ground adds a corner to the wire being drawn, starts a new wire or starts a
// rubber band. With Shift or Ctrl the selection is not cleared, so the band adds to it; these keys
// are ignored while another gesture runs.
void CDiagramModel::OnEmptyClick(unsigned flags, Point p, Point offset)
{
    lastPoint = p;
    Point doc = p + offset;
    if (flags & (kFlagShift | kFlagControl)) {
        if (mouseMode != kModeIdle)
            return;
    } else {
        if (mouseMode == kModeDrawWire && currentWire) {
            // The record has to show the wire without the new corner.
            RecordWire(kUndoWireChanged, this, currentWire);
            CommitUndo();
            AddWireVertex(doc, nullptr, offset);
            Point v = snapToGrid ? SnapPoint(doc) : doc;
            // The feedback line is brought to the snapped corner while wireStartPoint is still the
            // old one, since OnMouseMove erases the line from that start. Only then does the next
            // segment begin at the corner.
            OnMouseMove(0, v - offset, offset);
            wireStartPoint = v - offset;
            OnModified(4);
            return;
        }
        if (DiagramToolMode() == kToolAddWires && mouseMode == kModeIdle && wiresMayStartOnEmpty) {
            Point v = snapToGrid ? SnapPoint(doc) : doc;
            CDiagramWire* w = CreateWire();
            if (w->paths.empty())
                w->AddPath(new CDiagramWirePath);
            w->FirstPath()->Append(new CDiagramPortVertex(v.x, v.y));
            // The wire is made current before it enters the list and the mode changes, because the
            // move, release and cancel handlers work through currentWire and currentPath.
            currentPath = w->FirstPath();
            currentWire = w;
            wires_.push_back(w);
            DeselectAllExcept(offset, nullptr);
            ClearHighlightExcept(offset, nullptr);
            w->selected = 1;
            w->Update();
            InvalidateWire(w, offset);
            mouseMode = kModeDrawWire;
            extendAtTail = 1;
            Capture(true);
            // No line is on the screen yet, so the first mouse move must not try to erase one.
            nothingDrawnYet = 1;
            // A wire begun on empty ground has no port to exclude, so OnLButtonUp accepts any port
            // as its end.
            startPort = nullptr;
            SetCursor(kCursorWirePen);
            wireStartPoint = v - offset;
            RecordWire(kUndoWireAdded, this, w);
            OnModified(4);
            return;
        }
        DeselectAllExcept(offset, nullptr);
    }
    ClearHighlightExcept(offset, nullptr);
    nothingDrawnYet = 1;
    mouseMode = kModeRubberBand;
    Capture(true);
    // The band starts empty at the pointer and is kept in window coordinates until EndRubberBand
    // converts it.
    bandRect = {p.x, p.y, p.x, p.y};
}

// Advances the running gesture: the old feedback is erased, the state updated and the new feedback
// drawn. Other methods also call it directly to bring the feedback to a snapped point.
void CDiagramModel::OnMouseMove(unsigned flags, Point p, Point offset)
{
    if (readOnly)
        return;
    Point delta = p - lastPoint;
    // Until something has been drawn, a movement of up to 1 pixel per axis is ignored. lastPoint
    // stays at the press meanwhile, so slow movement adds up: at 2 pixels the gesture starts with
    // the full delta of 2.
    if (nothingDrawnYet && std::abs(delta.x) <= 1 && std::abs(delta.y) <= 1)
        return;
    if (mouseMode == kModeDragSelection) {
        copyDrag = (flags & kFlagControl) ? 1 : 0;
        SetCursor(copyDrag ? kCursorCopy : kCursorMove);
    }
    Constrain(p);
    switch (mouseMode) {
    case kModeDragSelection: {
        // Without a context for the XOR frames the view repaints the moving selection instead.
        if (!feedback_)
            InvalidateSelection(offset, 1);
        Point c = DragStep(delta);
        if (feedback_)
            DrawDragFrames(*feedback_, offset);
        else
            InvalidateSelection(offset, 1);
        // The pushback from DragStep goes into lastPoint. An item at left 3 dragged by -10 would
        // reach -7, is pushed back by 7 to 0, and lastPoint becomes p + 7. It moves right again
        // only once the pointer has returned past that spot, so it stays under the grip.
        lastPoint = p + c;
        break;
    }
    case kModeRubberBand: {
        // DrawFocusRect is an XOR drawing, so the second call erases the frame. This must happen
        // before the view scrolls or bandRect changes.
        if (!nothingDrawnYet && feedback_)
            feedback_->DrawFocusRect(bandRect.Normalized());
        if (view_ && view_->Host()) {
            Rect client = view_->Host()->ClientRect();
            // One bit per side the pointer has left: 2 left, 1 right, 8 above, 4 below. Above and
            // to the left gives 10 and scrolls both ways.
            int edges = 0;
            if (p.x < client.left) edges |= 2;
            if (p.x > client.right) edges |= 1;
            if (p.y < client.top) edges |= 8;
            if (p.y > client.bottom) edges |= 4;
            if (edges) {
                Point s = AutoScroll(edges);
                // The fixed corner is in window coordinates, so it moves against the scroll to
                // stay on the same spot of the document.
                bandRect.left -= s.x;
                bandRect.top -= s.y;
            }
        }
        bandRect.right = p.x;
        bandRect.bottom = p.y;
        if (feedback_)
            feedback_->DrawFocusRect(bandRect.Normalized());
        lastPoint = p;
        break;
    }
    case kModeDrawWire: {
        if (p != lastPoint) {
            if (!nothingDrawnYet)
                XorLine(wireStartPoint, lastPoint);
            XorLine(wireStartPoint, p);
        }
        lastPoint = p;
        SetCursor(kCursorWirePen);
        break;
    }
    case kModeDragVertex:
    case kModeNewVertex: {
        // The dragged vertex shows as lines from each of its neighbours to the pointer. On the
        // first move there are no old lines to erase.
        for (CDiagramVertex* n : neighbours) {
            if (!nothingDrawnYet)
                XorLine(n->Position() - offset, lastPoint);
            XorLine(n->Position() - offset, p);
        }
        if (DiagramToolMode() == kToolEditWires && currentWire) {
            Point doc = p + offset;
            // The merge cursor announces what OnLButtonUp will do: dropping a vertex on one of its
            // neighbours removes it, except for a junction.
            if (currentWire->HitTest(doc) == 2) {
                CDiagramVertex* there = currentWire->HitVertex(doc);
                if (there && draggedVertex && draggedVertex->GetKind() != kVertexJunction &&
                    std::find(neighbours.begin(), neighbours.end(), there) != neighbours.end())
                    SetCursor(kCursorMergeVertex);
            } else {
                SetCursor(kCursorMove);
            }
        }
        lastPoint = p;
        break;
    }
    default: break;
    }
    nothingDrawnYet = 0;
}

// Completes the gesture. Each branch sets the mode back to idle itself, apart from a wire that is
// still being drawn.
void CDiagramModel::OnLButtonUp(unsigned flags, Point p, Point offset)
{
    if (readOnly)
        return;
    Constrain(p);
    Point doc = p + offset;
    switch (mouseMode) {
    case kModeDragSelection: {
        mouseMode = kModeIdle;
        Capture(false);
        // The flag is cleared by the first effective mouse move, so a simple click ends here
        // without undo records or a modification.
        bool moved = nothingDrawnYet == 0;
        if (designMode == 1 && moved) {
            if (snapToGrid) {
                InvalidateSelection(offset, 1);
                SnapSelection();
            }
            InvalidateSelection(offset, 1);
            InvalidateSelection(offset, 0);
        } else if (designMode != 1 && moved) {
            InvalidateSelection(offset, 1);
            CancelDrag();
            // Without XOR frames the selection was repainted as it moved, so its own place
            // shows it no longer: it is drawn there again.
            InvalidateSelection(offset, 1);
        }
        if (!moved || designMode != 1)
            return;
        // The Ctrl state at the release decides, whatever it was during the drag.
        if (flags & kFlagControl) {
            CopySelectionAtDrop(offset);
        } else {
            for (CDiagramItem* item : items_) {
                if (!item->selected)
                    continue;
                auto* record = new CDiagramEditUndo(kUndoItemMoved);
                // Init stores the rectangle at the drop, so the four values are overwritten with
                // the one remembered at the start of the drag: left, top, right, bottom.
                record->Init(this, item);
                record->rect[0] = item->rememberedRect.left;
                record->rect[1] = item->rememberedRect.top;
                record->rect[2] = item->rememberedRect.right;
                record->rect[3] = item->rememberedRect.bottom;
                AddUndo(record);
                MoveWireEndsWithItem(item, offset);
            }
            for (CDiagramWire* wire : wires_) {
                if (!wire->selected)
                    continue;
                CDiagramEditUndo* record = NewWireRecord(kUndoWireChanged, this, wire);
                // The record's copy of the wire was made after the move and is shifted back. An
                // anchor that went from (40, 40) to (60, 45) gives a shift of (20, 5), so the copy
                // moves by (-20, -5).
                Point shift = wire->GetMovementAnchor() - wire->rememberedAnchor;
                record->wireCopy->Offset(wireMoveMode, {-shift.x, -shift.y});
                AddUndo(record);
            }
        }
        UpdateExtent();
        TidyConnections(offset);
        OnModified(4);
        CommitUndo();
        break;
    }
    case kModeRubberBand: EndRubberBand(offset); break;
    case kModeDrawWire: {
        CDiagramPort* port = HitTestPort(doc);
        // A release anywhere else keeps the mode, so a wire can be drawn with single clicks as
        // well as with the button held. startPort is excluded because the release of the press
        // that began the wire lands on it.
        if (port && port != startPort && currentWire) {
            AddWireVertex(port->Position(), port, offset);
            // OnMouseMove acts according to mouseMode, so it has to run before the mode becomes
            // idle.
            OnMouseMove(0, doc - offset, offset);
            mouseMode = kModeIdle;
            Capture(false);
            OnModified(4);
            TidyConnections(offset);
        }
        break;
    }
    case kModeDragVertex:
    case kModeNewVertex: {
        // The new vertex was not dragged, so the press counts as a click on the wire: with the add
        // tool set, OnWireClick gets a fresh press at the vertex's window position. The mode is
        // idle before that call.
        if (nothingDrawnYet && mouseMode == kModeNewVertex) {
            DiagramToolMode() = kToolAddWires;
            mouseMode = kModeIdle;
            if (currentWire && draggedVertex)
                OnWireClick(currentWire, 0, draggedVertex->Position() - offset, offset);
            return;
        }
        if (!nothingDrawnYet && currentWire && draggedVertex) {
            RecordWire(kUndoWireChanged, this, currentWire);
            CommitUndo();
            // `there` is set only if the wire under the pointer is the current one, so a vertex
            // dropped over another wire is simply placed.
            CDiagramVertex* there = HitTestWire(doc) == currentWire ? currentWire->HitVertex(doc) : nullptr;
            if (there && there != draggedVertex && draggedVertex->GetKind() != kVertexJunction &&
                std::find(neighbours.begin(), neighbours.end(), there) != neighbours.end()) {
                // Dropped on a neighbour, the vertex is taken out and the two become one. The
                // pointer is cleared at once because the wire no longer holds it, and a wire left
                // with fewer than 2 vertices is unlinked.
                currentWire->RemoveVertex(draggedVertex);
                draggedVertex = nullptr;
                currentWire->Update();
                InvalidateWire(currentWire, offset);
                if (currentWire->VertexTotal() < 2 || currentWire->FirstPath() == nullptr || currentWire->FirstPath()->VertexCount() < 2)
                    UnlinkWire(currentWire, true);
                mouseMode = kModeIdle;
                Capture(false);
                OnModified(4);
                return;
            }
            // The wire is invalidated before and after the vertex moves, so that its old course is
            // repainted as well.
            InvalidateWire(currentWire, offset);
            Point v = snapToGrid ? SnapPoint(doc) : doc;
            draggedVertex->x = v.x;
            draggedVertex->y = v.y;
            OnMouseMove(0, v - offset, offset);
            // The kind check makes the cast valid. Paths that meet at the junction have to follow
            // it, so the whole view is repainted.
            if (draggedVertex->GetKind() == kVertexJunction) {
                currentWire->UpdateBranches(static_cast<CDiagramJunctionVertex*>(draggedVertex));
                InvalidateAll();
            }
            InvalidateWire(currentWire, offset);
        }
        mouseMode = kModeIdle;
        Capture(false);
        UpdateExtent();
        TidyConnections(offset);
        OnModified(4);
        break;
    }
    default: break;
    }
}

// Remembers where everything stands, for CancelDrag, for the undo records and for Ctrl copies. It
// covers unselected objects too, because CancelDrag walks the full lists and would otherwise put
// back positions from an earlier drag.
void CDiagramModel::BeginDrag()
{
    for (CDiagramItem* item : items_) {
        item->rememberedRect = item->ItemRect();
        item->rememberedDisplayRect = item->DisplayRect();
    }
    for (CDiagramWire* wire : wires_) {
        wire->firstDraw = nothingDrawnYet;
        // The anchor matters only as a difference: its present value minus the remembered one is
        // how far the wire has been moved.
        wire->SetMovementAnchor({10000, 10000});
        wire->rememberedAnchor = wire->GetMovementAnchor();
        wire->rememberedDisplayRect = wire->GetRect();
    }
}

// Moves the selection by delta and returns the correction needed to keep it from leaving the
// document at the left or top. Items at 3 and 20 moved by -10 reach -7 and 10; the correction of 7
// goes to both, giving 0 and 17, so their distance of 17 is kept.
Point CDiagramModel::DragStep(Point delta)
{
    Point c;
    for (CDiagramItem* item : items_) {
        if (!item->selected)
            continue;
        Rect r = item->ItemRect().Offset(delta);
        if (r.left < 0)
            c.x = std::max(c.x, -r.left);
        if (r.top < 0)
            c.y = std::max(c.y, -r.top);
        item->SetRect(r);
        UpdatePortPositions(item);
    }
    for (CDiagramWire* wire : wires_) {
        if (!wire->selected)
            continue;
        wire->Offset(wireMoveMode, delta);
        Rect r = wire->GetRect();
        // Wires may reach 3 units past the edge: a left of -5 asks for a correction of 2, which
        // brings it to -3.
        if (r.left < -3)
            c.x = std::max(c.x, -r.left - 3);
        if (r.top < -3)
            c.y = std::max(c.y, -r.top - 3);
    }
    // The correction is the largest overshoot found and is applied to the whole selection by a
    // second step. It is positive or zero on both axes, so it moves right and down only.
    if (c != Point{})
        DragStep(c);
    return c;
}

void CDiagramModel::DrawDragFrames(gfx::DeviceContext& dc, Point offset)
{
    for (CDiagramItem* item : items_) {
        if (!item->selected)
            continue;
        // OnMouseMove clears nothingDrawnYet after this call, so the first frame of a drag sees 1
        // and the later ones 0.
        item->firstDraw = nothingDrawnYet;
        DrawPortDragHandles(item, dc, offset);
        item->DrawDragFrame(dc, offset);
    }
    for (CDiagramWire* wire : wires_) {
        if (!wire->selected)
            continue;
        wire->firstDraw = nothingDrawnYet;
        wire->DrawDrag(dc, wireMoveMode, offset);
    }
}

// Undoes a drag without the undo records: items get their remembered rectangles, wires are moved
// back by their anchor's shift. It relies on a BeginDrag having run, and objects that did not move
// get a shift of zero.
void CDiagramModel::CancelDrag()
{
    for (CDiagramItem* item : items_)
        item->SetRect(item->rememberedRect);
    for (CDiagramWire* wire : wires_) {
        Point shift = wire->GetMovementAnchor() - wire->rememberedAnchor;
        wire->Offset(wireMoveMode, {-shift.x, -shift.y});
    }
}

void CDiagramModel::SnapSelection()
{
    for (CDiagramItem* item : items_)
        if (item->selected)
            item->SetRect(SnapRect(item->ItemRect(), item->sizeSnaps));
    for (CDiagramWire* wire : wires_) {
        if (!wire->selected)
            continue;
        // The anchor alone is snapped, and the wire is offset once by the resulting distance
        // instead of having each vertex snapped separately.
        Point a = wire->GetMovementAnchor();
        wire->Offset(wireMoveMode, SnapPoint(a) - a);
    }
}

// Selects what lies inside the band, adding to the present selection.
void CDiagramModel::EndRubberBand(Point offset)
{
    mouseMode = kModeIdle;
    Capture(false);
    // The band may have been drawn to the left or upwards, so it is normalized first. It is erased
    // in window coordinates and only then shifted to the document.
    Rect band = bandRect.Normalized();
    if (!nothingDrawnYet && feedback_)
        feedback_->DrawFocusRect(band);
    band = band.Offset(offset);
    for (CDiagramItem* item : items_) {
        Rect r = item->ItemRect();
        // Both corners must be inside, so touching an item is not enough. As the band's right and
        // bottom edges are excluded, an item ending at 100 is missed by a band that ends at 100.
        if (PtInRect(band, r.TopLeft()) && PtInRect(band, r.BottomRight())) {
            item->selected = 1;
            InvalidateItem(item, offset);
        }
    }
    for (CDiagramWire* wire : wires_) {
        Rect r = wire->GetRect();
        if (!wire->selected && PtInRect(band, r.TopLeft()) && PtInRect(band, r.BottomRight())) {
            wire->selected = 1;
            InvalidateWire(wire, offset);
        }
    }
}

// Turns a finished drag into a copy: the originals go back to where they started and duplicates
// take the place of the drop. It adds undo records and leaves the commit to OnLButtonUp.
void CDiagramModel::CopySelectionAtDrop(Point offset)
{
    std::vector<std::pair<CDiagramItem*, CDiagramItem*>> pairs;
    for (CDiagramItem* item : items_) {
        if (!item->selected || item->copyable != 1)
            continue;
        Rect dropped = item->ItemRect();
        // The original returns home before it is duplicated, and the drop position moves to
        // rememberedRect. If Duplicate returns null, the item has simply gone back.
        item->SetRect(item->rememberedRect);
        item->rememberedRect = dropped;
        CDiagramItem* d = item->Duplicate();
        if (d == nullptr)
            continue;
        d->owner = this;
        if (view_)
            d->AttachView(view_);
        d->SetRect(dropped);
        d->selected = item->selected;
        d->highlighted = item->highlighted;
        pairs.emplace_back(item, d);
    }
    std::vector<CDiagramWire*> wireCopies;
    for (CDiagramWire* wire : wires_) {
        if (!wire->selected)
            continue;
        // Clones are taken while the wires are still at the drop. They are not in wires_ yet, so
        // the loop below moves back the originals alone.
        CDiagramWire* c = wire->Clone();
        c->selected = 1;
        wire->selected = 0;
        c->rememberedAnchor = c->GetMovementAnchor();
        wireCopies.push_back(c);
    }
    for (CDiagramWire* wire : wires_) {
        Point shift = wire->GetMovementAnchor() - wire->rememberedAnchor;
        wire->Offset(wireMoveMode, {-shift.x, -shift.y});
    }
    // The copies have not joined the lists yet, so this clears the originals and leaves the copies
    // selected.
    DeselectAllExcept(offset, nullptr);
    ClearHighlightExcept(offset, nullptr);
    // A cloned wire may still be bound to the original items. Ends whose item was copied as well
    // are moved over to the copy.
    for (auto& [source, copy] : pairs)
        for (CDiagramWire* c : wireCopies)
            c->RebindItem(source, copy);
    for (auto& [source, copy] : pairs) {
        if (snapToGrid)
            copy->SetRect(SnapRect(copy->ItemRect(), copy->sizeSnaps));
        copy->owner = this;
        items_.push_back(copy);
        // Recorded after snapping, so the record has the final rectangle. Items are recorded
        // before the wires that are bound to them.
        RecordItem(kUndoItemAdded, this, copy);
        InvalidateItem(copy, offset);
    }
    for (CDiagramWire* c : wireCopies) {
        wires_.push_back(c);
        RecordWire(kUndoWireAdded, this, c);
    }
    OnModified(1);
}

// Chooses the cursor for a document point by the same hit priorities a press would use, so the
// cursor shows what a press would act on.
int CDiagramModel::OnSetCursor(Point doc, Point offset)
{
    if (keepCursor)
        return 1;
    if (busyCursor) {
        SetCursor(kCursorNormal);
        return 1;
    }
    // ResolveHitPriority reads the shared tool mode, so run mode sets it to editing for the
    // duration of the test. Every return from here on has to go through `done`, which restores it.
    int saved = DiagramToolMode();
    if (designMode == 0)
        DiagramToolMode() = kToolEditWires;
    int tool = DiagramToolMode();
    CDiagramItem* item = nullptr;
    CDiagramPort* port = nullptr;
    CDiagramWire* wire = nullptr;
    ResolveHitPriority(doc, item, port, wire);
    // A negative cursor number means that the current cursor stays, or that the item has set its
    // own.
    auto done = [&](int cursor) {
        if (cursor >= 0)
            SetCursor(cursor);
        DiagramToolMode() = saved;
        return 1;
    };
    if (port && tool == kToolAddWires)
        return done(kCursorWirePen);
    if (wire && (tool == kToolAddWires || tool == kToolEditWires)) {
        if (!wire->selected)
            return done(-1);
        // Only a selected wire shows a cursor for its parts; with an unselected one the cursor is
        // left as it is.
        int hit = wire->HitTest(doc);
        if (tool == kToolAddWires)
            return done(hit == 0 ? kCursorNormal : kCursorWirePen);
        return done(hit == 0 ? kCursorNormal : kCursorMove);
    }
    // Stands after the port and wire tests, so those keep their cursors while a model item is
    // being chosen.
    if (mouseMode == kModeMatchSize)
        return done(kCursorMatchSize);
    if (item) {
        if (mouseMode == kModeDragSelection)
            return done(copyDrag ? kCursorCopy : kCursorMove);
        if (!keepCursor)
            item->SetCursorAt(view_, doc, offset);
        return done(-1);
    }
    return done(tool == kToolAddWires ? kCursorWirePen : kCursorNormal);
}

}  // namespace korvalin::diagram
