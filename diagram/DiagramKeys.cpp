// Keys, deleting, the clipboard, the connection tidy-up and the layout commands.
#include "diagram/CDiagramLineEndDialog.h"
#include "diagram/CDiagramModel.h"
#include "diagram/DiagramUndo.h"
#include "platform/ModalWatch.h"
#include "uikit/DialogHost.h"
#include "uikit/ScrollView.h"

#include <algorithm>

namespace korvalin::diagram {

// Ends whatever gesture mouseMode names, without committing it. Each branch first takes its
// feedback off the screen or puts its objects back, and the gesture pointers are cleared at the
// end. `offset` is the scroll position: document point minus offset gives window point, and
// lastPoint is kept in window coordinates.
void CDiagramModel::CancelGesture(Point offset)
{
    if (mouseMode == kModeDragSelection) {
        mouseMode = kModeIdle;
        Capture(false);
        // Both invalidations have to run while the selection still stands at its dragged place;
        // CancelDrag then restores the rectangles that BeginDrag remembered.
        InvalidateSelection(offset, 1);
        InvalidateSelection(offset, 0);
        CancelDrag();
    } else if (mouseMode == kModeDragVertex || mouseMode == kModeNewVertex) {
        // A line drawn twice with an XOR pen cancels itself, so repeating the lines from each
        // neighbour to lastPoint removes them. This needs neighbours and lastPoint exactly as the
        // last mouse move left them.
        for (CDiagramVertex* n : neighbours)
            XorLine(n->Position() - offset, lastPoint);
        Capture(false);
        mouseMode = kModeIdle;
    } else if (mouseMode == kModeDrawWire) {
        mouseMode = kModeIdle;
        Capture(false);
        if (currentWire && currentPath) {
            // The pending point is added as a vertex and the growing end is then removed: the last
            // vertex when extendAtTail is set, otherwise the first. A wire just begun on empty
            // ground holds one vertex, so when add and removal cancel out its count is 1, below
            // the 2 a line needs, and the wire is unlinked.
            AddWireVertex(lastPoint + offset, nullptr, offset);
            CDiagramVertex* end = extendAtTail ? currentPath->Last() : currentPath->First();
            currentWire->RemoveVertex(end);
            InvalidateWire(currentWire, offset);
            if (currentWire->FirstPath() == nullptr || currentWire->FirstPath()->VertexCount() < 2)
                UnlinkWire(currentWire, true);
        }
        // While nothingDrawnYet is set there is no rubber line on the screen, and an XOR draw
        // would leave one behind instead of erasing it.
        if (!nothingDrawnYet)
            XorLine(wireStartPoint, lastPoint);
    } else if (mouseMode == kModeMatchSize) {
        mouseMode = kModeIdle;
    }
    // Nothing of the gesture may outlive it: the next edit may delete what it pointed at.
    draggedVertex = nullptr;
    neighbours.clear();
}

void CDiagramModel::CancelGesture()
{
    // For callers without a scroll position at hand: it is taken from the view, and a model with
    // no view counts as unscrolled.
    CancelGesture(view_ ? view_->ScrollPosition() : Point{});
}

// Editing keys work outside read-only and run modes. The diagram's own commands are tried first; a
// key none of them claims goes to the item when exactly one is selected.
void CDiagramModel::OnKeyDown(int key, int, unsigned, Point offset)
{
    if (readOnly == 1 || designMode == 0)
        return;
    switch (key) {
    case kKeyEscape:
        CancelGesture(offset);
        return;
    case kKeyDelete:
    case kKeyBack:
        // Asked while a dialog, menu or wait runs, the items go once those have ended.
        platform::WhenLoopsEnd(this, [this, offset] {
            // The mode is tested when the deferred call runs, not when the key was pressed,
            // because a drag or a wire may have begun in between and still point at the objects to
            // be deleted. The offset is the one captured at the key press.
            if (mouseMode == kModeIdle)
                DeleteSelection(offset);
        });
        return;
    case kKeyControl:
        // This gives immediate feedback when Ctrl goes down without the mouse moving. OnMouseMove
        // sets copyDrag again from its flags, and OnLButtonUp decides between copy and move by the
        // flags of the release, so nothing is copied here.
        if (mouseMode == kModeDragSelection) {
            copyDrag = 1;
            SetCursor(kCursorCopy);
        }
        return;
    case kKeyLeft:
    case kKeyUp:
    case kKeyRight:
    case kKeyDown: NudgeSelection(key, offset); return;
    default: break;
    }
    // A digit asks for that many copies of the current wire: '3' minus '0' is 3. The currentWire
    // test is the precondition of CopyWiresDown, which uses the pointer unchecked.
    if (key >= '1' && key <= '9' && mouseMode == kModeIdle && currentWire) {
        CopyWiresDown(key - '0');
        return;
    }
    if (CDiagramItem* item = GetSingleSelectedItem())
        item->OnKey(key, 1);
}

void CDiagramModel::OnKeyUp(int key, int, unsigned, Point)
{
    if (readOnly)
        return;
    if (key == kKeyControl) {
        // Counterpart of the Ctrl press: the drag goes on as a plain move.
        if (mouseMode == kModeDragSelection) {
            copyDrag = 0;
            SetCursor(kCursorMove);
        }
        return;
    }
    if (CDiagramItem* item = GetSingleSelectedItem())
        item->OnKey(key, 0);
}

// Moves the selection by one arrow key step by running a complete drag in one go: BeginDrag, one
// DragStep, then the same finishing work as a mouse release. With snapping on and gridX 10, Left
// gives a delta of {-10, 0}; with snapping off it gives {-1, 0}.
void CDiagramModel::NudgeSelection(int key, Point offset)
{
    int sx = snapToGrid ? gridX : 1;
    int sy = snapToGrid ? gridY : 1;
    Point delta;
    switch (key) {
    case kKeyLeft: delta = {-sx, 0}; break;
    case kKeyRight: delta = {sx, 0}; break;
    case kKeyUp: delta = {0, -sy}; break;
    default: delta = {0, sy}; break;
    }
    // BeginDrag copies this flag into every wire's firstDraw, so it is set before that call.
    nothingDrawnYet = 1;
    mouseMode = kModeDragSelection;
    Capture(true);
    BeginDrag();
    // The undo records take the state of the objects at the time they are made, so wires and items
    // are recorded before DragStep moves them.
    for (CDiagramWire* wire : wires_)
        if (wire->selected)
            RecordWire(kUndoWireChanged, this, wire);
    for (CDiagramItem* item : items_)
        if (item->selected)
            RecordItem(kUndoItemMoved, this, item);
    DragStep(delta);
    // Wires attached to the moved items are pulled along after the step, when the items have their
    // new rectangles. The walk uses a copy of the list, so its iterators do not depend on items_
    // staying unchanged.
    for (CDiagramItem* item : std::vector<CDiagramItem*>(items_))
        if (item->selected)
            MoveWireEndsWithItem(item, offset);
    nothingDrawnYet = 0;
    mouseMode = kModeIdle;
    Capture(false);
    // Outside design mode 1 the selection may not really move, so the remembered positions are put
    // back.
    if (designMode != 1) {
        InvalidateSelection(offset, 1);
        CancelDrag();
    } else {
        if (snapToGrid) {
            InvalidateSelection(offset, 1);
            SnapSelection();
        }
        InvalidateSelection(offset, 1);
        InvalidateSelection(offset, 0);
    }
    CommitUndo();
    UpdateExtent();
    // Ends are matched to ports by position, so this has to wait until moving and snapping are
    // finished.
    TidyConnections(offset);
    OnModified(8);
}

// Puts `count` copies of the current wire below it, each where its start point meets a port. All
// offsets are measured from the original's start, and `step` keeps growing from copy to copy. With
// gridY 10, a start at y 20 and ports at y 40 and 60, the first copy tries 30 and stops at 40, the
// second tries 50 and stops at 60.
void CDiagramModel::CopyWiresDown(int count)
{
    Point s;
    currentWire->GetStartPoint(s);
    Rect extent;
    GetExtent(extent);
    int step = gridY;
    CDiagramWire* source = currentWire;
    for (int i = 0; i < count; ++i) {
        CDiagramWire* c = source->Clone();
        Point d{0, step};
        // Without a further port the search stops at the first grid step outside the extent, and
        // the copy is placed there. The extent was read before any copy was added, so the copies
        // do not widen the search. gridY must be positive for the loop to advance.
        while (HitTestPort(s + d) == nullptr && PtInRect(extent, s + d)) {
            step += gridY;
            d = {0, step};
        }
        step += gridY;
        // The first argument is the move mode that other callers take from wireMoveMode. The same
        // distance goes in twice: for d = {0, 20} the calls pass {0, 20} in mode 0 and {20, 0} in
        // mode 1.
        c->Offset(0, d);
        c->Offset(1, {d.y, 0});
        c->selected = 1;
        // The copy must not stay attached to the ports of its source; the closing TidyConnections
        // looks at where its ends now lie.
        c->UnbindAll();
        AddWire(c, {});
        c->Update();
        InvalidateWire(c, {});
        RecordWire(kUndoWireAdded, this, c);
    }
    CommitUndo();
    TidyConnections({});
}

// Deletes the selected items whose deletable flag is 1, then the selected wires. Both loops search
// from the start after each removal, because removing changes the list and an iterator into it
// could not be kept.
void CDiagramModel::DeleteSelection(Point offset)
{
    for (;;) {
        auto it = std::find_if(items_.begin(), items_.end(), [](CDiagramItem* i) { return i->selected && i->deletable == 1; });
        if (it == items_.end())
            break;
        CDiagramItem* item = *it;
        // The wire ends on the item come free. Their records go first, so that the undo puts
        // the item back before the wires bind to it again.
        for (CDiagramWire* wire : wires_) {
            // The vertices were collected by kind, which is what makes the cast to a port vertex
            // valid. any_of yields one record per wire even when both its ends sit on the item.
            VertexList ends;
            wire->CollectVerticesOfKind(ends, kVertexPortEnd);
            if (std::any_of(ends.begin(), ends.end(),
                            [item](CDiagramVertex* v) { return static_cast<CDiagramPortVertex*>(v)->item == item; }))
                RecordWire(kUndoWireChanged, this, wire);
        }
        RecordItem(kUndoItemDeleted, this, item);
        RemoveItem(item, offset);
    }
    for (;;) {
        auto it = std::find_if(wires_.begin(), wires_.end(), [](CDiagramWire* w) { return w->selected != 0; });
        if (it == wires_.end())
            break;
        CDiagramWire* wire = *it;
        // Record and repaint both need the wire as it was, so they come before it is unlinked.
        RecordWire(kUndoWireDeleted, this, wire);
        InvalidateWire(wire, offset);
        UnlinkWire(wire);
    }
    CommitUndo();
    TidyConnections(offset);
    // The deletions and the tidy-up may have unlinked the wire these pointed to, and OnKeyDown
    // uses a non-null currentWire for the digit keys.
    currentWire = nullptr;
    currentPath = nullptr;
    OnModified(2);
}

// ---- clipboard ----

void CDiagramModel::Copy(CDiagramClipboard& clipboard, Point offset)
{
    // Wires are copied before items: CopyItem walks the clipboard's wires and rebinds those
    // attached to the original item to its clone. Reversed, there would be no wires to rebind.
    clipboard.Clear();
    clipboard.modelKind = GetModelKind();
    clipboard.sourceGridStep = gridX;
    for (CDiagramWire* wire : wires_)
        if (wire->selected)
            CopyWire(wire, clipboard, offset);
    for (CDiagramItem* item : items_) {
        if (item->selected) {
            CopyItem(item, clipboard, offset);
        } else {
            // A copied wire may have an end on an item that was not selected. That end is freed so
            // the clipboard does not point into this model, and only wires that really lost a
            // binding are updated.
            for (CDiagramWire* c : clipboard.wires)
                if (c->UnbindItem(item))
                    c->Update();
        }
    }
    // Paste compares this pointer with itself to choose between Duplicate and CloneItem.
    clipboard.sourceModel = this;
}

void CDiagramModel::CopyItem(CDiagramItem* item, CDiagramClipboard& clipboard, Point offset)
{
    // Leaves the clipboard untouched for an item that may not be copied or whose Clone returns
    // null. CutItem allows for both cases by unbinding the item afterwards.
    if (item->copyable != 1)
        return;
    CDiagramItem* c = item->Clone();
    if (c == nullptr)
        return;
    // The clipboard holds window positions: an item at x 300 in a view scrolled by 100 is stored
    // at 200. Paste adds the scroll position of its own time, so at a scroll of 250 the copy lands
    // at 450, the same place in the window.
    c->SetRect(item->ItemRect().Offset(-offset.x, -offset.y));
    clipboard.items.push_back(c);
    for (CDiagramWire* w : clipboard.wires)
        w->RebindItem(item, c);
}

void CDiagramModel::CopyWire(CDiagramWire* wire, CDiagramClipboard& clipboard, Point offset)
{
    CDiagramWire* c = wire->Clone();
    c->Offset(wireMoveMode, {-offset.x, -offset.y});
    clipboard.wires.push_back(c);
}

void CDiagramModel::Cut(CDiagramClipboard& clipboard, Point offset)
{
    // A running gesture may hold pointers to vertices of the very wires about to be cut, so it is
    // ended first.
    CancelGesture(offset);
    clipboard.Clear();
    clipboard.modelKind = GetModelKind();
    clipboard.sourceGridStep = gridX;
    // Wires go before items, as in Copy, so that CutItem finds the copies it has to rebind.
    for (;;) {
        auto it = std::find_if(wires_.begin(), wires_.end(), [](CDiagramWire* w) { return w->selected != 0; });
        if (it == wires_.end())
            break;
        CutWire(*it, clipboard, offset);
    }
    for (;;) {
        auto it = std::find_if(items_.begin(), items_.end(), [](CDiagramItem* i) { return i->selected && i->deletable == 1; });
        if (it == items_.end())
            break;
        CDiagramItem* item = *it;
        CutItem(item, clipboard, offset);
        // IndexOfItem returns 0 once the item has left the list; the pointer is dereferenced only
        // while the model still holds the item.
        if (IndexOfItem(item) != 0)
            item->selected = 0;  // an item its model keeps must not stop the walk
    }
    // Items that stay behind unselected are released from the clipboard's wires, for the same
    // reason as in Copy.
    for (CDiagramItem* item : items_)
        if (!item->selected)
            for (CDiagramWire* c : clipboard.wires)
                if (c->UnbindItem(item))
                    c->Update();
    clipboard.sourceModel = this;
    UpdateExtent();
    CommitUndo();
}

void CDiagramModel::CutItem(CDiagramItem* item, CDiagramClipboard& clipboard, Point offset)
{
    CopyItem(item, clipboard, offset);
    // An item that was not copied must not stay bound to the clipboard's wires once removed.
    for (CDiagramWire* w : clipboard.wires)
        w->UnbindItem(item);
    RemoveItem(item, offset);
}

void CDiagramModel::CutWire(CDiagramWire* wire, CDiagramClipboard& clipboard, Point offset)
{
    // Copy, record and repaint all read the wire, so unlinking comes last.
    CopyWire(wire, clipboard, offset);
    RecordWire(kUndoWireDeleted, this, wire);
    InvalidateWire(wire, offset);
    UnlinkWire(wire);
}

// Inserts clones of the clipboard's content, so the clipboard can be pasted again. A clipboard
// filled by another kind of model is ignored.
void CDiagramModel::Paste(CDiagramClipboard& clipboard, Point offset)
{
    if (GetModelKind() != clipboard.modelKind)
        return;
    Rect b;
    clipboard.GetBounds(b);
    // Negative bounds arise when the copied objects were scrolled out past the left or top of the
    // window. With b.left at -30 everything moves right by 30. The shift changes the clipboard
    // itself, so a second paste starts from the corrected place.
    if (b.left < 0)
        clipboard.Offset({-b.left, 0});
    if (b.top < 0)
        clipboard.Offset({0, -b.top});
    DeselectAllExcept(offset, nullptr);
    ClearHighlightExcept(offset, nullptr);
    for (CDiagramWire* w : clipboard.wires) {
        CDiagramWire* c = w->Clone();
        c->Offset(wireMoveMode, offset);
        c->selected = 1;
        AddWire(c, offset);
        // The clone may still be bound to items of the clipboard. It is freed before the undo
        // record is made, and TidyConnections reattaches ends by position once the items are in
        // place.
        c->UnbindAll();
        RecordWire(kUndoWireAdded, this, c);
    }
    for (CDiagramItem* item : clipboard.items) {
        if (!AcceptsItem(item))
            continue;
        // Within the model the content came from, Duplicate makes the copy; for content from
        // another model this model's CloneItem does. Either may return null, and the item is then
        // skipped.
        CDiagramItem* c = clipboard.sourceModel == this ? item->Duplicate() : CloneItem(item);
        if (c == nullptr)
            continue;
        c->SetRect(c->ItemRect().Offset(offset));
        c->selected = 1;
        AddItem(c, offset);
    }
    CommitUndo();
    TidyConnections(offset);
    UpdateExtent();
}

// ---- connections ----

int CDiagramModel::TidyConnections(Point offset)
{
    // Rebuilds the bindings between wire ends and ports from their positions. It zeroes the
    // counts, drops wires that have shrunk to nothing, releases all port ends, matches each port
    // against the ends lying on it and finally updates the wires.
    for (CDiagramItem* item : items_)
        for (auto& port : item->ports)
            port->wireEndCount = 0;
    // UnlinkWire changes wires_, so the walk uses a copy of the list.
    for (CDiagramWire* wire : std::vector<CDiagramWire*>(wires_)) {
        bool degenerate = false;
        if (wire->paths.size() == 1) {
            CDiagramWirePath* p = wire->FirstPath();
            if (p->VertexCount() == 1) {
                degenerate = true;
            } else if (p->VertexCount() == 2 && p->First()->GetKind() == kVertexPortEnd && p->Last()->GetKind() == kVertexPortEnd) {
                auto* a = static_cast<CDiagramPortVertex*>(p->First());
                auto* b = static_cast<CDiagramPortVertex*>(p->Last());
                // Degenerate are a single path of one vertex, and a single path of two port ends
                // at the same position on the same non-null port. The test reads the port
                // pointers, so it must run before ReleasePortEnds.
                degenerate = a->Position() == b->Position() && a->port == b->port && a->port != nullptr;
            }
        }
        if (degenerate) {
            InvalidateWire(wire, offset);
            UnlinkWire(wire);
        }
    }
    for (CDiagramWire* wire : wires_)
        wire->ReleasePortEnds();
    // A "to all" answer holds for this one pass; the next call asks again.
    lineEndAnswer = kLineEndYes;
    // Only the vertices that are port ends can land on a port: collect them once.
    std::vector<std::pair<CDiagramWire*, CDiagramPortVertex*>> ends;
    for (CDiagramWire* wire : wires_)
        for (auto& p : wire->paths)
            for (CDiagramVertex* v : p->vertices)
                if (v->GetKind() == kVertexPortEnd)
                    ends.emplace_back(wire, static_cast<CDiagramPortVertex*>(v));
    for (CDiagramItem* item : items_) {
        // The ports take their positions from the item, which may have moved since, so they are
        // refreshed before any comparison.
        UpdatePortPositions(item);
        for (auto& portHolder : item->ports) {
            CDiagramPort* port = portHolder.get();
            Point at = port->Position();
            // The first pass counts every end at this position, bound or not, and silently
            // reattaches those that belonged to this port before. Only the ends still free
            // afterwards can lead to a question in the second pass.
            for (auto& [wire, e] : ends) {
                if (e->Position() != at)
                    continue;
                ++port->wireEndCount;
                if (!e->IsBound() && e->previousPort == port) {
                    e->port = port;
                    e->item = item;
                }
            }
            for (auto& [wire, e] : ends) {
                if (e->Position() != at || e->IsBound())
                    continue;
                // The order of the tests decides who is asked. After "yes to all" the remaining
                // ends bind without a prompt; after "no to all" they stay free without one. A
                // plain yes or no covers one end, and the next one asks again.
                bool bind = e->previousPort == port || lineEndAnswer == kLineEndYesToAll ||
                            (lineEndAnswer != kLineEndNoToAll && AskLineEnd(e, offset) == 1);
                if (bind) {
                    e->port = port;
                    e->item = item;
                }
                InvalidateWire(wire, offset);
            }
        }
    }
    for (CDiagramWire* wire : wires_)
        if (wire->Update())
            InvalidateWire(wire, offset);
    return 1;
}

// Returns 1 to bind the end and 0 to leave it free. With prompting switched off every end binds.
// The answer is kept in lineEndAnswer for the rest of the TidyConnections pass, and any answer
// other than the two forms of no counts as yes.
int CDiagramModel::AskLineEnd(CDiagramVertex* vertex, Point offset)
{
    if (!askOnLineEnd)
        return 1;
    CDiagramLineEndDialog dialog(view_, vertex->GetHandleRect().Offset(-offset.x, -offset.y));
    lineEndAnswer = dialog.DoModal();
    return lineEndAnswer == kLineEndNo || lineEndAnswer == kLineEndNoToAll ? 0 : 1;
}

// Pulls the wire ends bound to the item's ports to where those ports are now. It adds undo records
// but does not commit them.
void CDiagramModel::MoveWireEndsWithItem(CDiagramItem* item, Point offset)
{
    if (!wiresFollowItems)
        return;
    // The test and the move below both compare with port->Position(), which has to reflect the
    // item's new rectangle first.
    UpdatePortPositions(item);
    for (auto& port : item->ports)
        for (CDiagramWire* wire : wires_) {
            // The undo record copies the wire: only for the wires that move.
            if (!wire->HasPortEndAwayFrom(port.get(), port->Position()))
                continue;
            AddUndo(NewWireRecord(kUndoWireChanged, this, wire));
            // The old rectangle is kept because the wire's former area needs repainting too,
            // widened by 2 on each side; InvalidateWire then covers the new one.
            Rect before = wire->GetRect();
            wire->MovePortEnds(port.get(), port->Position());
            InvalidateClient(before.Offset(-offset.x, -offset.y).Inflate(2, 2));
            InvalidateWire(wire, offset);
        }
}

void CDiagramModel::ConnectPorts(int itemA, int portA, int itemB, int portB)
{
    // Callers count items and ports from 0, while ItemAt and PortAt count from 1. The connection
    // is made as if the user had pressed one port and then the other, so an unknown index has to
    // be caught before the first press starts a wire.
    CDiagramItem* a = ItemAt(itemA + 1);
    CDiagramItem* b = ItemAt(itemB + 1);
    CDiagramPort* pa = a ? a->PortAt(portA + 1) : nullptr;
    CDiagramPort* pb = b ? b->PortAt(portB + 1) : nullptr;
    if (!pa || !pb)
        return;
    OnPortClick(pa, 0, {}, {});
    OnPortClick(pb, 0, {}, {});
    DeselectAllExcept({}, nullptr);
}

void CDiagramModel::ReplacePortInWires(CDiagramItem* item, CDiagramPort* oldPort, CDiagramPort* newPort)
{
    for (CDiagramWire* wire : wires_)
        wire->ReplacePort(item, oldPort, newPort);
}

// ---- layout commands ----

namespace {
// Takes two walks: the first finds the smallest edge and records every rectangle, the second moves
// the items. Left edges of 40, 25 and 60 give 25, so the shifts are -15, 0 and -35. The records
// must precede the first SetRect. With nothing selected the start value of `edge` is never
// applied.
void AlignEdges(CDiagramModel& m, bool left)
{
    int edge = 1000000;
    for (CDiagramItem* item : m.ItemList()) {
        if (!item->selected)
            continue;
        Rect r = item->ItemRect();
        edge = std::min(edge, left ? r.left : r.top);
        RecordItem(kUndoItemMoved, &m, item);
    }
    CommitUndo();
    for (CDiagramItem* item : m.ItemList()) {
        if (!item->selected)
            continue;
        Rect r = item->ItemRect();
        item->SetRect(left ? r.Offset(edge - r.left, 0) : r.Offset(0, edge - r.top));
    }
    m.InvalidateAll();
}

// Records all selected items once and then closes one gap per step until none is left. Each step
// that returns true moves items by at least 1 towards the start, so the loop comes to an end.
void CloseUp(CDiagramModel& m, bool vertical)
{
    for (CDiagramItem* item : m.ItemList())
        if (item->selected)
            RecordItem(kUndoItemMoved, &m, item);
    CommitUndo();
    while (m.RemoveGapsStep(vertical)) {
    }
    m.InvalidateAll();
}
}  // namespace

void CDiagramModel::AlignLeftEdges() { AlignEdges(*this, true); }
void CDiagramModel::AlignTopEdges() { AlignEdges(*this, false); }
void CDiagramModel::CloseUpHorizontally() { CloseUp(*this, false); }
void CDiagramModel::CloseUpVertically() { CloseUp(*this, true); }

// Closes the first gap in the selection along one axis and returns whether it found one. Spans
// 10-30, 50-70 and 70-90 leave 30 to 50 empty, so the last two items move back by 20 to 30-50 and
// 50-70. The next call finds no gap and returns false.
bool CDiagramModel::RemoveGapsStep(bool vertical)
{
    auto lo_of = [vertical](const Rect& r) { return vertical ? r.top : r.left; };
    auto hi_of = [vertical](const Rect& r) { return vertical ? r.bottom : r.right; };
    int lo = 1000000, hi = 0;
    for (CDiagramItem* item : items_)
        if (item->selected) {
            Rect r = item->ItemRect();
            lo = std::min(lo, lo_of(r));
            hi = std::max(hi, hi_of(r));
        }
    // An empty selection leaves lo at 1000000 and hi at 0 and ends here. Past this test hi - lo is
    // positive and can size the map.
    if (lo >= hi)
        return false;
    // One flag per unit of the axis, index 0 standing for lo. Marking spans this way lets
    // overlapping items count as a single block.
    std::vector<char> occupied(static_cast<std::size_t>(hi - lo), 0);
    for (CDiagramItem* item : items_)
        if (item->selected) {
            Rect r = item->ItemRect();
            for (int row = std::max(lo_of(r), lo); row < std::min(hi_of(r), hi); ++row)
                occupied[static_cast<std::size_t>(row - lo)] = 1;
        }
    int row = lo;
    bool seenOccupied = false;
    // Stops at the first free unit after an occupied one, 30 in the example; reaching hi means the
    // selection has no gap.
    while (row < hi && !(seenOccupied && !occupied[static_cast<std::size_t>(row - lo)])) {
        seenOccupied = seenOccupied || occupied[static_cast<std::size_t>(row - lo)];
        ++row;
    }
    if (row >= hi)
        return false;
    int gapStart = row;
    while (row < hi && !occupied[static_cast<std::size_t>(row - lo)])
        ++row;
    if (row >= hi)
        return false;
    int g = row - gapStart;
    int j = row;
    for (CDiagramItem* item : items_) {
        if (!item->selected)
            continue;
        Rect r = item->ItemRect();
        // Here j is the first occupied unit after the gap. Items starting at j or later move, all
        // by the same g, so their distances from each other stay for later steps.
        if (lo_of(r) > j - 1)
            item->SetRect(vertical ? r.Offset(0, -g) : r.Offset(-g, 0));
    }
    return true;
}

}  // namespace korvalin::diagram
