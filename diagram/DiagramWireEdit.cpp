// Drawing wires vertex by vertex; extending, branching and joining them; moving, inserting
// and removing their vertices.
#include "diagram/CDiagramModel.h"
#include "diagram/DiagramUndo.h"
#include "uikit/ScrollView.h"

namespace korvalin::diagram {

namespace {
// Null counts as no port end, so the result of a failed hit test can be passed straight in.
bool IsPortEnd(const CDiagramVertex* v) { return v && v->GetKind() == kVertexPortEnd; }
}  // namespace

// The first click on a port starts a wire and the second one finishes it; mouseMode together with
// currentWire tells which of the two this is.
void CDiagramModel::OnPortClick(CDiagramPort* port, unsigned, Point p, Point offset)
{
    if (designMode == 0)
        return;
    lastPoint = p;
    Point doc = p + offset;
    if (mouseMode == kModeDrawWire && currentWire) {
        // The snapshot has to precede the closing vertex. The first click only recorded the added
        // wire without committing, so the commit is made here.
        RecordWire(kUndoWireChanged, this, currentWire);
        CommitUndo();
        AddWireVertex(port->Position(), port, offset);
        // Called while the mode is still kModeDrawWire, so that the move is handled as part of the
        // drawing gesture.
        OnMouseMove(0, doc - offset, offset);
        mouseMode = kModeIdle;
        Capture(false);
        currentWire->selected = 1;
        currentWire->Update();
        InvalidateWire(currentWire, offset);
        // The wire just drawn belongs to the first port of the group; each further port gets a
        // clone of it, hence the loop from 1.
        if (!groupConnectPorts.empty()) {
            CDiagramPort* first = groupConnectPorts.front();
            for (std::size_t i = 1; i < groupConnectPorts.size(); ++i) {
                CDiagramPort* other = groupConnectPorts[i];
                CDiagramWire* c = currentWire->Clone();
                c->Offset(0, other->Position() - first->Position());
                // The sideways shift equals the vertical distance between the ports, with its sign
                // set by the wire's direction. With first at (10, 100), other at y 120 and port at
                // (50, 200), v is 20, turns to -20 because the wire runs down, and h stays -20
                // because it runs right.
                int v = other->y - first->y;
                if (first->y < port->y)
                    v = -v;
                int h = port->x < first->x ? -v : v;
                c->Offset(1, {h, 0});
                c->selected = 1;
                // Bindings taken over from currentWire would tie the clone to ports it does not
                // touch.
                c->UnbindAll();
                AddWire(c, offset);
                c->Update();
                InvalidateWire(c, offset);
            }
            InvalidateSelection(offset, 1);
            groupConnectPorts.clear();
        }
        if (view_)
            TidyConnections(offset);
        OnModified(4);
    } else {
        DeselectAllExcept(offset, nullptr);
        ClearHighlightExcept(offset, nullptr);
        mouseMode = kModeDrawWire;
        extendAtTail = 1;
        Capture(true);
        startPort = port;
        nothingDrawnYet = 1;
        CDiagramWire* w = CreateWire();
        if (w->paths.empty())
            w->AddPath(new CDiagramWirePath);
        w->selected = 1;
        currentWire = w;
        currentPath = w->FirstPath();
        wires_.push_back(w);
        AddWireVertex(port->Position(), port, offset);
        SetCursor(kCursorWirePen);
        wireStartPoint = p;
        // Init looks the wire up in the list, so this must follow the push_back. Only the position
        // is kept for an added wire, so the vertex already placed does no harm.
        RecordWire(kUndoWireAdded, this, w);
    }
    OnSetCursor(doc, offset);
}

// Grows currentPath by one vertex at the end chosen by extendAtTail. Without a port, or with one
// that has no owner, the new end stays unbound.
void CDiagramModel::AddWireVertex(Point p, CDiagramPort* port, Point offset)
{
    if (currentPath == nullptr || currentWire == nullptr)
        return;
    if (snapToGrid)
        p = SnapPoint(p);
    // Fetched before the new vertex goes in; null for an empty path, as on the first click of a
    // new wire.
    CDiagramVertex* end = extendAtTail ? currentPath->Last() : currentPath->First();
    auto* v = new CDiagramPortVertex(p.x, p.y);
    if (port) {
        v->port = port;
        v->item = FindPortOwner(port);
        if (v->item == nullptr)
            v->port = nullptr;
    }
    if (extendAtTail)
        currentPath->Append(v);
    else
        currentPath->Prepend(v);
    if (end) {
        if (feedback_) {
            gfx::Pen old = feedback_->SelectPen(gfx::Pen::Solid(currentWire->lineColour));
            feedback_->MoveTo(end->Position() - offset);
            feedback_->LineTo(v->Position() - offset);
            feedback_->SelectPen(old);
        }
        // The former end now lies inside the path and becomes a plain vertex. With exactly two
        // vertices it is the path's opposite end and keeps its port: the second vertex of a wire
        // leaves the first alone, the third turns the second into a bend.
        if (IsPortEnd(end) && currentPath->VertexCount() != 2)
            currentPath->ReplaceVertex(end, new CDiagramVertex(end->x, end->y));
    }
    // While drawing, the update is left to the code that ends the gesture.
    if (mouseMode != kModeDrawWire && currentWire->Update())
        InvalidateWire(currentWire, offset);
}

// Finishes drawing at the last placed vertex, without a new port.
void CDiagramModel::EndWireOnItself(Point offset)
{
    // Drawing the same XOR line a second time erases it, which is only right if it was drawn
    // before.
    if (!nothingDrawnYet)
        XorLine(wireStartPoint, lastPoint);
    mouseMode = kModeIdle;
    Capture(false);
    if (currentPath && currentWire) {
        CDiagramVertex* end = extendAtTail ? currentPath->Last() : currentPath->First();
        // A branch vertex is left as it is, because replacing it would cut the path off from its
        // junction.
        if (end && end->GetKind() != kVertexBranch)
            currentPath->ReplaceVertex(end, new CDiagramPortVertex(end->x, end->y));
        currentWire->selected = 1;
        currentWire->Update();
        InvalidateWire(currentWire, offset);
    }
}

// Handles a click on a wire according to modifier keys, mouseMode, tool and whether a vertex was
// hit. The order of the branches matters, as later ones rely on what earlier ones have taken. Only
// the modifier branch and the last one can go on to the drag at the end.
void CDiagramModel::OnWireClick(CDiagramWire* wire, unsigned flags, Point p, Point offset)
{
    if (designMode == 0)
        return;
    lastPoint = p;
    Point doc = p + offset;
    CDiagramVertex* v = wire->HitVertex(doc);
    int tool = DiagramToolMode();
    bool addWires = tool != kToolEditWires;
    bool startDrag = false;
    // Shift or Control toggles the selection and is ignored during a gesture. A drag follows only
    // if the click selected the wire and the tool edits wires.
    if (flags & (kFlagShift | kFlagControl)) {
        if (mouseMode != kModeIdle)
            return;
        ClearHighlightExcept(offset, nullptr);
        wire->selected = wire->selected ? 0 : 1;
        InvalidateWire(wire, offset);
        if (wire->selected && tool == kToolEditWires)
            startDrag = true;
        else
            return;
    } else if (v && mouseMode == kModeIdle && !addWires) {
        DeselectAllExcept(offset, wire);
        ClearHighlightExcept(offset, nullptr);
        wire->selected = 1;
        InvalidateWire(wire, offset);
        mouseMode = kModeDragVertex;
        Capture(true);
        nothingDrawnYet = 1;
        currentWire = wire;
        draggedVertex = v;
        neighbours.clear();
        wire->CollectNeighbours(v, neighbours);
        return;
    } else if (v && mouseMode == kModeIdle && addWires) {
        // A wire that may not be extended can still be continued from its port ends.
        if (!wire->mayBeExtended && !IsPortEnd(v))
            return;
        RecordWire(kUndoWireChanged, this, wire);
        CDiagramWirePath* path = wire->FindPath(v);
        // A branch is a new path whose first vertex sits on the junction and points to it, so it
        // grows at the tail. The junction's branchCount is raised along with it.
        auto startBranch = [&](CDiagramJunctionVertex* j) {
            auto* branch = new CDiagramBranchVertex(j->x, j->y);
            branch->junction = j;
            ++j->branchCount;
            auto* np = new CDiagramWirePath;
            np->Append(branch);
            wire->AddPath(np);
            currentPath = np;
            extendAtTail = 1;
        };
        // A junction takes one more branch, an end vertex continues its own path, and an inner
        // vertex is first turned into a junction. Junctions are tested first, so one at a path's
        // end branches too.
        if (v->GetKind() == kVertexJunction) {
            startBranch(static_cast<CDiagramJunctionVertex*>(v));
        } else if (path && (path->Last() == v || path->First() == v)) {
            extendAtTail = path->Last() == v ? 1 : 0;
            // The end is about to become an inner vertex. A lone vertex keeps its kind, since it
            // remains the other end of the path.
            if (IsPortEnd(v) && path->VertexCount() > 1)
                path->ReplaceVertex(v, new CDiagramVertex(v->x, v->y));
            currentPath = path;
        } else if (path) {
            auto* j = new CDiagramJunctionVertex(v->x, v->y);
            path->ReplaceVertex(v, j);
            startBranch(j);
        }
        // Read from currentPath and not from v, which may have been replaced above.
        Point at = path ? (extendAtTail ? currentPath->Last() : currentPath->First())->Position() : doc;
        currentWire = wire;
        wireStartPoint = at - offset;
        mouseMode = kModeDrawWire;
        Capture(true);
        nothingDrawnYet = 1;
        SetCursor(kCursorWirePen);
        wire->selected = 1;
        wire->Update();
        InvalidateWire(wire, offset);
        OnModified(4);
        return;
    } else if (!v && mouseMode == kModeIdle && addWires) {
        // The click fell between two vertices. The hit test gives the vertex that starts the
        // segment, and the bend goes right behind it: a segment starting at index 1 gets its bend
        // at 2.
        CDiagramVertex* segStart = wire->HitTestLine(doc);
        CDiagramWirePath* path = wire->FindPath(segStart);
        if (!path)
            return;
        RecordWire(kUndoWireChanged, this, wire);
        Point at = snapToGrid ? SnapPoint(doc) : doc;
        auto* bend = new CDiagramVertex(at.x, at.y);
        path->InsertVertexAt(path->IndexOfVertex(segStart) + 1, bend);
        DeselectAllExcept(offset, wire);
        ClearHighlightExcept(offset, nullptr);
        wire->selected = 1;
        draggedVertex = bend;
        neighbours.clear();
        wire->CollectNeighbours(bend, neighbours);
        InvalidateWire(wire, offset);
        mouseMode = kModeNewVertex;
        Capture(true);
        nothingDrawnYet = 1;
        currentWire = wire;
        wire->Update();
        InvalidateWire(wire, offset);
        OnModified(4);
        return;
    } else if (mouseMode == kModeDrawWire && wire != currentWire && currentWire && currentPath) {
        if (!wire->mayBeExtended && !IsPortEnd(v))
            return;
        // Both records are made while both wires are in the list. With the clicked wire at 1 and
        // currentWire at 3, the merge moves the latter to 2; undoing the deletion first brings it
        // back to 3, where the change record looks for it.
        RecordWire(kUndoWireChanged, this, currentWire);
        RecordWire(kUndoWireDeleted, this, wire);
        CommitUndo();
        // A hit between vertices gets a vertex of its own, so that the code below has a point to
        // join at.
        if (v == nullptr) {
            CDiagramVertex* segStart = wire->HitTestLine(doc);
            CDiagramWirePath* sp = wire->FindPath(segStart);
            if (!sp)
                return;
            Point at = snapToGrid ? SnapPoint(doc) : doc;
            v = new CDiagramVertex(at.x, at.y);
            sp->InsertVertexAt(sp->IndexOfVertex(segStart) + 1, v);
        }
        CDiagramWirePath* path = wire->FindPath(v);
        CDiagramVertex* growing = extendAtTail ? currentPath->Last() : currentPath->First();
        // Meeting a bend or junction keeps both paths: the drawn one ends in a branch vertex tied
        // to the junction, and a bend is turned into a junction first.
        if (v->GetKind() == kVertexBend || v->GetKind() == kVertexJunction) {
            CDiagramJunctionVertex* j = nullptr;
            if (v->GetKind() == kVertexBend) {
                j = new CDiagramJunctionVertex(v->x, v->y);
                path->ReplaceVertex(v, j);
            } else {
                j = static_cast<CDiagramJunctionVertex*>(v);
            }
            if (growing && currentPath->VertexCount() > 1 && growing->GetKind() != kVertexBranch)
                currentPath->ReplaceVertex(growing, new CDiagramVertex(growing->x, growing->y));
            auto* branch = new CDiagramBranchVertex(j->x, j->y);
            branch->junction = j;
            ++j->branchCount;
            if (extendAtTail)
                currentPath->Append(branch);
            else
                currentPath->Prepend(branch);
        } else if (IsPortEnd(v) && path) {
            // Two ends meet, so the paths become one. The clicked end must come first: A B C
            // clicked at C is taken as C B A, giving C B A after a growing tail, or A B C before a
            // growing head.
            std::vector<CDiagramVertex*> moved = path->vertices;
            if (path->First() != v)
                moved.assign(path->vertices.rbegin(), path->vertices.rend());
            // Emptied first, so that removing the path cannot take the vertices now held in moved
            // along with it.
            path->vertices.clear();
            wire->RemovePath(path);
            if (growing && growing->GetKind() != kVertexBranch && currentPath->VertexCount() > 1)
                currentPath->ReplaceVertex(growing, new CDiagramVertex(growing->x, growing->y));
            // The clicked end turns into an inner vertex. No path holds the old one any more, so
            // it is deleted by hand.
            if (!moved.empty() && moved.front()->GetKind() == kVertexPortEnd) {
                CDiagramVertex* meet = moved.front();
                moved.front() = new CDiagramVertex(meet->x, meet->y);
                delete meet;
            }
            for (CDiagramVertex* x : moved) {
                if (extendAtTail)
                    currentPath->Append(x);
                else
                    currentPath->Prepend(x);
            }
        }
        for (auto& rest : wire->paths)
            currentWire->paths.push_back(std::move(rest));
        // Drops the moved-from entries before the wire is unlinked.
        wire->paths.clear();
        UnlinkWire(wire, true);
        currentWire->RecountBranches();
        currentWire->JoinAtJunctions(currentPath);
        OnMouseMove(0, p, offset);
        mouseMode = kModeIdle;
        Capture(false);
        currentWire->Update();
        InvalidateWire(currentWire, offset);
        OnModified(4);
        return;
    } else if (mouseMode == kModeDrawWire && wire == currentWire) {
        EndWireOnItself(offset);
        // A wire with fewer than two vertices has no line to show, as when its own starting point
        // is clicked straight away.
        if (currentWire && currentWire->VertexTotal() < 2)
            UnlinkWire(currentWire, true);
        OnModified(4);
        // Only clicks between vertices with kToolEditWires get here, the branches above having
        // taken the other idle ones. If the wire is already selected, the rest of the selection
        // stays, so that all of it can be dragged.
        return;
    } else if (mouseMode == kModeIdle) {
        if (!wire->selected)
            DeselectAllExcept(offset, wire);
        ClearHighlightExcept(offset, nullptr);
        wire->selected = 1;
        InvalidateWire(wire, offset);
        startDrag = tool == kToolEditWires;
    }
    if (startDrag) {
        nothingDrawnYet = 1;
        mouseMode = kModeDragSelection;
        Capture(true);
        BeginDrag();
    }
}

// Ends a wire away from any port. The click position adds no vertex here, so the last one placed
// becomes the end; outside kModeDrawWire only the focus is set.
void CDiagramModel::OnLButtonDblClk(unsigned, int x, int y, Point offset)
{
    if (readOnly)
        return;
    Point p{x, y};
    Constrain(p);
    if (view_ && view_->Host())
        view_->Host()->SetFocus();
    if (mouseMode != kModeDrawWire)
        return;
    EndWireOnItself(offset);
    OnModified(4);
}

}  // namespace korvalin::diagram
