/*
 * Keeps a drawing's items and wires in two ordered lists, stores and loads them, paints them and
 * answers hit tests, snapping and selection. List position decides both paint order and hit
 * priority, and outside this code it is passed as a 1-based number where 0 means not found. Edits
 * change the lists first, then repaint through the bound view, recompute the scroll extent and
 * call OnModified. Without a view the repainting drops out, so BindView has to come before
 * anything is expected on screen. A pressed mouse button is held as a running modal loop that
 * other code can end. The clipboard at the end owns separate copies.
 */
#include "diagram/CDiagramModel.h"

#include "diagram/DiagramUndo.h"
#include "model/UndoHistory.h"
#include "platform/ModalWatch.h"
#include "platform/UiServices.h"
#include "uikit/ScrollView.h"

#include <algorithm>
#include <utility>

namespace korvalin::diagram {

int& DiagramToolMode()
{
    // One value shared by all models, returned by reference so that callers assign through it.
    // Constructing or binding a model resets it, so a tool chosen in one diagram does not outlast
    // the opening of another.
    static int mode = kToolEditWires;
    return mode;
}

CDiagramModel::CDiagramModel() { DiagramToolMode() = kToolEditWires; }

CDiagramModel::~CDiagramModel()
{
    held_.reset();  // a gesture still held ends with the model, not through it
    // A press on it held down (a handle resized) ends as an escape and touches it no more, and a
    // deletion asked of it while a loop ran is dropped (platform::WhenLoopsEnd).
    platform::ModalWatch::Gone(this, loopAge_, "diagram");
    // The history's records of this model would undo into freed memory.
    UndoHistory::Instance().Forget([this](const CDiagramUndoRecord& record) {
        // Records of another type give a null cast and stay in the history, as do edits that
        // belong to other models.
        auto* edit = dynamic_cast<const CDiagramEditUndo*>(&record);
        return edit && edit->model == this;
    });
    // The model owns its items and wires only while listDeleteMode is 1; with another value they
    // outlive it and someone else must delete them.
    for (CDiagramItem* item : items_)
        if (listDeleteMode == 1)
            delete item;
    for (CDiagramWire* wire : wires_)
        if (listDeleteMode == 1)
            delete wire;
    groupConnectPorts.clear();
}

void CDiagramModel::DeleteItem(CDiagramItem* item)
{
    if (listDeleteMode == 1)
        delete item;
}

void CDiagramModel::DeleteWire(CDiagramWire* wire)
{
    // The current wire and path are cleared even when the wire itself is not deleted, because it
    // has left the list and drawing must not go on with it.
    if (wire == currentWire) {
        currentWire = nullptr;
        currentPath = nullptr;
    }
    if (listDeleteMode == 1)
        delete wire;
}

// ---- stored form ----

void CDiagramModel::Serialize(platform::Archive& ar)
{
    // The field order here is the stored format: six settings, the item count, each item's kind
    // and data, the wire count, the wires. The loading half below must read in exactly this order.
    if (ar.IsStoring()) {
        ar << std::int32_t{showGrid} << std::int32_t{snapToGrid} << std::int32_t{gridX} << std::int32_t{gridY} << std::int32_t{dotX}
           << std::int32_t{dotY};
        ar << static_cast<std::int32_t>(items_.size());
        for (CDiagramItem* item : items_) {
            ar << std::int32_t{item->GetKind()};
            item->Serialize(ar);
        }
        // Every wire is converted before the first is written; loading undoes this with ToPointers
        // once the lists are filled.
        for (CDiagramWire* wire : wires_)
            wire->ToPositions(*this);
        ar << static_cast<std::int32_t>(wires_.size());
        for (CDiagramWire* wire : wires_)
            wire->Serialize(ar);
        return;
    }
    std::int32_t v[6] = {};
    for (auto& x : v)
        ar >> x;
    showGrid = v[0];
    snapToGrid = v[1];
    gridX = v[2];
    gridY = v[3];
    dotX = v[4];
    dotY = v[5];
    using platform::ArchiveException;
    // Throws, so nothing after a failed check runs. The dot limits below are tested by dividing,
    // which keeps dotX * gridX from overflowing: the product is never formed before it is known to
    // fit.
    auto bad = [](const std::string& text) { throw ArchiveException(ArchiveException::Cause::BadFormat, text); };
    // A grid step of 0 or below would make snapping divide by zero.
    if (gridX <= 0 || gridY <= 0 || dotX <= 0 || dotY <= 0 || gridX > kMaxStoredCoordinate || gridY > kMaxStoredCoordinate ||
        dotX > kMaxStoredCoordinate / gridX || dotY > kMaxStoredCoordinate / gridY)
        bad("Diagram with a bad grid step");
    // The count is compared in 64 bits, so a huge one cannot wrap round to a small size. A count
    // of 3, for example, needs at least 60 bytes left in the archive.
    std::int32_t count = 0;
    ar >> count;
    // Each item takes at least its kind and four rectangle numbers.
    if (count < 0 || static_cast<std::uint64_t>(count) * 20u > ar.BytesRemaining())
        bad("Diagram with a bad item count");
    for (std::int32_t i = 0; i < count; ++i) {
        std::int32_t kind = 0;
        ar >> kind;
        CDiagramItem* item = CreateItem(kind);
        if (item == nullptr)
            bad("Diagram item of unknown kind " + std::to_string(kind));
        // Frees the item if its Serialize throws; once released into the list it belongs to the
        // model. The owner is set only afterwards, so an item loads without one.
        std::unique_ptr<CDiagramItem> guard(item);
        item->Serialize(ar);
        items_.push_back(guard.release());
        item->owner = this;
    }
    ar >> count;
    if (count < 0 || static_cast<std::uint64_t>(count) * 4u > ar.BytesRemaining())
        bad("Diagram with a bad wire count");
    // Loading appends to whatever the list already holds, so only wires from this index on are
    // resolved below.
    std::size_t firstNew = wires_.size();
    for (std::int32_t i = 0; i < count; ++i) {
        std::unique_ptr<CDiagramWire> wire(CreateWire());
        // Paths a new wire may start with are removed, leaving only those read from the archive.
        wire->paths.clear();
        wire->Serialize(ar);
        // A wire without paths is not taken into the list and is deleted at the end of this round.
        if (!wire->paths.empty())
            wires_.push_back(wire.release());
    }
    for (std::size_t i = firstNew; i < wires_.size(); ++i) {
        CDiagramWire* wire = wires_[i];
        // Resolved in a second pass because the lookup goes through this model, whose lists must
        // be complete by then. Update follows once the branch junctions are known to exist.
        wire->ToPointers(*this);
        for (auto& p : wire->paths)
            for (CDiagramVertex* x : p->vertices)
                if (x->GetKind() == kVertexBranch && static_cast<CDiagramBranchVertex*>(x)->junction == nullptr)
                    bad("Wire branch on a junction that does not exist");
        wire->Update();
    }
}

// Derived models override this to add kinds of their own. Null makes loading fail with a bad
// format error, so a kind that can be stored must also be created here.
CDiagramItem* CDiagramModel::CreateItem(int kind)
{
    if (kind == 0)
        return new CDiagramItem;
    if (kind == 1)
        return new CDiagramRectItem;
    return nullptr;
}

CDiagramWire* CDiagramModel::CreateWire() { return new CDiagramWire; }

CDiagramItem* CDiagramModel::CloneItem(CDiagramItem* item)
{
    // Duplicate is the fallback for items whose Clone returns null.
    CDiagramItem* c = item->Clone();
    return c ? c : item->Duplicate();
}

// ---- view ----

void CDiagramModel::BindView(uikit::ScrollView* view)
{
    // Binding starts the controller afresh: idle mouse, no wire under way, the default tool. The
    // view is set first because the repaint at the end goes through it.
    view_ = view;
    mouseMode = kModeIdle;
    nothingDrawnYet = 0;
    copyDrag = 0;
    DiagramToolMode() = kToolEditWires;
    startPort = nullptr;
    currentPath = nullptr;
    extendAtTail = 1;
    UpdateExtent();
    NotifyShown(8);
    InvalidateAll();
}

void CDiagramModel::NotifyShown(int hint)
{
    // Lets an OnModified override tell, through BindingView, that only the display changed. The
    // former value is put back rather than false, so a nested call does not end the outer one's
    // state early.
    const bool was = std::exchange(bindingView_, true);
    OnModified(hint);
    bindingView_ = was;
}

void CDiagramModel::AttachView(uikit::ScrollView* view)
{
    // Only the items are told of the view here; view_ itself is set by BindView.
    for (CDiagramItem* item : items_)
        item->AttachView(view);
    UpdateExtent();
}

void CDiagramModel::DetachView(uikit::ScrollView* view)
{
    for (CDiagramItem* item : items_)
        item->DetachView(view);
    // Cleared whichever view was passed, so InvalidateClient and InvalidateAll do nothing until
    // the next BindView.
    view_ = nullptr;
}

void CDiagramModel::InvalidateClient(const Rect& r, bool)
{
    if (view_ && view_->Host())
        view_->Host()->Invalidate(r);
}

// Takes document coordinates to client ones by subtracting the scroll offset: with the view
// scrolled down 100, an item at y 250 is repainted at y 150.
void CDiagramModel::InvalidateItem(CDiagramItem* item, Point offset) { InvalidateClient(item->DisplayRect().Offset(-offset.x, -offset.y)); }

void CDiagramModel::InvalidateWire(CDiagramWire* wire, Point offset) { wire->Invalidate(view_, offset); }

void CDiagramModel::InvalidateAll()
{
    if (view_ && view_->Host())
        view_->Host()->Invalidate(view_->Host()->ClientRect());
}

void CDiagramModel::SetCursor(int id)
{
    if (!keepCursor && view_ && view_->Host())
        view_->Host()->SetCursor(id);
}

void CDiagramModel::Capture(bool on)
{
    // A press held down is a loop of its own for the rule of goings (platform::WhenLoopsEnd):
    // a going asked meanwhile (a key's File > New, the link lost) ends it as Escape does, and
    // what the going destroys goes once the gesture has let go of it.
    if (on && !held_) {
        // Made once per gesture: a second Capture(true) keeps the first loop. The callback runs
        // when the loop is ended from outside.
        held_ = std::make_unique<platform::RunningModal>([this] { EndHeldByGoing(); });
    } else if (!on && held_) {
        // Let go from its own close, it ends once that close has returned.
        if (endingHeld_)
            platform::Ui().PostToUiThread([ending = std::shared_ptr<platform::RunningModal>(held_.release())] {});
        else
            held_.reset();
    }
    // The loop is tracked above even without a window; only the real mouse capture needs the host.
    if (!view_ || !view_->Host())
        return;
    if (on)
        view_->Host()->SetCapture();
    else
        view_->Host()->ReleaseCapture();
}

void CDiagramModel::EndHeldByGoing()
{
    // Tells Capture that it is being called from inside the held loop's own callback. Destroying
    // the loop there would pull it away while it is still running, so Capture posts its release
    // instead.
    endingHeld_ = true;
    CancelGesture();
    // A rubber band still active after CancelGesture is ended here. Feedback is drawn in XOR, so
    // drawing the same rectangle once more erases it, and that is done only if one is on screen.
    if (mouseMode == kModeRubberBand) {
        if (!nothingDrawnYet && feedback_)
            feedback_->DrawFocusRect(bandRect.Normalized());
        mouseMode = kModeIdle;
    }
    Capture(false);  // whatever the gesture, the mouse is let go
    endingHeld_ = false;
}

// ---- drawing ----

void CDiagramModel::Draw(gfx::DeviceContext& dc, Point offset) { DrawClipped(&dc, dc, offset); }

// A null visibility context means no clipping test, and everything is drawn. Wires come after all
// items and therefore lie on top of them.
void CDiagramModel::DrawClipped(gfx::DeviceContext* visibility, gfx::DeviceContext& dc, Point offset)
{
    for (CDiagramItem* item : items_) {
        if (visibility == nullptr || visibility->RectVisible(item->DisplayRect()))
            item->Draw(dc, offset);
        // Outside the visibility test, so ports are drawn even for an item whose display rectangle
        // is clipped out.
        DrawPorts(item, dc);
    }
    for (CDiagramWire* wire : wires_)
        if (visibility == nullptr || visibility->RectVisible(wire->GetRect()))
            wire->Draw(dc, offset);
    if (pageMarks) {
        int w = pageSize.cx;
        int h = pageSize.cy;
        gfx::Pen oldPen = dc.SelectPen(gfx::Pen::None());
        // MaskPen ANDs the hatch with what is there: its white background leaves the drawing
        // unchanged and only the grey lines darken it.
        gfx::RasterOp oldOp = dc.SetRasterOp(gfx::RasterOp::MaskPen);
        gfx::Colour oldBack = dc.SetBackgroundColour(gfx::kWhite);
        gfx::Brush oldBrush = dc.SelectBrush(gfx::Brush::Hatched(gfx::HatchStyle::DiagCross, 0x808080));
        // Two strips 10 pixels wide mark the page's lower and right edges. For an 800 by 1100 page
        // they cover y 1100 to 1110 and x 800 to 810, and the shared corner looks the same when
        // masked twice.
        dc.Rectangle({0, h, w + 10, h + 10});
        dc.Rectangle({w, 0, w + 10, h + 10});
        dc.SelectBrush(oldBrush);
        dc.SetBackgroundColour(oldBack);
        dc.SetRasterOp(oldOp);
        dc.SelectPen(oldPen);
    }
}

void CDiagramModel::DrawPorts(CDiagramItem* item, gfx::DeviceContext& dc)
{
    // Uses the same formula as UpdatePortPositions but stores nothing. The two must stay alike, or
    // ports would be drawn in one place and hit in another.
    Rect r = item->ItemRect();
    for (auto& port : item->ports) {
        Point p{r.left + port->xOffset, r.top + port->yOffset};
        if (snapToGrid)
            p = SnapPoint(p);
        port->DrawHandle(dc, p);
    }
}

void CDiagramModel::DrawPortDragHandles(CDiagramItem* item, gfx::DeviceContext& dc, Point offset)
{
    // The drag handles use the stored positions, so these are refreshed first.
    UpdatePortPositions(item);
    for (auto& port : item->ports)
        port->DrawDragHandle(dc, item->firstDraw != 0, port->Position() - offset);
}

void CDiagramModel::DrawGridInClip(gfx::DeviceContext& clip, gfx::DeviceContext& dc, bool erase)
{
    DrawGridArea(dc, clip.GetClipBox(), erase);
}

void CDiagramModel::DrawGridArea(gfx::DeviceContext& dc, const Rect& area, bool erase)
{
    if (erase)
        dc.FillSolidRect(area, gfx::kWhite);
    int sx = dotX * gridX;
    int sy = dotY * gridY;
    // Besides hiding the grid, this keeps a step of 0 out of the divisions and the endless loops
    // it would cause below.
    if (!showGrid || sx <= 0 || sy <= 0)
        return;
    // Starts at a multiple of the step so that dots line up between separately painted areas. With
    // a step of 10 and a left edge of 37, the first column is 30, just outside the area, and the
    // next is 40.
    for (int x = sx * (area.left / sx); x < area.right; x += sx)
        for (int y = sy * (area.top / sy); y < area.bottom; y += sy)
            dc.SetPixel({x, y}, gfx::kBlack);
}

// ---- lists ----

void CDiagramModel::AddItem(CDiagramItem* item, Point offset)
{
    item->owner = this;
    if (view_)
        item->AttachView(view_);
    // Snapping each corner by itself can shrink an item, so a lost size is made up with one grid
    // step. On a grid of 10, edges 6 and 24 snap to 10 and 20; that is narrower than 18, so the
    // right edge becomes 30.
    if (snapToGrid) {
        Rect r = item->ItemRect();
        Rect s = SnapRect(r, 1);
        if (s.Width() < r.Width())
            s.right += gridX;
        if (s.Height() < r.Height())
            s.bottom += gridY;
        item->SetRect(SnapRect(s, 1));
    }
    // An item sized before it had a page has its ports where it stands only now.
    UpdatePortPositions(item);
    items_.push_back(item);
    if (view_) {
        InvalidateClient(item->DisplayRect().Offset(-offset.x, -offset.y), false);
        UpdateExtent();
        OnModified(1);
    }
    // Recorded with or without a view, after the item has its final rectangle and its place in the
    // list.
    RecordItem(kUndoItemAdded, this, item);
}

void CDiagramModel::AddWire(CDiagramWire* wire, Point offset)
{
    if (snapToGrid)
        for (auto& p : wire->paths)
            for (CDiagramVertex* v : p->vertices) {
                Point s = SnapPoint(v->Position());
                v->x = s.x;
                v->y = s.y;
            }
    // The vertices are snapped before this, so Update and the repaint work with final positions.
    // OnModified is called even without a view, unlike in AddItem.
    wires_.push_back(wire);
    wire->Update();
    InvalidateWire(wire, offset);
    UpdateExtent();
    OnModified(4);
}

void CDiagramModel::RemoveItem(CDiagramItem* item, Point offset)
{
    // Does nothing for null, for an item not marked deletable, or for one that is not in this
    // model's list.
    if (item == nullptr || item->deletable != 1 || IndexOfItem(item) == 0)
        return;
    item->DetachView(view_);
    InvalidateItem(item, offset);
    // Wires let go of the item while it still exists; otherwise their ends would refer to ports
    // that are deleted below.
    for (CDiagramWire* wire : wires_)
        if (wire->UnbindItem(item)) {
            wire->Update();
            InvalidateWire(wire, offset);
        }
    DetachItem(item);
    DeleteItem(item);
    UpdateExtent();
    OnModified(2);
}

void CDiagramModel::UnlinkWire(CDiagramWire* wire, bool forceDelete)
{
    if (!DetachWire(wire))
        return;
    // Forced deletion ignores listDeleteMode, so it clears the current wire itself instead of
    // going through DeleteWire.
    if (forceDelete) {
        if (wire == currentWire) {
            currentWire = nullptr;
            currentPath = nullptr;
        }
        delete wire;
    } else {
        DeleteWire(wire);
    }
}

bool CDiagramModel::DetachItem(CDiagramItem* item)
{
    // After a successful detach the caller holds the item and must delete it or put it back.
    auto it = std::find(items_.begin(), items_.end(), item);
    if (it == items_.end())
        return false;
    items_.erase(it);
    return true;
}

bool CDiagramModel::DetachWire(CDiagramWire* wire)
{
    auto it = std::find(wires_.begin(), wires_.end(), wire);
    if (it == wires_.end())
        return false;
    wires_.erase(it);
    return true;
}

int CDiagramModel::IndexOfItem(const CDiagramItem* item) const
{
    // Counts from 1, so 0 can mean not in the list and the result can serve as a membership test.
    auto it = std::find(items_.begin(), items_.end(), item);
    return it == items_.end() ? 0 : static_cast<int>(it - items_.begin()) + 1;
}

CDiagramItem* CDiagramModel::ItemAt(int position) const
{
    if (position < 1 || position > static_cast<int>(items_.size()))
        return nullptr;
    return items_[static_cast<std::size_t>(position - 1)];
}

int CDiagramModel::IndexOfWire(const CDiagramWire* wire) const
{
    auto it = std::find(wires_.begin(), wires_.end(), wire);
    return it == wires_.end() ? 0 : static_cast<int>(it - wires_.begin()) + 1;
}

CDiagramWire* CDiagramModel::WireAt(int position) const
{
    if (position < 1 || position > static_cast<int>(wires_.size()))
        return nullptr;
    return wires_[static_cast<std::size_t>(position - 1)];
}

void CDiagramModel::InsertItemAt(int position, CDiagramItem* item)
{
    // A position below 1 also appends. With three items, position 2 makes the new one second and
    // position 4 puts it last, on top. Nothing is snapped, repainted or recorded here.
    if (position < 1 || position > static_cast<int>(items_.size()))
        items_.push_back(item);
    else
        items_.insert(items_.begin() + (position - 1), item);
    item->owner = this;
}

void CDiagramModel::InsertWireAt(int position, CDiagramWire* wire)
{
    if (position < 1 || position > static_cast<int>(wires_.size()))
        wires_.push_back(wire);
    else
        wires_.insert(wires_.begin() + (position - 1), wire);
}

// ---- geometry ----

namespace {
// Rounds to the nearest multiple, halves away from zero. Integer division cuts towards zero, so
// negative values subtract the half: with a step of 10, 14 gives 10, 15 gives 20 and -15 gives
// -20.
int SnapValue(int v, int step)
{
    if (step <= 0)
        return v;
    int half = step / 2;
    return v >= 1 ? step * ((v + half) / step) : step * ((v - half) / step);
}
}  // namespace

Point CDiagramModel::SnapPoint(Point p) const { return {SnapValue(p.x, gridX), SnapValue(p.y, gridY)}; }

// With resize both corners snap and the size may change; without it the rectangle moves whole. On
// a grid of 10, edges 6 and 24 become 10 and 20, or 10 and 28.
Rect CDiagramModel::SnapRect(const Rect& r, int resize) const
{
    Point tl = SnapPoint(r.TopLeft());
    if (resize) {
        Point br = SnapPoint(r.BottomRight());
        return {tl.x, tl.y, br.x, br.y};
    }
    return r.Offset(tl - r.TopLeft());
}

CDiagramItem* CDiagramModel::HitTestItem(Point p) const
{
    // Searched from the end of the list, so the item drawn on top is the one found.
    for (auto it = items_.rbegin(); it != items_.rend(); ++it)
        if ((*it)->DisplayRect().Contains(p))
            return *it;
    return nullptr;
}

CDiagramItem* CDiagramModel::HitTestItemBackwards(const CDiagramItem* from, Point p) const
{
    // If `from` is not in the list its position is 0, the loop does not run and the result is
    // null.
    int start = IndexOfItem(from);
    for (int i = start - 1; i >= 1; --i)
        if (ItemAt(i)->DisplayRect().Contains(p))
            return ItemAt(i);
    return nullptr;
}

CDiagramPort* CDiagramModel::HitTestPort(Point p) const
{
    // The search does not stop at the first match, so the last hit wins, which belongs to the
    // topmost item. It relies on positions stored by UpdatePortPositions.
    CDiagramPort* hit = nullptr;
    for (CDiagramItem* item : items_)
        for (auto& port : item->ports)
            if (HandleSquare(port->Position(), kPortHandleSize).Contains(p))
                hit = port.get();
    return hit;
}

CDiagramWire* CDiagramModel::HitTestWire(Point p) const
{
    // A selected wire wins over unselected ones lying above it, so a selection can be grabbed
    // where wires cross. Otherwise the topmost unselected wire is returned.
    CDiagramWire* unselected = nullptr;
    for (auto it = wires_.rbegin(); it != wires_.rend(); ++it) {
        CDiagramWire* w = *it;
        // The display rectangle rules out most wires before the segment test.
        if (!w->GetRect().Inflate(6, 6).Contains(p) || w->HitTest(p) == 0)
            continue;
        if (w->selected)
            return w;
        if (unselected == nullptr)
            unselected = w;
    }
    return unselected;
}

CDiagramItem* CDiagramModel::FindPortOwner(const CDiagramPort* port) const
{
    for (CDiagramItem* item : items_)
        if (item->IndexOfPort(port))
            return item;
    return nullptr;
}

void CDiagramModel::UpdatePortPositions(CDiagramItem* item)
{
    Rect r = item->ItemRect();
    for (auto& port : item->ports) {
        Point p{r.left + port->xOffset, r.top + port->yOffset};
        if (snapToGrid)
            p = SnapPoint(p);
        port->x = p.x;
        port->y = p.y;
    }
}

void CDiagramModel::GetExtent(Rect& r) const
{
    r = {};
    for (CDiagramItem* item : items_)
        r = r.Union(item->DisplayRect().Normalized());
    for (CDiagramWire* wire : wires_)
        r = r.Union(wire->GetRect().Normalized());
}

void CDiagramModel::UpdateExtent()
{
    Rect e;
    GetExtent(e);
    // The extent has to include the origin and start at 0. Edges 100 to 300 become 0 to 300, while
    // -50 to 300 are shifted to 0 to 350, keeping the full width.
    if (e.left > 0)
        e.left = 0;
    if (e.top > 0)
        e.top = 0;
    if (e.left < 0)
        e = e.Offset(-e.left, 0);
    if (e.top < 0)
        e = e.Offset(0, -e.top);
    SetScrollExtent(e);
}

Point CDiagramModel::ScrollViewAtEdges(int edgeFlags)
{
    constexpr int kStep = 10;
    if (view_ == nullptr)
        return {};
    const Point from = view_->ScrollPosition();
    Point to = from;
    if (edgeFlags & 1)
        to.x += kStep;
    if (edgeFlags & 2)
        to.x -= kStep;
    if (edgeFlags & 4)
        to.y += kStep;
    if (edgeFlags & 8)
        to.y -= kStep;
    // Opposite flags cancel out, and the clamp shortens the last step: 4 pixels before the right
    // end, flag 1 scrolls by 4 and returns 4, so a caller can correct its points by the true
    // distance.
    const Point max = view_->MaxPosition();
    to.x = std::clamp(to.x, 0, max.x);
    to.y = std::clamp(to.y, 0, max.y);
    view_->ScrollToPosition(to);
    InvalidateAll();
    return {to.x - from.x, to.y - from.y};
}

// ---- selection ----

void CDiagramModel::DeselectAllExcept(Point offset, const void* except)
{
    // Repainted before and after the change, which covers both areas if the display rectangle
    // depends on the selection. A null `except` deselects everything.
    for (CDiagramItem* item : items_)
        if (item != except && item->selected) {
            InvalidateItem(item, offset);
            item->selected = 0;
            InvalidateItem(item, offset);
        }
    for (CDiagramWire* wire : wires_)
        if (wire != except && wire->selected) {
            wire->selected = 0;
            InvalidateWire(wire, offset);
        }
}

void CDiagramModel::ClearHighlightExcept(Point offset, const CDiagramItem* except)
{
    for (CDiagramItem* item : items_)
        if (item != except && item->highlighted) {
            InvalidateItem(item, offset);
            item->highlighted = 0;
        }
}

void CDiagramModel::SelectItem(CDiagramItem* item, int value, Point offset)
{
    if (IndexOfItem(item) == 0)
        return;
    item->selected = value;
    InvalidateItem(item, offset);
}

CDiagramItem* CDiagramModel::GetSingleSelectedItem() const
{
    // Null stands both for no selection and for more than one selected item.
    CDiagramItem* found = nullptr;
    for (CDiagramItem* item : items_)
        if (item->selected) {
            if (found)
                return nullptr;
            found = item;
        }
    return found;
}

int CDiagramModel::CountSelectedItems() const
{
    return static_cast<int>(std::count_if(items_.begin(), items_.end(), [](CDiagramItem* i) { return i->selected != 0; }));
}

int CDiagramModel::CountSelectedWires() const
{
    return static_cast<int>(std::count_if(wires_.begin(), wires_.end(), [](CDiagramWire* w) { return w->selected != 0; }));
}


// With `current` 0 the remembered rectangles are repainted instead, which clears the place the
// selection has left. A move needs both calls.
void CDiagramModel::InvalidateSelection(Point offset, int current)
{
    for (CDiagramItem* item : items_)
        if (item->selected)
            InvalidateClient((current ? item->DisplayRect() : item->rememberedDisplayRect).Offset(-offset.x, -offset.y));
    for (CDiagramWire* wire : wires_)
        if (wire->selected) {
            if (current)
                InvalidateWire(wire, offset);
            else
                InvalidateClient(wire->rememberedDisplayRect.Offset(-offset.x, -offset.y).Inflate(2, 2));
        }
}

void CDiagramModel::SetLocked(int mode, int value, Point offset)
{
    // Highlight and selection are dropped before the lock takes effect. Note that `value` goes to
    // the model's readOnly while `mode` goes to the items.
    ClearHighlightExcept(offset, nullptr);
    DeselectAllExcept(offset, nullptr);
    readOnly = value;
    for (CDiagramItem* item : items_)
        item->SetLocked(mode);
}

void CDiagramModel::TimerToSelectedItem(int timerId)
{
    if (CDiagramItem* item = GetSingleSelectedItem())
        item->OnTimer(timerId);
}

void CDiagramModel::BeginMatchSize(int width, int height)
{
    matchWidth = width;
    matchHeight = height;
    mouseMode = kModeMatchSize;
}

// ---- clipboard ----

CDiagramClipboard::~CDiagramClipboard() { Clear(); }

CDiagramClipboard& CDiagramClipboard::Instance()
{
    static CDiagramClipboard clipboard;
    return clipboard;
}

void CDiagramClipboard::Clear()
{
    // Deletes its contents unconditionally, so only copies or objects taken out of a model may be
    // put in these lists.
    for (CDiagramItem* item : items)
        delete item;
    for (CDiagramWire* wire : wires)
        delete wire;
    items.clear();
    wires.clear();
}

void CDiagramClipboard::GetBounds(Rect& r)
{
    r = {};
    for (CDiagramWire* wire : wires)
        r = r.Union(wire->GetRect());
    for (CDiagramItem* item : items)
        r = r.Union(item->DisplayRect());
}

void CDiagramClipboard::Offset(Point delta)
{
    for (CDiagramWire* wire : wires)
        wire->Offset(0, delta);
    // Moves the item's own rectangle, not the display rectangle that GetBounds measures.
    for (CDiagramItem* item : items)
        item->SetRect(item->ItemRect().Offset(delta));
}

}  // namespace korvalin::diagram
